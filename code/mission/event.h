// The mission's events: a table of rules read from the mission file, each a list of conditions
// and a list of actions, evaluated a quarter at a time by the host's server frame. Game code
// reports sightings, target acquisitions, hits and waypoint arrivals through the recorders below;
// the conditions read those tables, the groups, characters, areas, mission variables, the player's
// command signals and the dialog progress; the actions give orders, change variables, show texts
// and end the mission.
//
// Event block of a ".bms" file (after the areas, before the boxes), little-endian:
//   0          u32 E, u32 C, u32 A
//   12         E x 24  MissionEvent: u32 flags (1 repeat, 2 start event, 4 end event); u32 first
//                      condition; u32 first action; s16 re-arm countdown; s16 re-arm time; s16 delay
//                      countdown; s16 delay; u8 fired; s8 conditions; s8 actions; u8 reserved
//   12+24E     C x 32  EventCondition: u32 flags (1 negate, 2 OR next, 4 XOR next); u32 kind; u32
//                      sub-kind; s32 subject; s32 object; s32 waypoint; 8 reserved
//   12+24E+32C A x 32  EventAction: u32 reserved; u32 kind; u32 sub-kind; s32 target; s32 value;
//                      s32 second; s32 third; s32 fourth
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/mission_clock.h"

struct DCB;
struct SndTrigSet;
class ParticleSystem;

constexpr int32_t kEventRecordSize = 24;
constexpr int32_t kEventConditionSize = 32;
constexpr int32_t kEventActionSize = 32;
constexpr int32_t kEventGroups = 64;
constexpr int32_t kEventCharacters = 128;
constexpr int32_t kEventPaths = 128;
constexpr int32_t kEventWaypoints = 32;
constexpr int32_t kMissionVars = 256;
// Server frames one visit of an event takes from its countdowns.
constexpr int32_t kEventVisitFrames = 64;

enum : uint32_t { EVENT_REPEAT = 0x1, EVENT_START = 0x2, EVENT_END = 0x4 };
enum : uint32_t { COND_NEGATE = 0x1, COND_OR_NEXT = 0x2, COND_XOR_NEXT = 0x4 };

struct EventCondition {
    uint32_t flags, kind, subKind;
    int32_t subject, object, waypoint;
    uint8_t reserved[8];
};

struct EventAction {
    uint32_t reserved, kind, subKind;
    int32_t target, value, second, third, fourth;
};

// Condition kinds (EventCondition::kind).
enum : uint32_t {
    EVCOND_NEVER = 0,        // disabled
    EVCOND_GROUP = 1,        // subject is a group; sub-kinds EVSUB_*
    EVCOND_CHARACTER = 2,    // subject is a character's mission id; sub-kinds EVSUB_*
    EVCOND_EVENT = 3,        // event subject has fired and its delay has run out
    EVCOND_VARIABLE = 4,     // mission variable subject against object; sub-kinds EVVAR_*
    EVCOND_LOAD_PARITY = 5,  // the events' load parity is 1
    EVCOND_GAME = 6,         // sub-kinds EVGAME_*
    EVCOND_PLAYER = 7,       // sub-kinds EVPLAYER_*
};

// Sub-kinds of the group and character conditions (one numbering for both; "it" is the group or the
// character, "object" the condition's object field).
enum : uint32_t {
    EVSUB_SAW_GROUP = 1,            // it saw a member of group object
    EVSUB_TARGETED_GROUP = 2,       // it took a member of group object as a target
    EVSUB_ALERTED = 3,              // group status / alert state 2
    EVSUB_DEAD = 4,                 // no live member / not found alive
    EVSUB_ALIVE = 5,                // a live member / found alive
    EVSUB_LOSSES = 6,               // at least object members / hit points lost
    EVSUB_REACHED_WAYPOINT = 7,     // reached the waypoint of path object
    EVSUB_UNHURT = 9,               // every member alive / full hit points
    EVSUB_IN_AREA = 10,             // a person or item of it inside area object
    EVSUB_RIDES_GROUP = 11,         // rides an object of group object
    EVSUB_STRENGTH = 12,            // live members / hit points at least object
    EVSUB_HIT_GROUP = 13,           // it hit a member of group object
    EVSUB_CAUTIOUS = 14,            // group status / alert state 1
    EVSUB_TARGETED_CHARACTER = 15,  // it took character object as a target
    EVSUB_SAW_CHARACTER = 16,       // it saw character object
    EVSUB_HIT_CHARACTER = 17,       // it hit character object
};

// Sub-kinds of the variable condition: variable subject compared with object.
enum : uint32_t {
    EVVAR_EQUAL = 1,
    EVVAR_LESS = 2,
    EVVAR_GREATER = 3,
    EVVAR_LESS_EQUAL = 4,
    EVVAR_GREATER_EQUAL = 5,
};

// Sub-kinds of the game condition.
enum : uint32_t {
    EVGAME_SINGLE_START = 1,  // not networked and the session allows the single-player start place
    EVGAME_TRANSPORT = 2,     // a transport-helicopter run is active
    EVGAME_TRANSPORT_2 = 3,   // the same
};

// Sub-kinds of the player condition; the signal ones consume their command signal bit.
enum : uint32_t {
    EVPLAYER_OPTION_200 = 18,    // the player's option flags have 0x200
    EVPLAYER_SIGNAL_FIRST = 19,  // 19..25: the signals 0x4000000, 0x8000000, 0x10000000, 0x400,
    EVPLAYER_SIGNAL_LAST = 25,   //         0x800, 0x1000 and 0x2000
    EVPLAYER_HUD_CLEAR = 26,     // bit 0 of the HUD's status byte clear
    EVPLAYER_HUD_SET = 27,       // that bit set
    EVPLAYER_SIGNAL_20000000 = 28,
    EVPLAYER_SIGNAL_4000 = 29,
    EVPLAYER_SIGNAL_8000 = 30,
    EVPLAYER_FARP_MENU = 31,        // the arming and refuelling menu is open
    EVPLAYER_SIGNAL_BIT = 32,       // signal bit subject
    EVPLAYER_SIGNAL_BIT_15 = 33,    // signal bit subject + 15
    EVPLAYER_DIALOG_QUIET = 34,     // dialog subject is not playing
    EVPLAYER_DIALOG_DONE = 35,      // dialog subject was started and has ended
    EVPLAYER_OUTSIDE = 36,          // the boundary counter is at least subject
    EVPLAYER_SATCHEL_IN_AREA = 37,  // a live satchel charge inside area subject
};

// Action kinds (EventAction::kind); 29, 41 and unknown kinds do nothing.
enum : uint32_t {
    EVACT_GROUP_PATH = 1,
    EVACT_KILL_GROUP = 2,
    EVACT_GROUP_ORDER = 3,  // order sub-kinds EVORDER_*
    EVACT_REMOVE_GROUP = 4,
    EVACT_VARIABLE = 5,  // sub-kinds EVSET_*
    EVACT_TRIGGERED_TEXT = 6,
    EVACT_DIALOG = 7,
    EVACT_END_TEAM_1 = 8,  // the mission ends, team 1 wins
    EVACT_END_TEAM_2 = 9,  // team 2 wins
    EVACT_END_NO_WINNER = 10,
    EVACT_GROUP_SPEED = 11,
    EVACT_AREA_ORDER_TEAM_2 = 12,
    EVACT_AREA_ORDER_TEAM_1 = 13,
    EVACT_WIN_CONDITION = 14,
    EVACT_LOSE_CONDITION = 15,
    EVACT_GROUP_TEAM = 16,
    EVACT_REGROUP = 17,
    EVACT_TELEPORT_GROUP = 18,
    EVACT_CHARACTER_PATH = 19,
    EVACT_KILL_CHARACTER = 20,
    EVACT_CHARACTER_ORDER = 21,
    EVACT_REMOVE_CHARACTER = 22,
    EVACT_CHARACTER_SPEED = 23,
    EVACT_CHARACTER_TEAM = 24,
    EVACT_CHARACTER_GROUP = 25,
    EVACT_TELEPORT_CHARACTER = 26,
    EVACT_TARGET_EFFECTS = 27,
    EVACT_PLAYER = 28,  // sub-kinds EVPLAYERACT_*
    EVACT_OPEN_DOORS = 30,
    EVACT_CLOSE_DOORS = 31,
    EVACT_CLEAR_GROUP_WAYPOINTS = 32,
    EVACT_CLEAR_CHARACTER_WAYPOINTS = 33,
    EVACT_REARM_EVENT = 34,
    EVACT_WIN_DIRECTIVE = 35,
    EVACT_LOSE_DIRECTIVE = 36,
    EVACT_MAN_GUN = 37,
    EVACT_HUD_INDICATOR = 38,
    EVACT_TRANSPORT = 39,  // sub-kinds EVTRANSPORT_*
    EVACT_HUD_TRACKED = 40,
    EVACT_CHARACTER_PREFER_ID = 42,
    EVACT_CHARACTER_ONLY_ID = 43,
    EVACT_CHARACTER_PREFER_GROUP = 44,
    EVACT_CHARACTER_ONLY_GROUP = 45,
    EVACT_GROUP_PREFER_ID = 46,
    EVACT_GROUP_ONLY_ID = 47,
    EVACT_GROUP_PREFER_GROUP = 48,
    EVACT_GROUP_ONLY_GROUP = 49,
};

// Sub-kinds of the variable action on variable target.
enum : uint32_t {
    EVSET_ASSIGN = 1,
    EVSET_ADD = 2,
    EVSET_SUBTRACT = 3,
    EVSET_INCREMENT = 4,
    EVSET_DECREMENT = 5,
};

// Sub-kinds of the player action.
enum : uint32_t {
    EVPLAYERACT_ELEMENT_SWITCH = 37,  // HUD element switch target = value
    EVPLAYERACT_CLEAR_SIGNALS = 38,   // the command signal word cleared
    EVPLAYERACT_SQUAD_ORDERS = 39,    // squad orders allowed (target non-zero) or locked
};

// Sub-kinds of the transport action.
enum : uint32_t {
    EVTRANSPORT_PICKUP = 1,
    EVTRANSPORT_DROPOFF = 2,
};

// Order sub-kinds (event_ApplyOrder) with value v; a flag order sets its option flag when v is
// non-zero and clears it when v is 0; a vehicle message order posts that message to the AI vehicle.
enum : int32_t {
    EVORDER_ARG = 1,
    EVORDER_GUARD = 2,  // flag 0x2
    EVORDER_FLAG_10 = 3,
    EVORDER_FLAG_20 = 4,
    EVORDER_ALERT = 5,  // alert state 2
    EVORDER_CALM = 6,   // alert state 0
    EVORDER_HEADING = 7,
    EVORDER_RELUCTANCE = 8,
    EVORDER_RATIO = 9,
    EVORDER_HOLD_TIME = 10,
    EVORDER_WAIT_TIME = 11,
    EVORDER_DELAY_TIME = 12,
    EVORDER_ARC = 13,
    EVORDER_FLAG_100 = 14,
    EVORDER_BLIND = 15,  // flag 0x1
    EVORDER_FLAG_200 = 16,
    EVORDER_FLAG_400 = 17,
    EVORDER_FLAG_800 = 18,
    EVORDER_FLAG_200000 = 19,
    EVORDER_FLAG_8000 = 20,
    EVORDER_COWARD = 21,    // flag 0x10000 (0x20000 cleared)
    EVORDER_CAUTIOUS = 22,  // alert state 1 for a while
    EVORDER_FLYING = 23,    // flag 0x40000
    EVORDER_FLAG_80000 = 24,
    EVORDER_FLAG_100000 = 25,
    EVORDER_VEHICLE_9 = 26,
    EVORDER_VEHICLE_8 = 27,
    EVORDER_VEHICLE_7 = 28,
    EVORDER_VEHICLE_10 = 29,
    EVORDER_VEHICLE_11 = 30,
    EVORDER_ATTACH = 31,
    EVORDER_HOLD_ON = 32,
    EVORDER_HOLD_OFF = 33,
    EVORDER_CHANNEL = 34,
    EVORDER_TUNED_THINK = 40,
    EVORDER_ATTACK_MAX = 41,
    EVORDER_ENGAGE_RANGE = 42,
    EVORDER_OBJECT_FLAG = 43,  // object flag 0x40000000
    EVORDER_DROP_TARGET = 44,
    EVORDER_VEHICLE_21 = 45,
    EVORDER_VEHICLE_22 = 46,
};

struct MissionEvent {
    uint32_t flags;
    uint32_t firstCondition, firstAction;  // indices as read
    int16_t rearmCountdown, rearmTime, delayCountdown, delay;
    uint8_t fired;
    int8_t conditionCount, actionCount;
    uint8_t reserved;
    // The resolved references; `bound` is 0 when the event's ranges leave the tables (it never fires).
    EventCondition* conditions;
    EventAction* actions;
    uint8_t bound;
};

// What the default hooks below recorded: without the program's hooks (tools and tests) the calls
// meant for the HUD, the overlays and the server are kept here, where they can be seen.
struct EventCallRecord {
    int32_t elementTimer[2] = {};  // last element switch: number, value
    int32_t waypointFlag = 0;
    int32_t indicators[4] = {};  // 16.16
    int32_t messages = 0, endMessages = 0, endReasons = 0;
    char lastMessage[128] = {};
    int32_t missionOverWinner = -1;  // -1 none
    int32_t scriptPoints = 0;
    int32_t removed = 0;
    int32_t vehicleMessages = 0;
};

// What the events reach in the folders above the mission flow (server, HUD, overlays, AI). The
// program installs the real ones at start-up; until then each answers "nothing" and the HUD,
// overlay and server calls are recorded in event_State.calls.
struct EventHooks {
    void (*missionOver)(int32_t winner);
    void (*tallyScriptPoints)(int32_t points);
    void (*removeObject)(DCB* object);
    void (*setElementTimer)(int32_t element, int32_t value);
    void (*setWaypointFlag)(int32_t value);
    void (*setIndicator)(int32_t indicator, int32_t value);
    int32_t (*hudStatusFlag)();  // the first field of the HUD's status record
    void (*showMessage)(const char* text, int32_t win);
    void (*setEndMessage)(const char* text, int32_t win);
    void (*setEndReason)(const char* text);
    void (*changeTeam)(DCB* person, int32_t group, int32_t newGroup);
    void (*dropTasks)(DCB* person);  // team task, brain task, navigation node
    void (*setVehicleOrder)(DCB* object, int32_t mode, int32_t path, int32_t waypoint);
    void (*postVehicleMessage)(DCB* object, int32_t kind, int32_t argument);
    void (*setVehicleHold)(DCB* object, int32_t on);
    void (*setVehicleChannel)(DCB* object, int32_t channel, int32_t direction, int32_t step);
    void (*clearVehicleTarget)(DCB* object);
    int32_t (*hasVehicleBlock)(const DCB* object);
    int32_t (*wingmenPresent)();
    int32_t (*evacActive)();
    void (*startEvac)(int32_t dropoff, int32_t group, int32_t marker);
    int32_t (*farpMenuOpen)();
    uint32_t (*sessionOptionFlags)();
    int32_t (*missionDialogOn)();
};
// The default answers and recorders.
EventHooks event_DefaultHooks();

struct EventState {
    std::vector<MissionEvent> events;
    std::vector<EventCondition> conditions;
    std::vector<EventAction> actions;
    int32_t phase = 0;
    int32_t outsideCount = 0;
    uint32_t signalSnapshot = 0;
    uint32_t winBits = 0, loseBits = 0, winDirectiveBits = 0, loseDirectiveBits = 0;
    int32_t squadOrdersLocked = 0;
    int32_t loadParity = 1;
    int32_t missionVars[kMissionVars] = {};
    uint32_t groupWaypoints[kEventGroups][kEventPaths] = {};
    uint32_t ssnWaypoints[kEventCharacters][kEventPaths] = {};
    // Row a, bit b: a did it to b. Group rows are 64 bits of groups, character rows of characters.
    uint64_t groupSawGroup[kEventGroups] = {}, groupTargetedGroup[kEventGroups] = {}, groupHitGroup[kEventGroups] = {};
    uint64_t ssnSawGroup[kEventCharacters] = {}, ssnTargetedGroup[kEventCharacters] = {},
             ssnHitGroup[kEventCharacters] = {};
    // Row: the character it was done to; bit: the group that did it.
    uint64_t groupSawSsn[kEventCharacters] = {}, groupTargetedSsn[kEventCharacters] = {},
             groupHitSsn[kEventCharacters] = {};
    uint64_t ssnSawSsn[kEventCharacters][2] = {}, ssnTargetedSsn[kEventCharacters][2] = {},
             ssnHitSsn[kEventCharacters][2] = {};
    // Evaluations and firings since the last load (for the tools' read-outs).
    int32_t firedCount = 0;
    EventCallRecord calls{};
    EventHooks hooks = event_DefaultHooks();
    // The sound set a new win directive plays at the player (bound at mission start; none: silent).
    SndTrigSet* newObjectiveSound = nullptr;
};
extern EventState event_State;
// Everything back to the program's start state (load parity 1, variables 0, the default hooks).
void event_Reset();
// Only what event_Clear keeps back to the start state (load parity 1, variables 0, an empty call
// record, the default hooks): event_Clear and this, in either order, are event_Reset without
// rebuilding the 110 KB of tables twice.
void event_ResetCarried();

// The mission loader's step: clears the event tables and reads the event block at *offset of a
// mission file image (the areas already loaded: area references resolve against
// world_State.areas). Advances *offset past the block and returns 1; returns 0 (offset unchanged,
// nothing loaded) when the counts leave the file.
int event_Load(const uint8_t* file, size_t size, size_t* offset);
// Fills the three tables, at the sizes they already have, from records laid out as in the event
// block above (the events at `events`, the conditions at `conditions`, the actions at `actions`),
// then binds each event to its ranges (an event whose ranges leave the tables never fires). The
// mission file and the saved game hold the records alike; area references are left as they are.
void event_ReadTables(const uint8_t* events, const uint8_t* conditions, const uint8_t* actions);
// Empties the tables (they keep their memory) and clears every count, bit set, counter and the
// squad-order lock (not the load parity, not the mission variables).
void event_Clear();
void event_Evaluate();
void event_Run(int32_t index);
void event_RunStartEvents();
void event_RunEndEvents();
int32_t event_HasEvacAction();
void event_GetWinLoseBits(uint32_t* win, uint32_t* lose);
void event_GetObjectiveBits(uint32_t* win, uint32_t* lose);
int32_t event_Count();
// 1 when the event exists and has fired with its delay run out (the script's "event").
int32_t event_HasFired(int32_t index);
int32_t event_TestConditions(MissionEvent* event);
int32_t event_TestCondition(EventCondition* condition);
void event_DoAction(EventAction* action);
// One order sub-kind with value v (and the action's second and third values) on one object.
void event_ApplyOrder(DCB* object, int32_t subKind, int32_t v, int32_t second, int32_t third);
// Mission variable access for the script (0 / nothing outside 0-255).
int32_t event_GetVar(int32_t index);
void event_SetVar(int32_t index, int32_t value);
// Folds the events' countdowns and fired bytes, the bits, parity, boundary counter, recorder and
// waypoint tables and the variables into a CRC.
uint32_t event_Digest(uint32_t crc);
// The speed conversion of the speed actions: km/h to 16.16 units a second, in 64 bits, saturated.
int32_t event_SpeedFromKmh(int32_t kmh);

// Recorders: one bit each; out-of-range arguments set nothing.
void event_NoteGroupAtWaypoint(int32_t group, int32_t path, int32_t waypoint);
void event_NoteSsnAtWaypoint(int32_t character, int32_t path, int32_t waypoint);

// Release callback of a marker's effect: clears the marker's (`value`) effect field when it still
// names the ending effect.
void event_MarkerEffectEnded(ParticleSystem* effect, void* value);

// The ending's cinematic step: the world tick calls it instead of counting itself while
// epilog_Running (engine/mission_clock.h) is set.
void epilog_Run();

// The twelve score counters of the local player's mission statistics.
extern int32_t mission_ScoreCounters[12];
