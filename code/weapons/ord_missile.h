// Ordnance that steers or acts by itself: the heat seeker (locks on, can be fooled by flares, can
// lose its lock), the gunship's lofted missile, plain rockets, the artillery holder that drops ten
// shells around itself, and air and ground flares that decoy seekers while their heat fades.
// Missiles and rockets are moved by the round code (their think only steers); holders and flares
// move themselves.
#pragma once

#include <cstdint>

struct AmmoDef;
struct DCB;
struct ObjNetContext;
struct Round;

// The missile's state word bits.
enum : uint16_t {
    kMissileDone = 0x1,
    kMissileLocked = 0x2,
    kMissileStarted = 0x4,
    kMissilePhaseChanged = 0x8,
};
constexpr int32_t kRetargetTicks = 15;
constexpr int32_t kArtilleryShells = 10;
constexpr int32_t kArtilleryInterval = 32;
constexpr int32_t kScanFilter = 1634;

// A guided round's state, kept in its class-state area.
struct MissileState {
    uint16_t flags;
    uint16_t phase;         // lofted approach phase 0-4; a rocket sets 1
    int32_t aim[6];         // point steered at (x, y, z used)
    int32_t retarget;       // ticks to the next scan, -1 never; the lofted missile's start-up count
    int32_t approach;       // 16.16, lofted missile: 300 to 1000 units
    int32_t stored[3];      // lofted missile: the designated point at the start
    int32_t previousRange;  // 16.16
};
// The artillery holder's state (same area); the shell ammunition index is its weapon-index word.
struct ArtilleryState {
    int32_t startTick;  // mission tick at the spawn, 0 inactive
    int32_t lifetime;
    int32_t shellsLeft;
    int32_t armDelay;
};
MissileState ord_GetMissile(const DCB* round);
void ord_SetMissile(DCB* round, const MissileState& state);
DCB* ord_MissileTarget(const DCB* round);
ArtilleryState ord_GetArtillery(const DCB* holder);

// Turns the missile by at most its turn rates toward the offsets {pitch, heading} and sets its
// velocity to `speed` along the new heading and pitch.
void ord_Steer(DCB* missile, const int32_t offsets[2], int32_t speed);
// The heat scan of a seeker: the object found, or null.
DCB* ord_ScanForTarget(DCB* missile);

void ord_StingerThink(DCB* missile);
void ord_HellfireThink(DCB* missile);
void ord_RocketThink(DCB* missile);
void ord_ArtilleryThink(DCB* holder);
void ord_FlareThink(DCB* flare);

void ord_MissileSpawn(DCB* round);
void ord_StingerSpawn(DCB* round);
void ord_ArtillerySpawn(DCB* round);
void ord_AirFlareSpawn(DCB* flare);
void ord_GroundFlareSpawn(DCB* flare);
int32_t ord_MissileEvent(DCB* object, int32_t event, int32_t param);

// Round-event codec of the guided classes (server/objnet.h), codes 4 (done) to 9 (alive):
// modes 1 and 3 build, 2 applies, 4 (the host) takes nothing. -1 for another code or mode, a payload
// that does not fit, and, applying, a short payload, a target index outside the object block or a
// phase outside 0-4 (nothing changed); else 0.
int32_t ord_MissileState(ObjNetContext* context);
// The lifetime (ticks) of the round event of a code.
int32_t ord_MissileEventLifetime(int32_t code);
