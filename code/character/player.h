// The local player's module state, and the queries of the local player that the engine forwards
// to other subsystems.
#pragma once

#include <cstdint>

#include "character/combat.h"
#include "engine/mathf.h"
#include "weapons/wpnplayer.h"
#include "weapons/wpnslots.h"

struct DCB;
struct SndTrigSet;
struct FixVec;
struct HudStatus;

struct PosRecord;
// The eye of a character: position and view angles.
void player_GetEyePose(DCB* object, PosRecord* eye);
struct MatrixF;
// The first-person weapon's world matrix (renderer axes), valid until the next call.
const MatrixF* player_ComputeViewWeaponMatrix();
// Fills the HUD's status record from the object (organic_FillHudStatus); 1 when filled, 0 without
// a record or an object.
int32_t player_FillHudObjectInfo(HudStatus* info, DCB* object);

// Hands the two answers above to the engine's forwarders (util_AimPoint, util_FillHudObjectInfo);
// start-up calls it.
void player_InstallUtilHooks();

// The troop input class: one game command for the controlled person, the per-frame input, and
// the eye pose (non-zero when written).
int32_t player_TroopCommand(DCB* object, int32_t command, int32_t param1, int32_t param2, int32_t param3);
void player_TroopFrame(DCB* object);
int32_t player_GetView(DCB* object, PosRecord* eye);

// The look lock bit of the local player's input mode word.
constexpr uint32_t kPlayerLookLock = 0x2;

// ---------------------------------------------------------------------------------------------
// The local-player record: one, cleared at the start of player_initPlayer. The person itself is
// `localperson_State.object` (world/local_person.h); the requested slot, the special slot, the
// scope state and the recoil offsets the weapon state machine writes are the weapons' (`wpnplayer_State`,
// weapons/wpnplayer.h); the radar scales, sight-dot size, view word, throw start, medic
// countdown, remembered special-switch slot and the attached view's angle offsets are the
// commands' (`cmdact_State`, character/cmdact.h).
// Everything else the local player's set-up, weapon choice, scope, first-person weapon, screen
// effects and markers keep is here.

constexpr int32_t kPlayerStartSlot = 75;       // category 3, rank 0
constexpr int32_t kPlayerMarkerEntries = 769;  // entry 0 the current marker, 1..768 the listed ones

// Moves the first-person weapon between two points of its definition (point units) in whole steps.
struct ViewMover {
    int32_t target[3];
    float change[3];  // per step
    float current[3];
    InventorySlot* owner;  // the slot whose weapon it moves
    bool active;
};

struct LocalPlayer {
    // Weapons (set-up and selection).
    WeaponBlock* block;    // the block in use: the server's record of the player, else the local one
    int32_t savedSlot;     // the current slot index kept for the next mission, -1 none
    int32_t currentIndex;  // category x 25 + rank
    InventorySlot* scopedSlot;
    WeaponListEntry weaponList[kWeaponListEntries];  // from the player profile
    int32_t gunshipOption;                           // the session's option, read by the player-flown gunship

    SndTrigSet* lockWarning;      // "LPLOCKONME", the missile-lock warning
    SndTrigSet* zeroClick;        // "PLR_ZERO"
    SndTrigSet* zoomClick;        // "PLR_ZOOM"
    SndTrigSet* waypointReached;  // "PLR_WAYPOINT"

    // Scope and the first-person weapon.
    bool scopingTarget;  // the scope state (wpnplayer_State.scopeState) once the mover ends
    bool atHip;
    bool raiseState;
    void (*scopeDone)();  // called once when the scope mover finishes
    void (*raiseDone)();  // called once when the raise mover finishes
    ViewMover scopeMover, raiseMover;
    ViewMover scopeMoverSaved, raiseMoverSaved;
    int32_t moverOffset[3];  // 1/256 point units
    int32_t sway[2];
    MatrixF viewWeaponMatrix;
    int32_t rangeDistance;  // the range finder's distance, 16.16

    // Screen effects.
    int32_t shake;     // 0..255
    int32_t redFlash;  // 0..255
    int32_t whiteFlash;
    int32_t blueTint;
    int32_t flashVariant;  // muzzle-flash variant 0..2

    // Markers.
    int32_t markerCount;
    DCB* markers[kPlayerMarkerEntries];
    DCB* lastSteppedMarker;

    DCB* attached;  // the object the view is tied to
};

// The local player's module state. The person itself and the object the view rides are the
// world's (`localperson_State`, world/local_person.h).
struct PlayerState {
    // The input mode word (kPlayerLookLock), the two mode words (mirrored into person_flags 0x40
    // and 0x20 by the player input) and three one-shot requests that set them.
    uint32_t inputMode = 0;
    int32_t modeWords[2] = {};
    uint8_t modeRequests[3] = {};
    LocalPlayer local{};
    int32_t viewMode = 0;  // the camera view mode (bit 0: the world view of the own character)
    CombatRecord combatRecord{};
    // The command signal word: one-shot bits the player's commands set and the mission events
    // consume (character/player_signals.h).
    uint32_t signals = 0;
    // Per entry of the marker list (index = marker list position - 1): the bound event number
    // (0 none), chained to the next entry, done.
    struct NavEntry {
        uint16_t event;
        uint8_t chained;
        uint8_t done;
    };
    NavEntry nav[kPlayerMarkerEntries - 1] = {};
    // The view's own random generator (the binoculars' sway): the picture is drawn at the frame
    // rate, so it never draws from the game's generators. Seeded at mission start.
    uint32_t viewRandom = 0;
};
extern PlayerState player_State;
// Restores the start state: every record cleared, and no local person nor view object.
void player_Reset();
// What a saved game brings back of the record: the input mode and its words and requests, the
// weapon choice, the scope and view words, the attached view, the markers and the gunship option.
struct PlayerSavedValues {
    uint32_t inputMode;
    int32_t modeWords[2];
    uint8_t modeRequests[3];
    int32_t currentIndex;
    int32_t savedSlot;
    InventorySlot* scopedSlot;
    int32_t viewMode;
    bool scopingTarget;
    bool atHip;
    bool raiseState;
    DCB* attached;
    DCB* lastSteppedMarker;
    int32_t markerCount;
    int32_t gunshipOption;
    int32_t rangeDistance;
    DCB* markers[kPlayerMarkerEntries];
};
// Takes the saved values into the record; the rest of it stays as it is.
void player_RestoreSaved(const PlayerSavedValues& saved);
// The two mode words: crouched and prone (a client follows the stance its server reports).
void player_SetModeWords(int32_t crouched, int32_t prone);
// Takes the one-shot mode requests in order (crouch, prone, stand), each setting the mode words.
void player_ApplyModeRequests();
// The view no longer shakes (the local person came back to life).
void player_StopShake();
