// AI vehicles: parameter files, the per-vehicle block with its table-driven state machine, the
// delayed message queue, sensing and target choice, route following and the vehicle weapons.
//
// Ownership: a vehicle's block comes from a pool of 256 and hangs on its DCB (DCB::vehicle_ai);
// dcb_Delete frees it by zeroing it (a block is free while its owner is null). Parameter records
// live in a cache of 128 and are shared read-only by every vehicle naming the same file; the cache,
// the pool, the side records and the message queue are emptied by aiveh_ClearAll at mission start.
// Everything runs on the main thread inside the world tick.
//
// Units: positions and distances 16.16 metres, angles 32-bit angle words (a full turn is 2^32),
// durations in ticks of the 62-per-second step, speeds in 16.16 metres per tick.
#pragma once

#include <cstdint>

struct DCB;
struct TokenLine;
struct ModelPoint;
struct ModelNode;
struct PosRecord;

// ---- parameter files ----------------------------------------------------------------------

enum : int32_t { AIVEH_TYPE_NONE = 0, AIVEH_TYPE_HELO = 1, AIVEH_TYPE_GROUND = 2, AIVEH_TYPE_ORGANIC = 3 };
enum : int32_t { AIVEH_SUB_STD = 0, AIVEH_SUB_BOAT = 1, AIVEH_SUB_PLANE = 2, AIVEH_SUB_TRAIN = 3 };
// Weapon flags.
enum : uint32_t {
    AIVEH_WEAPON_TURRET = 1,
    AIVEH_WEAPON_SLOW = 2,
    AIVEH_WEAPON_FAST = 4,
    AIVEH_WEAPON_PITCHLOCKED = 8,
    AIVEH_WEAPON_PITCHLOCKED_MINUS45 = 16,
};
// Evade and combat flags (the last three are combat flags only).
enum : uint32_t {
    AIVEH_FOLLOW_WP = 1,
    AIVEH_NO_ACTION = 2,
    AIVEH_FLEE = 4,
    AIVEH_NO_CAP = 8,
    AIVEH_COUNTER = 16,
    AIVEH_ATEAM = 32,
    AIVEH_ATEAM_LOCK = 64,
    AIVEH_RC_FIRE = 128,
};
// Hunt flags.
enum : uint32_t { AIVEH_MAINTAIN_SPEED = 1 };
// Target categories, in the order of the priority keys.
enum : int32_t { AIVEH_CAT_AIR = 0, AIVEH_CAT_GROUND = 1, AIVEH_CAT_ORGANICS = 2, AIVEH_CAT_DECORATIONS = 3 };

constexpr int32_t kAivehParamCache = 128;
// Longest file name the cache keeps (whole: names are never cut, so two long names never alias).
constexpr int32_t kAivehParamNameMax = 63;

// One weapon of a parameter file (eight words).
struct AIWeaponParams {
    int32_t ammo;      // ammunition definition index, 0 none
    int32_t count;     // rounds carried; negative never runs out
    int32_t interval;  // ticks between shots
    uint32_t cone;     // aiming cone, full width
    int32_t range;     // 16.16
    uint32_t flags;    // AIVEH_WEAPON_*
    uint32_t facing;   // rest yaw relative to the vehicle
    uint32_t pitch;    // rest pitch
};

struct AIHeloMoveParams {
    uint32_t huntFlags;
    int32_t huntLimit;  // ticks
    int32_t patrolSpeed, patrolAltitude, patrolClimb;
    int32_t combatSpeed, combatAltitude, combatClimb;
    int32_t turnRate;   // angle per tick
    int32_t accelTime;  // ticks
    int32_t minAgl;     // 16.16
    int32_t minSpeed;
    int32_t radioDistance, radioDelay;
};
// The ground block shares the storage of the helicopter block's first six words.
struct AIGroundMoveParams {
    int32_t patrolSpeed, combatSpeed;
    int32_t turnRate;
    int32_t accelTime;
    int32_t radioDistance, radioDelay;
};

struct AIParams {
    char name[kAivehParamNameMax + 1];  // as requested; the cache key (compared without case)
    int32_t type;
    int32_t subtype;
    int32_t defaultState;
    int32_t aimSkill;
    int32_t driveSkill;
    int32_t alert;
    int32_t searchOrder[4];  // categories from the highest priority down
    int32_t useWaypointZ;
    int32_t rank;
    uint32_t viewCone;
    int32_t viewDist;
    uint32_t radarCone;
    int32_t radarDist;
    int32_t priorities[4];  // air, ground, organics, decorations; 0 never searched
    uint32_t evadeFlags;
    uint32_t combatFlags;
    int32_t reactTime;
    int32_t checkSixRate, targetEvalRate;
    int32_t tetherDist;
    AIWeaponParams weapons[2];  // primary, secondary
    int32_t minChaseDist, maxChaseDist;
    union {
        AIHeloMoveParams helo;
        AIGroundMoveParams ground;
    };
};

// The record of the named file, read on first use; two names that differ only in case share it.
// Never null: a name the cache cannot hold (too long, or the cache full) gets the shared empty
// record (type 0, no weapons, the empty default state), with a log line.
const AIParams* aiveh_LoadParams(const char* name);
// The line callback of the parameter reader, working on the record being loaded.
int32_t aiveh_ParseParamLine(const TokenLine* line, int32_t lineNumber);
// The seed handed to the line reader for scrambled parameter files.
constexpr uint32_t kAivehParamSeed = 0x41495031u;

// ---- states and messages -----------------------------------------------------------------

enum : int32_t {
    AIVEH_NULL = 0,
    AIVEH_HELO_LAND = 6,
    AIVEH_HELO_FOLLOWWP = 7,
    AIVEH_HELO_COMBAT = 8,
    AIVEH_HELO_HUNT = 9,
    AIVEH_HELO_EVADE = 10,
    AIVEH_HELO_FORMATION = 11,
    AIVEH_HELO_RETURNTOBASE = 12,
    AIVEH_HELO_DYING = 13,
    AIVEH_HELO_PRETTY = 14,
    AIVEH_HELO_DEAD = 15,
    AIVEH_HELO_WINGMAN = 16,
    AIVEH_GROUND_FOLLOWWP = 17,
    AIVEH_GROUND_COMBAT = 18,
    AIVEH_GROUND_EVADE = 19,
    AIVEH_GROUND_FORMATION = 20,
    AIVEH_GROUND_RETURNTOBASE = 21,
    AIVEH_GROUND_DYING = 22,
    AIVEH_GROUND_PRETTY = 23,
    AIVEH_GROUND_DEAD = 24,
    AIVEH_STATE_COUNT = 25,
    AIVEH_STATE_END_OF_LIST = -1,
};
struct AIVehStateDef {
    const char* name;
    int32_t number;
};
// The state number of a name (without case), 0 when unknown.
int32_t aiveh_StateByName(const char* name);

struct AIVehMessage;
struct AIVehStateHandlers {
    void (*enter)(DCB* vehicle);
    void (*update)(DCB* vehicle);
    void (*exit)(DCB* vehicle);
    int32_t (*message)(DCB* vehicle, const AIVehMessage* message);  // 1 when handled
};
// The handlers of a state number (those of state 0 for a number outside the table).
const AIVehStateHandlers& aiveh_GetStateHandlers(int32_t state);

// Message kinds.
enum : int32_t {
    AIVEH_MSG_HIT = 1,  // argument: the attacker's dcb_Handle
    AIVEH_MSG_DYING = 3,
    AIVEH_MSG_DEAD = 4,
    AIVEH_MSG_PRETTY_DESTROYED = 5,
    AIVEH_MSG_ALERT = 6,
    AIVEH_MSG_ORDER = 7,
    AIVEH_MSG_AIM_SKILL = 8,
    AIVEH_MSG_DRIVE_SKILL = 9,
    AIVEH_MSG_COMBAT_SPEED = 10,
    AIVEH_MSG_PATROL_SPEED = 11,
    AIVEH_MSG_MISSILE_WARNING = 12,
    AIVEH_MSG_WING_FIRST = 13,
    AIVEH_MSG_WING_LAST = 19,
    AIVEH_MSG_CLIENT_DIED = 20,
    AIVEH_MSG_RC_FIRE = 21,
    AIVEH_MSG_WEAPON_PITCH = 22,
};

// One queued message (20 bytes).
struct AIVehMessage {
    int32_t kind;
    uint16_t code;   // 9 from the class event function, else 0
    uint16_t block;  // index of the addressed block in the pool
    float delay;     // seconds
    int32_t argument;
    int32_t reserved;  // always 0
};
static_assert(sizeof(AIVehMessage) == 20, "a vehicle message keeps its 20 bytes");

// ---- the block ------------------------------------------------------------------------------

constexpr int32_t kAivehBlocks = 256;
constexpr int32_t kAivehQueue = 1024;
constexpr int32_t kAivehMounts = 16;
constexpr int32_t kAivehGuns = 16;
constexpr int32_t kAivehBurstStart = -3 * 65536;
constexpr int32_t kAivehBurstTimerEnd = 186;

// Route kinds.
enum : int32_t { AIVEH_ROUTE_NONE = 0, AIVEH_ROUTE_PATH = 1, AIVEH_ROUTE_FIXED = 3 };
struct AIVehRoute {
    int32_t kind;
    int32_t path;      // 1 and up
    int32_t point;     // current point of the path
    DCB* waypoint;     // marker of the current point (kind 1)
    int32_t fixed[4];  // x, y, z, arrival radius (kind 3)
    uint32_t bearing;
    int32_t distance;
    int32_t radius;
    int32_t heading;
};

struct AIVehSideRecord {
    int32_t words[8];
};

struct AIVehWingmanOrder {
    int32_t type;  // 0 follow, 1 follow without engaging, 2 attack, 3 escort, 4 hold
    int32_t start[6];
    int32_t hold[6];
    DCB* escorted;
};

struct AIVehGun {
    const ModelPoint* point;  // null: the gun has no place
    DCB* gun;
    int32_t offset[3];  // the point in the vehicle's frame (16.16)
};

// The steering goal: the one interface between the states and the vehicle movement.
struct AIVehGoal {
    int32_t x, y, altitude;  // x and y of 0: steer by heading alone
    int32_t heading, pitch, roll;
};

struct AIVehicleBlock {
    DCB* owner;  // null: free
    const AIParams* params;
    AIVehSideRecord* side;
    AIVehWingmanOrder* wingman;
    int32_t state, nextState, homeState;
    int32_t period;
    int32_t stepAccum;
    int32_t flareCountdown;
    int32_t nextFlare;
    int32_t decisions;
    int32_t intactClearance, wreckClearance;
    AIVehRoute route;
    DCB* commandedTarget;
    DCB* target;
    DCB* lastAttacker;
    int32_t blindTime;
    int32_t reactCountdown;
    int32_t reviewTimer;
    int32_t aimSkill, driveSkill;
    int32_t circleDir;
    int32_t requestedAlert, alert;
    int32_t unarmed;
    int32_t combatSpeed, patrolSpeed;
    int32_t altitudeOffset;
    // Ticks since the primary (low half) and secondary (high half) fired; each half stops at 65535.
    uint32_t readiness;
    int32_t rounds[2];
    int32_t mountCount[2];
    const ModelPoint* mounts[2][kAivehMounts];
    int32_t flareCount;
    const ModelPoint* flares[kAivehMounts];
    int32_t lastWeapon;  // 0 none, 1 primary, 2 secondary
    uint32_t mountCycle;
    int32_t useWaypointZ;
    // Rope: directions, rates, extensions (read by the rope drawer).
    int32_t ropeDir[2], ropeRate[2], ropeExtent[2];
    int32_t aim[6];         // turret's current yaw and pitch in words 3, 4
    int32_t pendingAim[6];  // the latest aim solution
    AIVehGoal goal;
    int32_t sideSpeed;
    int32_t goalSpeed;
    int32_t climbLimit;
    int32_t ropeAttach[2];  // the "attach" point's height, and the one a step before
    void (*savedThink)(DCB* object);
    int32_t gunCount;
    AIVehGun guns[kAivehGuns];
    int32_t netGoal[6];
    int32_t burstOffset;
    int32_t burstTimer;
    int32_t lead[2][6];
    int32_t pendingOffset;  // target offset for the next aim query (16.16), 0 none
    uint8_t lastFired;      // bit 7 fired, bit 6 primary, bits 0-5 the mount
    uint8_t attackSwitch;
    uint32_t weaponPitch;
    // Words the vehicle drawing and the round hits read and write.
    int32_t ropeBottom;        // 16.16: the first rope's end, refreshed every step
    int32_t lowestRider;       // 16.16
    int32_t lightKind;         // the drawer's light slot its light levels go to (1 or 2), 0 none
    int32_t lightLevels[2];    // whole units
    int32_t lightWords[2];     // further light words (not for fast-rope helicopters)
    int32_t lastImpact[6];     // the last round to strike the object: its velocity and the three words after it
    int32_t saveReserved[13];  // words the save record keeps for the block, with no other use
    // Movement: the rotor (speed and blade angle, angle words; its acceleration, drawn on first use),
    // the gear value (0 down .. 0xFFFF up), the floor height refreshed every 8th step and the airborne
    // bit, and a ground vehicle's speed along its heading, wheel angle and steering word.
    uint32_t rotorSpeed, rotorAngle;
    int32_t rotorAccel;
    int32_t gear;
    int32_t floorCache;
    int32_t airborne;
    int32_t groundSpeed;
    uint32_t wheelAngle;
    int32_t steering;
};

// What the vehicles tell the layers above the AI, installed by the program at start-up (each null
// until then: nothing is sent or noted).
struct AivehHooks {
    // On a networked host: the vehicle's target event (object event code 1) to every player.
    void (*sendTargetEvent)(DCB* vehicle);
    // The vehicle reached point `point` of path `path` (the mission's waypoint conditions).
    void (*noteWaypoint)(DCB* vehicle, int32_t path, int32_t point);
    // The vehicle saw (targeted 0) or targeted (1) the object: the mission's sighting conditions.
    void (*noteSighting)(DCB* vehicle, DCB* target, int32_t targeted);
    // On a networked host: the vehicle was destroyed (cause 0), for every player.
    void (*sendDestroyed)(DCB* vehicle);
    // 1 while the multiplayer client is stopping (target choice then finds nothing); null: never.
    int32_t (*clientStopped)();
};

// Points along a helicopter's fast-rope as drawn (two strip vertices each).
constexpr int32_t kAivehRopePoints = 30;
// The fast-rope's sway at one game step, the same for every rope drawn in that step: each point's
// offset along the helicopter's nose and across it (16.16, before the turn by the heading), and the
// swing's change of the hanging length (metres). Made by the first rope drawn in a step.
struct AIVehRopeSway {
    int32_t valid;
    int32_t tick;
    double stretch;
    double nose[kAivehRopePoints];
    double across[kAivehRopePoints];
};

// The module's state: the pool, the side records, the queue, the parameter cache and the counters.
struct AivehState {
    AIVehicleBlock blocks[kAivehBlocks];
    AIVehSideRecord sides[kAivehBlocks];
    // Blocks (and side records) below this index have been handed out since the last clear; the
    // ones above it are still zero, so a clear wipes only the blocks below it.
    int32_t blocksTaken;
    AIVehMessage queue[kAivehQueue];
    int32_t queueCount;
    AIParams cache[kAivehParamCache];
    int32_t cacheCount;
    AIVehWingmanOrder wingman;
    DCB* wingmanObject;
    int32_t stagger;
    int32_t flareAmmo, groundFlareAmmo;  // cached ammunition indices, -1 not looked up
    int32_t missileAmmo;
    uint32_t pumps;        // pumps since the last clear (trace lines name them)
    uint32_t circleDraws;  // circling directions drawn since the last clear (they alternate +1, -1)
    // Turret control registers: yaw and pitch for helicopter models, then for ground models.
    int32_t turretRegs[4];
    AIVehRopeSway ropeSway;
    // Called for every message posted and delivered (null: none); the headless tools trace with it.
    void (*trace)(const AIVehMessage* message, int32_t delivered, uint32_t pump);
    // Test seam for the ground under a vehicle (null: the terrain's): the floor height with that ring,
    // or the high floor for a ring of -1.
    int32_t (*floorProbe)(DCB* vehicle, int32_t ring);
    AivehHooks hooks;
    // Test seam for launching a round (null: wpn_LaunchAmmo).
    void (*launch)(const PosRecord* muzzle, DCB* shooter, int32_t ammoIndex);
    // Test seam for the ground height a falling wreck tests its hull against (null: the terrain's).
    int32_t (*wreckGround)(int32_t x, int32_t y);
};
extern AivehState aiveh_State;
// Empties everything, as aiveh_ClearAll, and drops the trace hook and the test seams (the hooks stay).
void aiveh_Reset();

// Mission start: empties the queue, the cache, the pool, the side records and the counters.
void aiveh_ClearAll();
// Takes the first free block for the vehicle (null when all are taken), links both ways, loads the
// parameters and collects the mounts.
AIVehicleBlock* aiveh_AllocBlock(DCB* vehicle, const char* paramFile);
// The pool index of a block, -1 for one not of the pool.
int32_t aiveh_BlockIndex(const AIVehicleBlock* block);
// Appends a copy (a full queue drops it); returns the count after.
int32_t aiveh_PostMessage(const AIVehMessage* message);
// Posts {kind, code 0, the vehicle's block, delay, argument}; 0 without a block.
int32_t aiveh_Post(DCB* vehicle, int32_t kind, float delay, int32_t argument);
// Once per world tick: ages the messages queued when it starts and delivers the due ones.
void aiveh_PumpMessages();
// The decision call shared by the class event functions.
int32_t aiveh_HeloThink(DCB* object, int32_t event, int32_t param);
int32_t aiveh_GroundThink(DCB* object, int32_t event, int32_t param);
// Runs the exit, enter protocol when the next state differs from the current one.
void aiveh_ChangeState(DCB* vehicle);
void aiveh_SetTarget(DCB* vehicle, DCB* target);
// The target upkeep that opens a firing tick in combat: a dead target is dropped; while the
// reaction countdown runs the vehicle only keeps to its route (when it follows one); every 248 ticks
// the target is chosen again with `choose`. The target to engage, or null when there is nothing more
// to do this tick.
DCB* aiveh_KeepTarget(DCB* vehicle, void (*followRoute)(DCB*, AIVehicleBlock*), DCB* (*choose)(DCB*));
// 1 when the bearing lies within half the view cone of the vehicle's heading (it wants a shot).
int32_t aiveh_WithinHalfCone(const DCB* vehicle, uint32_t bearing);
void aiveh_ForgetTarget(const DCB* object);
int32_t aiveh_IsAirborne(DCB* vehicle);
int32_t aiveh_HandleCommonMessage(DCB* vehicle, const AIVehMessage* message);
int32_t aiveh_HandleWingmanOrder(DCB* vehicle, const AIVehMessage* message);
void aiveh_ApplyOrder(AIVehicleBlock* block, int32_t order);
void aiveh_ClearCommandedTarget(AIVehicleBlock* block, int32_t value);
// 1 for a helicopter block (type 1), else 0.
int32_t aiveh_IsHelo(const AIVehicleBlock* block);
// Sets up the wingman record for the vehicle (the one vehicle that starts in the wingman state).
void aiveh_SetWingman(DCB* vehicle);
// km/h to 16.16 metres per tick, as messages 10 and 11 convert.
int32_t aiveh_KmhToSpeed(int32_t kmh);

// ---- sensing, targets, routes ---------------------------------------------------------------

int32_t aiveh_FloorHeight(DCB* vehicle, int32_t ring);
int32_t aiveh_HighFloor(DCB* vehicle);
int32_t aiveh_UpdateRoutePoint(AIVehRoute* route, DCB* vehicle);
void aiveh_FollowRouteAir(DCB* vehicle, AIVehicleBlock* block);
void aiveh_FollowRouteGround(DCB* vehicle, AIVehicleBlock* block);
DCB* aiveh_ChooseTargetAir(DCB* vehicle);
DCB* aiveh_ChooseTargetGround(DCB* vehicle);
void aiveh_AlarmNeighbours(DCB* vehicle);
// The score of a candidate as target choice computes it (16.16); exposed for the tests and bench.
uint32_t aiveh_TargetScore(int32_t metres, uint32_t angle, uint32_t half, int32_t highValue, int32_t attackers);

// ---- weapons --------------------------------------------------------------------------------

constexpr uint32_t kAivehTurretSlow = 34636833u;
constexpr uint32_t kAivehTurretFast = 69273666u;
constexpr int32_t kAivehBlindLimit = 619;
int32_t aiveh_AimWeapon(DCB* vehicle, PosRecord* launch, int32_t mountCount, const ModelPoint* const* mounts,
                        const AIWeaponParams* weapon, int32_t mountChoice, int32_t tracking);
int32_t aiveh_WeaponCanBear(DCB* vehicle);
// The combat firing step of the combat states; `decide` is the state's own decision (may be null),
// returning 1 when it wants a shot at the current target.
void aiveh_CombatFire(DCB* vehicle, int32_t (*decide)(DCB* vehicle));
void aiveh_DropFlares(DCB* vehicle);
void aiveh_SetupGun(DCB* vehicle);
void aiveh_GunCarrierThink(DCB* vehicle);
// Adds ticks to both readiness halves, each stopping at 65535.
uint32_t aiveh_AgeReadiness(uint32_t readiness, int32_t ticks);

// ---- state handlers -----------------------------------------------------------------------

// Pieces every vehicle state shares. Alarm: alert byte and both alert levels 2, the group marked as
// attacked, the neighbours alarmed. Calm: alert byte and both levels 0.
void aiveh_StateAlarm(DCB* vehicle);
void aiveh_StateCalm(DCB* vehicle);
// With the evade flag COUNTER and the flare countdown running: flares; the countdown falls by the period.
void aiveh_FlarePulse(DCB* vehicle);
// Reports the sighting, takes the target, starts the reaction countdown and requests `combatState`.
void aiveh_Acquire(DCB* vehicle, DCB* target, int32_t combatState);
// math_FastDistance of the horizontal velocity (16.16 metres per tick).
int32_t aiveh_GroundSpeed(const DCB* vehicle);

// The helicopter states without combat (LAND, FOLLOWWP, FORMATION, PRETTY, DYING, DEAD).
void aiveh_HeloLandEnter(DCB* vehicle);
void aiveh_HeloLandUpdate(DCB* vehicle);
void aiveh_HeloFollowEnter(DCB* vehicle);
void aiveh_HeloFollowUpdate(DCB* vehicle);  // also FORMATION's
void aiveh_HeloFormationEnter(DCB* vehicle);
void aiveh_HeloPrettyEnter(DCB* vehicle);
void aiveh_HeloPrettyUpdate(DCB* vehicle);
void aiveh_HeloDyingEnter(DCB* vehicle);
void aiveh_HeloDyingUpdate(DCB* vehicle);
void aiveh_HeloDeadEnter(DCB* vehicle);

// The ground states 17 to 24 (21 has no handlers).
void aiveh_GroundFollowEnter(DCB* vehicle);
void aiveh_GroundFollowUpdate(DCB* vehicle);  // also FORMATION's
void aiveh_GroundFormationEnter(DCB* vehicle);
void aiveh_GroundCombatEnter(DCB* vehicle);
void aiveh_GroundCombatUpdate(DCB* vehicle);
void aiveh_GroundCombatExit(DCB* vehicle);
void aiveh_GroundEvadeEnter(DCB* vehicle);
void aiveh_GroundEvadeUpdate(DCB* vehicle);
void aiveh_GroundDyingEnter(DCB* vehicle);
void aiveh_GroundDyingUpdate(DCB* vehicle);
void aiveh_GroundPrettyEnter(DCB* vehicle);
void aiveh_GroundPrettyUpdate(DCB* vehicle);
void aiveh_GroundDeadEnter(DCB* vehicle);

// The helicopter states that fight (COMBAT, EVADE, WINGMAN); COMBAT is also the plane's.
void aiveh_HeloCombatEnter(DCB* vehicle);
void aiveh_HeloCombatUpdate(DCB* vehicle);
void aiveh_HeloCombatExit(DCB* vehicle);
void aiveh_HeloEvadeEnter(DCB* vehicle);
void aiveh_HeloEvadeUpdate(DCB* vehicle);
void aiveh_HeloEvadeExit(DCB* vehicle);
void aiveh_HeloWingmanEnter(DCB* vehicle);
void aiveh_HeloWingmanUpdate(DCB* vehicle);

// The manoeuvres the helicopter states run. The side record names the current one by its id (word 0),
// with its last result (word 3), elapsed ticks (word 4) and turn side (word 5).
enum : int32_t {
    AIVEH_MAN_CLIMB = 0,            // climb away, ends after 248 ticks
    AIVEH_MAN_BREAK_TURN = 1,       // ends after 372 ticks
    AIVEH_MAN_LONG_CLIMB = 2,       // ends after 434 ticks
    AIVEH_MAN_HOVER_TURN = 3,       // hover and turn on the threat, ends after 744 ticks or earlier
    AIVEH_MAN_FLY_AWAY = 4,         // ends after 497 ticks
    AIVEH_MAN_HELO_RUN = 0x10000,   // the helicopter attack run, never ends by itself
    AIVEH_MAN_PLANE_RUN = 0x10005,  // the plane attack run (0x10001-0x10004 do nothing)
};
struct AIVehManoeuvre {
    int32_t id;
    int32_t (*run)(DCB* vehicle);  // 1 while the manoeuvre goes on, 0 when it is over
};
// The table in its stored order, and its length in `count`.
const AIVehManoeuvre* aiveh_GetManoeuvres(int32_t* count);
// The entry of an id, null for one not in the table.
const AIVehManoeuvre* aiveh_FindManoeuvre(int32_t id);
// Runs the vehicle's current manoeuvre; 0 (over) for an id not in the table.
int32_t aiveh_RunManoeuvre(DCB* vehicle);

// ---- movement ---------------------------------------------------------------------------------

constexpr uint32_t kAivehRotorFull = 214748352u;
// Moves both ropes by their rates, stopping at 0 and 1.0 (every step, from the move functions).
void aiveh_UpdateRope(DCB* vehicle);
// Starts rope 1 or 2 moving out (1) or in (-1) over `seconds`; no duration sets it at once.
void aiveh_StartRope(DCB* vehicle, int32_t rope, int32_t direction, float seconds);
// Spins the rotor up (or down in `stopState`), moves the downwash when asked; on the host 0 (the
// vehicle held on its floor) until the rotor is at full speed, else 1.
int32_t aiveh_Rotor(DCB* vehicle, AIVehicleBlock* block, int32_t stopState, int32_t downwash);
// A vehicle whose side record names a downwash volume (word 6, low half) gets a volume of its own
// again, its handle written back; a restored game's volumes are not saved, only their owners' words.
void aiveh_ReattachDownwash(DCB* vehicle);
// Starts `effect` at every user point of `model` called `point`, placed and turned by the vehicle,
// when the camera is within 600 m of it (300 m on steps that are not a multiple of 4). The count.
int32_t aiveh_SpawnAtUserPoints(DCB* vehicle, const ModelNode* model, const char* point, const char* effect);

// ---- save records -------------------------------------------------------------------------

constexpr int32_t kAivehSaveRecord = 1460;
// Writes the AI words of the vehicle's block into its 1460-byte object save record; -1 without a block.
int32_t aiveh_SaveBlocks(uint8_t* record, DCB* vehicle);
// Reads them back; -1 (the block unchanged, with a log line) without a block or for a record that
// names a state, object or manoeuvre that cannot be.
int32_t aiveh_LoadBlocks(const uint8_t* record, DCB* vehicle);

// ---- digest ---------------------------------------------------------------------------------

// CRC-32 over the blocks, side records, queue and cache in pool order.
uint32_t aiveh_Digest();
// The words of one block the digest folds, in its order: its states, counters, skills, ammunition,
// route, goal and burst words, then its target, commanded target and last attacker (person indices).
constexpr int32_t kAivehDigestWords = 45;
void aiveh_DigestWords(const AIVehicleBlock& block, int32_t out[kAivehDigestWords]);
