// The local player's queries that the engine forwards to other subsystems.
// (Placeholder until the characters exist: the stand-ins below keep the signatures callers use.)
#pragma once

#include <cstdint>

struct DCB;
struct FixVec;
struct HudObjectInfo;

struct PosRecord;
// The eye of a character: position and view angles.
void player_GetEyePose(DCB* object, PosRecord* eye);
struct MatrixF;
// The first-person weapon's world matrix (renderer axes), valid until the next call.
const MatrixF* player_ComputeViewWeaponMatrix();
// Fills the HUD's information record for the object; the result is the caller's to pass on.
int32_t player_FillHudObjectInfo(HudObjectInfo* info, DCB* object);

// Hands the two answers above to the engine's forwarders (util_AimPoint, util_FillHudObjectInfo);
// start-up calls it.
void player_InstallUtilHooks();

// The local player's object (null when there is none) and the object its view is attached to
// (the object it rides), null when none.
extern DCB* player_Object;
extern DCB* player_ViewObject;
// The troop input class: one game command for the controlled person, the per-frame input, and
// the eye pose (non-zero when written).
int32_t player_TroopCommand(DCB* object, int32_t command, int32_t param1, int32_t param2, int32_t param3);
void player_TroopFrame(DCB* object);
int32_t player_GetView(DCB* object, PosRecord* eye);

// The local player's input mode word (bit 2: the look lock), its two mode words (mirrored into
// person_flags 0x40 and 0x20 by the player input) and three one-shot requests that set them.
constexpr uint32_t kPlayerLookLock = 0x2;
extern uint32_t player_InputMode;
extern int32_t player_ModeWords[2];
extern uint8_t player_ModeRequests[3];
