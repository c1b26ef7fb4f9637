// The player-driven person ("org2" think, "plyr" spawn): one update a world step turns the state
// the commands wrote into person_flags into actions, body motion and view angles, finds what the
// local player aims at, applies the mission's area boxes and fall damage and feeds the music and
// the reverb. The HUD reads a person's status through organic_FillHudStatus.
#pragma once

#include <cstdint>

struct DCB;
struct HudStatus;

// The direction and speed fields of person_flags (the stance, jump and lean bits: cmdact.h).
enum : uint32_t {
    PFLAG_DIR_MASK = 0x7,         // 0 forward, then counter-clockwise in eighths
    PFLAG_SPEED_MASK = 0x180000,  // bits 19 and 20; 0 not moving
};

void organic_PlayerThink(DCB* person);
// One step of the local player's look keys (pitch kept within a quarter turn up or down), the
// manned gun kept aligned and the one-shot mode requests applied. Returns 1.
int32_t world_PlayerKeyLook();
void organic_PlayerSpawn(DCB* person);
// Fills the status record from the person (the record is not cleared first).
void organic_FillHudStatus(HudStatus* status, DCB* person);
