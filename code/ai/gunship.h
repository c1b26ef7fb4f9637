// The player-flown gunship (class tag "tvrk"): its flight settings file, the height-seeking
// fixed-point flight model, the object class (spawn, think, frame update, destruction, eye point,
// engine sounds, landing light) and its drawing, and the AI-flown look-alike drawn as "aitv".
//
// Units: positions 16.16 world units, angles 32-bit words (2^32 a full turn), velocities units per
// frame, rates angle units per frame. The flight model runs once a frame (every 4th world step) on
// the machine whose local player flies the gunship; the think applies a quarter of the frame's
// results on each step. Other machines see the gunship through its network state
// (client/gunship_net.cpp), which closes 1/16 of the way to the dead-reckoned target a frame.
#pragma once

#include <cstdint>

struct DCB;
class DcbLink;
struct FixMatrix;
struct ObjNetContext;
struct PosRecord;
struct RenderModel;
struct TokenLine;

// ---- flight settings ("t4ctrl.cfg") ----

// The tuning values of the gunship. Built-in defaults until the file names a key; a re-read
// changes only the keys it names.
struct GunshipCtrlSettings {
    int32_t lowAlt = 983040;  // collective target sources of the three holds (16.16)
    int32_t medAlt = 1310720;
    int32_t highAlt = 4915200;
    int32_t spinUpTime = 7;  // seconds, always at least 1
    int32_t spinDnTime = 16;
    // Engine sound break points: rotor fractions and pitches as 16.16 fractions.
    int32_t medFadeInStart = 13100, medFadeInEnd = 19650, medFadeOutStart = 39300, medFadeOutEnd = 58950;
    int32_t medPitchStart = 13100, medPitchEnd = 52400, medPitchStartP = 13100, medPitchEndP = 98250;
    int32_t crsFadeInStart = 39300, crsFadeInEnd = 52400, crsPitchStartP = 51090, crsPitchEndP = 65500;
    // Kept for the file's sake; nothing reads them.
    int32_t maxVertSpeed = 12137, minVertSpeed = -8091, maxVertAccel = 334, maxFwrdAccel = 5548;
    int32_t maxForward = 117000, minForward = -46800, maxSideRight = 35100, maxSideLeft = -46800;
    int32_t altAdjust = 131072, altTime = 31;
    float fdragConst = 0.98f, ldragConst = 0.96f;
};

// Reads "t4ctrl.cfg" (gunship_State.ctrlPath) from the working folder as a loose text file; a
// missing file changes nothing.
void gunship_LoadCtrl();
// The line callback: always 0, so one bad line never stops the reading.
int32_t gunship_ParseCtrlLine(const TokenLine* line, int32_t lineNumber);

// ---- pilot controls ----

enum : uint32_t {
    PILOT_COLLECTIVE_MASK = 0xF,  // collective command 1-15
    PILOT_FREE_LOOK = 0x10,
    PILOT_ANALOG_SET = 0x40,
    PILOT_ANALOG = 0x100,
    PILOT_BOOST = 0x200,
};
enum : uint32_t {
    PILOT_TOGGLE_ENGINE = 0x10,
    PILOT_TOGGLE_GEAR = 0x20,
    PILOT_TOGGLE_BAY = 0x40,
    PILOT_TOGGLE_JETTISON = 0x80,
};
// The player's control record: the pilot commands write it, the flight model reads it, and the
// frame's command handler clears its inputs afterwards.
struct PilotControls {
    uint32_t controlBits;
    uint32_t toggleBits;
    int16_t pitchInput, spareInput, rollInput;
    int16_t analogCollective;  // -1023..1023
    int16_t collectiveSteps;   // -1023..1023
    int16_t pedalInput;
    int16_t lookPitchInput, lookYawInput;
};

// Clears the control record's inputs at the start of a command frame once the flight model has read
// them (it runs on every fourth frame, so the commands of the frames between add up until it does):
// the control and toggle bits and the stick, pedal and look inputs. The collective's accumulated
// steps and its analog target stay.
void gunship_ClearPilotInputs();

// ---- the class state ----

enum : uint32_t {
    GS_GEAR_DOWN = 0x8,
    GS_ENGINE = 0x10,
    GS_STORES = 0x40,
    GS_BAY_OPEN = 0x400,
    GS_BAY_USABLE = 0x800,
    GS_ALT_LOCK = 0x2000,
    GS_FREE_LOOK = 0x4000,
    GS_LANDED = 0x10000,
    GS_ANALOG = 0x20000,
    GS_SERVICED = 0x40000,
    GS_GEAR_CHANGED = 0x80000,
    GS_SPAWN_FLAGS = 0x4381F,
};
enum : uint16_t {
    GSD_HEAVY = 0x1,
    GSD_ROTOR = 0x2,
    GSD_TAIL = 0x4,
    GSD_ENGINES = 0x8,
    GSD_GEAR = 0x10,
    GSD_BAY = 0x20,
};
constexpr uint32_t kGunshipRotorFull = 0x11C71C60u;  // 25 degrees a frame
constexpr int32_t kGunshipStations = 14;
constexpr int32_t kGunshipCollectiveMax = 8191;

// Lives in the object's class-state bytes (the aim object is the object's class reference 32; the
// locked target is kept in the person extension, its target with the lock bit).
struct GunshipState {
    int32_t tidyTick;
    uint32_t flags;
    uint32_t rotorSpeed;
    uint32_t rotorAngle;
    int32_t lastAnalog;
    int32_t collective;
    int32_t holdTarget;
    int32_t prevCollective;
    int32_t gearHeight;
    int16_t pedal;
    uint16_t enginePitch;  // 0..100
    uint16_t gear[3];      // stages A, B, C: 0 up, 0xFFFF down
    uint16_t bay;          // 0 open, 0xFFFF closed
    int16_t viewYaw, viewPitch;
    int16_t viewYawChange, viewPitchChange;
    int16_t slip;
    int16_t pitchCopy;
    int16_t turretYaw, turretPitch;
    int16_t cannonRounds;
    uint8_t stations[kGunshipStations];
    int32_t aimPoint[3];
    int16_t downwash;
    uint16_t damage;
    int16_t launchCountdown;
    uint8_t cannonTail;
    uint8_t flares;
    int32_t netTarget[6];   // x, y, z, yaw, pitch, roll
    int32_t frameMove[3];   // the frame's displacement, applied a quarter a step
    int16_t weaponType;     // the current weapon choice (ai/gunship_weapons.h), 6 the cannon
    uint8_t weaponPending;  // a bay launch waits for the doors
    uint8_t turretBits;     // the last flight step's turret: 1 on target, 2 at a limit
};
static_assert(sizeof(GunshipState) <= 140, "the gunship state fits the class-state bytes");

GunshipState* gunship_StateOf(DCB* gunship);
const GunshipState* gunship_StateOf(const DCB* gunship);
DcbLink& gunship_AimObject(DCB* gunship);
// The locked target: the person extension's target while its lock bit is set; null for none, and
// always for a gunship without a person extension.
DCB* gunship_LockedTarget(const DCB* gunship);
// Locks a target (null drops the lock): the extension's target and lock bit.
void gunship_SetLockedTarget(DCB* gunship, DCB* target);

// ---- what the gunship reads from the layers above it ----

// Player options the front end copies in at mission start (0 = off).
struct GunshipOptions {
    int32_t altLockType = 0;
    int32_t rotorVolume = 255;  // 0..255
    int32_t effectsVolume = 255;
    int32_t slipControl = 0;
    int32_t limitCyclic = 0;
    int32_t rotorDamage = 0;
    int32_t difficulty = 0;  // -1 easiest, 0, 1
};

// Calls into the multiplayer and mission layers, installed by them; a null entry answers
// "nothing happens" (no game over, a running game, nothing sent).
struct GunshipHooks {
    bool (*gameOver)() = nullptr;
    bool (*gameRunning)() = nullptr;
    // Tells the clients the gunship was destroyed (host only).
    void (*sendDestroyed)(DCB* gunship) = nullptr;
    // A client announces a state kind (2 loadout, 3 health, 1 target) of its gunship to the host.
    void (*announce)(DCB* gunship, int32_t kind) = nullptr;
    // Fires one round of the named ammunition from a point along an angle (rotor-blade strikes).
    void (*fireRound)(DCB* owner, const char* ammo, const int32_t point[3], uint32_t yaw) = nullptr;
    // The mission's event recorders: the gunship targets an object (its locked target, else what
    // its aim ray hit), by group and by mission id both ways.
    void (*noteTargeted)(DCB* gunship, DCB* target) = nullptr;
    // The mission's waypoint recorders: the gunship stands within waypoint `index` of path `path`.
    void (*noteWaypoint)(DCB* gunship, int32_t path, int32_t index) = nullptr;
    // A rotor or body probe touched a soft object (a person): reported, never pushed against.
    void (*touch)(DCB* gunship, DCB* other) = nullptr;
};

struct GunshipModuleState {
    GunshipCtrlSettings ctrl;
    const char* ctrlPath = "t4ctrl.cfg";
    int (*log)(const char* line) = nullptr;  // null: the error log
    PilotControls pilot = {};
    bool pilotRead = false;  // the flight model has read `pilot` since its inputs were last cleared
    GunshipOptions options;
    GunshipHooks hooks;
    DCB* localGunship = nullptr;  // the local player's gunship (null: none flies here)
    int16_t pendingSelfDamage = 0;
    // The feedback record's gunship part.
    struct {
        int32_t enginePitch, rotorFraction;
        int32_t yaw, pitch, roll;
        uint8_t cannon, gearMotion, bayMotion;
        uint8_t gearDone, bayDone, jettison, hit;
        int32_t hitDirection, hitStrength;       // the last hit: its heading relative to the nose, damage x 64
        uint8_t launchLeft, launchRight, flare;  // launch flashes of the stations and the flares
    } feedback = {};
    // Counters of what the flight model asked for, for the headless tools and tests.
    int32_t radioCalls = 0, soundCalls = 0;
    int32_t loopVolume[7] = {}, loopPitch[7] = {};  // the last engine sound pass, -1 unused
    const char* lastRadio = nullptr;
    const char* lastSound = nullptr;
    // Effects the gunship spawned (rotor sparks, water spray, its destruction), the last by name.
    int32_t effectCalls = 0, softTouches = 0;
    const char* lastEffect = nullptr;
};
extern GunshipModuleState gunship_State;
// Restores the start state: built-in settings, cleared controls, options and hooks.
void gunship_Reset();
// The network's calls: a client's announcements, the host's destruction message, a blade strike's
// round.
void gunship_SetNetHooks(decltype(GunshipHooks::announce) announce, decltype(GunshipHooks::sendDestroyed) sendDestroyed,
                         decltype(GunshipHooks::fireRound) fireRound);
// The pilot's options as the settings publish them.
void gunship_SetOptions(const GunshipOptions& options);
// The self-inflicted damage a client reported has reached its message.
void gunship_ClearPendingSelfDamage();

// ---- the flight model ----

// One frame of flight of the local player's gunship.
void gunship_FlightModel(DCB* gunship);
// Gear, bay doors and rotor of every gunship, once a frame.
void gunship_AnimateParts(DCB* gunship);
// Heat and radar signatures, first in every frame of every gunship.
void gunship_UpdateSignatures(DCB* gunship);
// Moves a 16-bit angle toward a target by at most `rate`, then clamps to [low, high]; 1 when the
// target was reached, -1 when a limit clamped it, 0 otherwise.
int32_t gunship_SlewToward(int32_t* value, int32_t target, int32_t rate, int32_t high, int32_t low);
// The ground probe of the flight model: the contact height G and the terrain reference T (both
// with the gear height), the slope and whether the ground is rough.
struct GunshipGround {
    int32_t contact, reference;
    int32_t slopePitch, slopeRoll;
    int32_t rough;
};
GunshipGround gunship_ProbeGround(DCB* gunship);
// The ground contact of step 21 (the matrix height at or below the contact height): damage,
// bounce or landing, and the attitude settling on the slope.
void gunship_Touchdown(DCB* gunship, const GunshipGround& ground, int32_t* lookCorrection);
// The lift demand of the flight model's step 9 for a collective, boost and engine state at a
// height z over a terrain reference t.
int32_t gunship_LiftDemand(int32_t collective, bool boost, bool engine, int32_t z, int32_t t);
// The rotor fraction 0..65536.
int32_t gunship_RotorFraction(const GunshipState* s);

// ---- the object class ----

// The gunship is the one the local player flies (gunship_State.localGunship, else the local
// player's object).
bool gunship_IsLocal(const DCB* gunship);
// At mission start, once the local player has an object: when that object is a gunship the player
// flies it (pilot commands, arming point, flight model act on it); otherwise no gunship is flown here.
void gunship_BindLocalPlayer(DCB* playerObject);
// True when the binding above would fly the object: its item spawns it as a gunship. Single play's
// host asks it to find the mission's player among the people before the player has an object.
bool gunship_IsPlayerCraft(const DCB* object);

int32_t gunship_Event(DCB* gunship, int32_t event, int32_t param);
void gunship_Spawn(DCB* gunship);
int32_t gunship_Query(DCB* gunship, int32_t unused, int32_t* aimPoint, DCB** target);
void gunship_Move(DCB* gunship);
void gunship_FrameUpdate(DCB* gunship);
void gunship_Destroy(DCB* gunship);
void gunship_ResetMotion(DCB* gunship);
int32_t gunship_EyePoint(DCB* gunship, PosRecord* eye);
// The engine sound loops of a gunship for its current state.
void gunship_EngineSound(DCB* gunship);
// The engine pitch e from the engine pitch level (0 while the rotor stands).
int32_t gunship_EnginePitch(const GunshipState* s);
// The landing light intensity 0..1 (gear stage C / 65536; 0 while carried or dead).
float gunship_LandingLight(const DCB* gunship);
// Damage taken by the local player's gunship: the host lowers the hit points (not below 0), a
// client adds it to the pending self-damage that the next motion state carries.
void gunship_TakeDamage(DCB* gunship, int32_t amount);

// ---- drawing ----

void gunship_Draw(RenderModel* level, void* rendererArg, DCB* gunship, int32_t lod);
void gunship_SetModelControls(DCB* gunship);
FixMatrix* gunship_RenderMatrix(void* renderData, DCB* gunship, int32_t zero);
void aigunship_Draw(RenderModel* level, void* rendererArg, DCB* gunship, int32_t lod);
void aigunship_SetModelControls(DCB* gunship);
// The model parts the outside view draws, as a 64-bit mask (bit n = part n), and the munitions
// parts of a station; for tests and the bench.
uint64_t gunship_OutsideParts(const DCB* gunship);
uint64_t aigunship_Parts(const DCB* gunship);
