/*
 * Runs the mission's scripted events: each one tests a list of conditions and, when they hold,
 * carries out a list of actions, at once or after a delay. event_Load sizes and fills three flat
 * tables from the mission file, binds each event to its stretch of conditions and actions, and
 * swaps area ids for what the tests and actions use. From then on event_Evaluate visits a quarter
 * of the events per call, while start and end events have passes of their own. Other systems
 * report sightings, targetings, hits and waypoints through the recorders, which set bits in tables
 * that stay set until cleared. Everything hangs on the one global event_State, and effects on the
 * rest of the game go partly through its replaceable hooks.
 */
#include "mission/event.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "character/player.h"
#include "character/player_signals.h"
#include "engine/util.h"
#include "mission/hitnotes.h"
#include "mission/kill.h"
#include "mission/mission.h"
#include "mission/notes.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "world/dcb.h"
#include "world/digest.h"
#include "world/event_notes.h"
#include "world/local_person.h"
#include "world/world_state.h"

// After a load the events hold raw pointers into the condition and action vectors, so those two
// must not grow or be reallocated until the next load binds them again.
EventState event_State;
// Kept outside event_State, so event_Clear and event_Reset leave these counters as they are and
// event_Digest does not cover them.
int32_t mission_ScoreCounters[12] = {};

namespace {

void eventLog(const char* text) { util_ErrLog(text); }

void recordText(const char* text) {
    // A null text is stored as an empty string, which replaces the message before it.
    str_Copy(event_State.calls.lastMessage, sizeof event_State.calls.lastMessage, text ? text : "");
}

// The default hooks: what the HUD, the overlays and the server are asked is recorded; the AI's
// answers are "none".
void hookMissionOver(int32_t winner) {
    // This default also acts: once the winner is noted, mission_MissionOver is told.
    event_State.calls.missionOverWinner = winner;
    mission_MissionOver(winner);
}
void hookTally(int32_t points) { event_State.calls.scriptPoints += points; }
void hookRemove(DCB* object) {
    // Counted and then really deleted; the count goes up for every request, whatever the object.
    ++event_State.calls.removed;
    dcb_Delete(object);
}
void hookElementTimer(int32_t element, int32_t value) {
    event_State.calls.elementTimer[0] = element;
    event_State.calls.elementTimer[1] = value;
}
void hookWaypointFlag(int32_t value) { event_State.calls.waypointFlag = value; }
// The mask keeps the index inside four entries: indicator 5 would land in entry 1.
void hookIndicator(int32_t indicator, int32_t value) { event_State.calls.indicators[indicator & 3] = value; }
int32_t hookHudStatus() { return 0; }
void hookShowMessage(const char* text, int32_t) {
    ++event_State.calls.messages;
    recordText(text);
}
void hookEndMessage(const char*, int32_t) { ++event_State.calls.endMessages; }
void hookEndReason(const char*) { ++event_State.calls.endReasons; }
void hookChangeTeam(DCB*, int32_t, int32_t) {}
void hookDropTasks(DCB*) {}
void hookVehicleOrder(DCB*, int32_t, int32_t, int32_t) {}
void hookVehicleMessage(DCB*, int32_t, int32_t) { ++event_State.calls.vehicleMessages; }
void hookVehicleHold(DCB*, int32_t) {}
void hookVehicleChannel(DCB*, int32_t, int32_t, int32_t) {}
void hookVehicleTarget(DCB*) {}
int32_t hookHasVehicle(const DCB* object) { return object && object->vehicle_ai ? 1 : 0; }
int32_t hookNone() { return 0; }
void hookStartEvac(int32_t, int32_t, int32_t) {}
uint32_t hookSessionOptions() { return 0; }
int32_t hookDialogOn() { return 1; }

// The shared bounds test of the recorders and readers. Half open: 0 passes and n does not, and a
// negative id, such as a -1 for "none", is refused.
bool eventInRange(int64_t v, int64_t n) { return v >= 0 && v < n; }

// A row is a run of 64-bit words: bit 70 is word 1 (70 >> 6), bit 6 (70 & 63). Neither helper
// checks the range, so callers do it first.
void setBit64(uint64_t* row, int32_t bit) { row[bit >> 6] |= uint64_t(1) << (bit & 63); }
int32_t getBit64(const uint64_t* row, int32_t bit) { return int32_t((row[bit >> 6] >> (bit & 63)) & 1); }

// An area's fields: {id, x min, x max, y min, y max, z min, z max, flags}.
int32_t areaField(const MissionArea& a, int i) { return get_i32le(a.raw + 4 * i); }

// The index of the area with that id, -1 when missing or flat.
int32_t eventFindArea(int32_t id) {
    // The first area with the id decides. If that one has no width in x or y the answer is -1,
    // even when a later area shares the id.
    for (int32_t i = 0; i < world_State.areaCount && world_State.areas; ++i) {
        const MissionArea& a = world_State.areas[i];
        if (areaField(a, 0) != id) continue;
        if (areaField(a, 1) == areaField(a, 2) || areaField(a, 3) == areaField(a, 4)) return -1;
        return i;
    }
    return -1;
}

// Turns area ids from the file into values used at run time, in place. It must run once per load
// and after the world's areas are in place: a second pass would take the indices it wrote for ids
// and look them up again.
void resolveAreas() {
    for (EventCondition& c : event_State.conditions) {
        int32_t* field = nullptr;
        // Which field holds the area id depends on the condition: group and character tests keep
        // it in `object`, the player's satchel test in `subject`.
        if ((c.kind == EVCOND_GROUP || c.kind == EVCOND_CHARACTER) && c.subKind == EVSUB_IN_AREA) field = &c.object;
        if (c.kind == EVCOND_PLAYER && c.subKind == EVPLAYER_SATCHEL_IN_AREA) field = &c.subject;
        if (!field) continue;
        const int32_t index = eventFindArea(*field);
        if (index >= 0) {
            *field = index;
        } else {
            // With no usable area the condition loses its kind, so the stale id is not later taken
            // for an index into the areas.
            c.kind = c.subKind = 0;
        }
    }
    for (EventAction& a : event_State.actions) {
        // These two action kinds carry the area's rectangle itself, not its index. The id in
        // `target` is read before the four fields are overwritten with x min, x max, y min and y
        // max.
        if (a.kind != 12 && a.kind != 13) continue;
        const int32_t index = eventFindArea(a.target);
        if (index < 0) {
            // The action stays in the table with kind 0, because removing it would shift the
            // entries that the events' first indices count from.
            a.kind = 0;
            continue;
        }
        const MissionArea& area = world_State.areas[index];
        a.target = areaField(area, 1);
        a.second = areaField(area, 2);
        a.third = areaField(area, 3);
        a.fourth = areaField(area, 4);
    }
}

// Binds each event to its conditions and actions; a range that leaves a table disables the event.
void bindEvents() {
    const int64_t conditions = int64_t(event_State.conditions.size());
    const int64_t actions = int64_t(event_State.actions.size());
    for (size_t i = 0; i < event_State.events.size(); ++i) {
        MissionEvent& e = event_State.events[i];
        // The sums are made in 64 bits so that a large first index cannot wrap round to a small
        // one. The counts are signed bytes: a count byte of 200 was read as -56 and fails here.
        const bool fits = e.conditionCount >= 0 && e.actionCount >= 0 &&
                          int64_t(e.firstCondition) + e.conditionCount <= conditions &&
                          int64_t(e.firstAction) + e.actionCount <= actions;
        if (!fits) {
            char line[128];
            str_Format(line, sizeof line,
                       "Mission event %d: its conditions or actions leave the tables; it never fires", int(i));
            eventLog(line);
            e.conditions = nullptr;
            e.actions = nullptr;
            // event_Run turns away an unbound event before it looks at the conditions, so the null
            // pointers are not followed from there.
            e.bound = 0;
            continue;
        }
        e.conditions = event_State.conditions.data() + e.firstCondition;
        e.actions = event_State.actions.data() + e.firstAction;
        e.bound = 1;
    }
}

// The local player's x and y lie inside none of the boundary areas (and there is one).
bool outsideBoundaries(bool* anyBoundary) {
    // Only x and y are compared, edges included; height plays no part. The areas may overlap or
    // adjoin, since being inside one of them is enough.
    const DCB* p = localperson_State.object;
    bool inside = false;
    *anyBoundary = false;
    for (int32_t i = 0; i < world_State.areaCount && world_State.areas; ++i) {
        const MissionArea& a = world_State.areas[i];
        // Bit 0 of the flags marks a boundary area; the others are passed over.
        if (!(areaField(a, 7) & 1)) continue;
        *anyBoundary = true;
        if (p && p->pos[0] >= areaField(a, 1) && p->pos[0] <= areaField(a, 2) && p->pos[1] >= areaField(a, 3) &&
            p->pos[1] <= areaField(a, 4))
            inside = true;
    }
    // A mission with no boundary area has no outside, so the answer is then false wherever the
    // player stands.
    return *anyBoundary && !inside;
}

// Marks the navigation waypoints bound to the event done (with the entries chained before them)
// and steps the current one past the done ones.
void completeBoundWaypoints(int32_t index) {
    // Called after an event's actions have run, with that event's index.
    const int32_t count = player_NavCount();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t bound = player_NavBoundEvent(i);
        // A bound value of 0 or less counts as "no event", so event 0 cannot complete a waypoint.
        if (bound <= 0 || bound != index) continue;
        player_NavSetDone(i);
        // Walks back from the bound entry while the entries are chained. If 3 is bound and 2 and 1
        // are chained but 0 is not, then 3, 2 and 1 are marked done.
        for (int32_t k = i - 1; k >= 0 && player_NavChained(k); --k) player_NavSetDone(k);
    }
    // The current waypoint moves only if it is itself done by now; completing one further along
    // leaves the player's choice alone.
    const int32_t start = player_NavCurrent();
    if (count <= 0 || !player_NavDone(start)) return;
    // At most one turn round the list: it stops at the first entry not yet done, or back at the
    // start when all are done. The guard ends the loop even if stepping does not come back to the
    // start.
    for (int32_t guard = 0; guard < count; ++guard) {
        player_NavNext();
        const int32_t now = player_NavCurrent();
        if (!player_NavDone(now) || now == start) break;
    }
}

// Carries out an event's actions in table order. It does no testing and leaves the event's own
// counters to event_Run.
void fireActions(int32_t index) {
    MissionEvent& e = event_State.events[size_t(index)];
    // Puts the player's signals back to the copy that event_TestConditions took before its latest
    // test, so the actions start from that copy.
    player_SetSignals(event_State.signalSnapshot);
    ++event_State.firedCount;
    for (int32_t i = 0; e.actions && i < e.actionCount; ++i) event_DoAction(&e.actions[i]);
    completeBoundWaypoints(index);
}

// Applies the condition's own negation, so the folding in event_TestConditions sees finished
// values.
bool conditionValue(EventCondition* c) {
    const bool v = event_TestCondition(c) != 0;
    return (c->flags & COND_NEGATE) ? !v : v;
}

}  // namespace

// The list is positional: its order must match the fields of EventHooks. Neighbouring hooks often
// share a signature, so a swapped pair could compile without complaint.
EventHooks event_DefaultHooks() {
    return EventHooks{hookMissionOver,    hookTally,         hookRemove,         hookElementTimer,   hookWaypointFlag,
                      hookIndicator,      hookHudStatus,     hookShowMessage,    hookEndMessage,     hookEndReason,
                      hookChangeTeam,     hookDropTasks,     hookVehicleOrder,   hookVehicleMessage, hookVehicleHold,
                      hookVehicleChannel, hookVehicleTarget, hookHasVehicle,     hookNone,           hookNone,
                      hookStartEvac,      hookNone,          hookSessionOptions, hookDialogOn};
}

namespace {

// The record back to its start values, built where it lies: it holds some 110 KB of tables, which
// an assignment from a new record would first build on the stack and then copy. The three tables
// keep their memory for the next load.
void rebuildEventState() {
    // The tables are moved out before the record is destroyed; otherwise their memory would be
    // freed with it.
    std::vector<MissionEvent> events = std::move(event_State.events);
    std::vector<EventCondition> conditions = std::move(event_State.conditions);
    std::vector<EventAction> actions = std::move(event_State.actions);
    std::destroy_at(&event_State);
    // Runs the constructor on the same storage, so references and pointers to event_State itself
    // stay good across a reset.
    std::construct_at(&event_State);
    // The moved vectors still hold the old entries. Clearing drops these but keeps the capacity
    // that the next load can use.
    events.clear();
    conditions.clear();
    actions.clear();
    event_State.events = std::move(events);
    event_State.conditions = std::move(conditions);
    event_State.actions = std::move(actions);
}

}  // namespace

// A full reset, including the parity, mission variables, call record and hooks that event_Clear
// would carry over.
void event_Reset() { rebuildEventState(); }

// Sets start values for exactly the four things event_Clear preserves. The parity starts at 1, so
// the first successful load after this flips it to 0.
void event_ResetCarried() {
    event_State.loadParity = 1;
    std::memset(event_State.missionVars, 0, sizeof event_State.missionVars);
    event_State.calls = EventCallRecord{};
    event_State.hooks = event_DefaultHooks();
}

// Empties the record between missions but carries four things across: load parity, mission
// variables, call record and hooks. They are copied out first because rebuildEventState destroys
// the whole record.
void event_Clear() {
    const int32_t parity = event_State.loadParity;
    int32_t vars[kMissionVars];
    std::memcpy(vars, event_State.missionVars, sizeof vars);
    const EventCallRecord calls = event_State.calls;
    const EventHooks hooks = event_State.hooks;
    rebuildEventState();
    event_State.loadParity = parity;
    std::memcpy(event_State.missionVars, vars, sizeof vars);
    event_State.calls = calls;
    event_State.hooks = hooks;
}

// Fills tables that the caller has already sized: each loop reads as many records as its vector
// has entries and checks no length. event_Load has compared the sizes with the file before it
// calls this.
void event_ReadTables(const uint8_t* events, const uint8_t* conditions, const uint8_t* actions) {
    // Each record is built on the stack and stored whole: a field stored through a reference into
    // the table is a null and alignment check each in the sanitizer build, and there a branch the
    // fuzzer traces.
    const uint8_t* r = events;
    for (MissionEvent& slot : event_State.events) {
        // The pointers and the bound mark are not in the file; they stay zero here until
        // bindEvents sets them at the end.
        MissionEvent ev{};
        ev.flags = get_u32le(r);
        ev.firstCondition = get_u32le(r + 4);
        ev.firstAction = get_u32le(r + 8);
        ev.rearmCountdown = get_i16le(r + 12);
        ev.rearmTime = get_i16le(r + 14);
        ev.delayCountdown = get_i16le(r + 16);
        ev.delay = get_i16le(r + 18);
        ev.fired = r[20];
        // Both counts are signed bytes, so a count above 127 turns negative and bindEvents
        // disables the event.
        ev.conditionCount = int8_t(r[21]);
        ev.actionCount = int8_t(r[22]);
        ev.reserved = r[23];
        slot = ev;
        r += kEventRecordSize;
    }
    r = conditions;
    for (EventCondition& slot : event_State.conditions) {
        EventCondition cd{};
        cd.flags = get_u32le(r);
        cd.kind = get_u32le(r + 4);
        cd.subKind = get_u32le(r + 8);
        cd.subject = get_i32le(r + 12);
        cd.object = get_i32le(r + 16);
        cd.waypoint = get_i32le(r + 20);
        std::memcpy(cd.reserved, r + 24, 8);
        slot = cd;
        r += kEventConditionSize;
    }
    r = actions;
    for (EventAction& slot : event_State.actions) {
        EventAction ac{};
        ac.reserved = get_u32le(r);
        ac.kind = get_u32le(r + 4);
        ac.subKind = get_u32le(r + 8);
        ac.target = get_i32le(r + 12);
        ac.value = get_i32le(r + 16);
        ac.second = get_i32le(r + 20);
        ac.third = get_i32le(r + 24);
        ac.fourth = get_i32le(r + 28);
        slot = ac;
        r += kEventActionSize;
    }
    // Comes last because the fit test needs the counts and indices of every record.
    bindEvents();
}

// Reads three counts and then the three tables back to back from *offset. Returns 1 and moves
// *offset past them; on failure it returns 0 and leaves *offset alone, but the previous mission's
// events are already gone.
int event_Load(const uint8_t* file, size_t size, size_t* offset) {
    event_Clear();
    // The order matters: once *offset is known to be at most size, the subtraction cannot wrap.
    if (!file || !offset || *offset > size || size - *offset < 12) return 0;
    const uint8_t* p = file + *offset;
    // Held in 64 bits so that the products below cannot overflow with any 32-bit count.
    const uint64_t e = get_u32le(p), c = get_u32le(p + 4), a = get_u32le(p + 8);
    const uint64_t length =
        12 + uint64_t(kEventRecordSize) * e + uint64_t(kEventConditionSize) * c + uint64_t(kEventActionSize) * a;
    // Checked before the tables are sized, so a count too large for the file causes no huge
    // allocation.
    if (length > size - *offset) return 0;
    event_State.events.resize(size_t(e));
    event_State.conditions.resize(size_t(c));
    event_State.actions.resize(size_t(a));
    const uint8_t* conditions = p + 12 + size_t(kEventRecordSize) * size_t(e);
    event_ReadTables(p + 12, conditions, conditions + size_t(kEventConditionSize) * size_t(c));
    // The events already point at these entries, and the changes are made in place, so the binding
    // stays valid.
    resolveAreas();
    event_State.phase = 0;
    event_State.squadOrdersLocked = 0;
    event_State.loadParity ^= 1;
    *offset += size_t(length);
    return 1;
}

// One step of the round: four calls visit each ordinary event once, which spreads the cost of
// testing. The boundary check belongs to phase 0 and so also runs once per round.
void event_Evaluate() {
    if (event_State.phase == 0) {
        bool anyBoundary = false;
        // Counts consecutive rounds spent outside, not calls. One round inside, or without a local
        // player, sets it back to 0.
        if (localperson_State.object && outsideBoundaries(&anyBoundary)) ++event_State.outsideCount;
        else event_State.outsideCount = 0;
    }
    const int32_t count = event_Count();
    // Rounded up generously so that four slices cover every event; the last may be short or empty.
    // With 10 events a slice is 4: 0 to 3, 4 to 7, 8 and 9, then none.
    const int32_t slice = (count + 7) / 4;
    const int32_t first = event_State.phase * slice;
    const int32_t end = std::min(first + slice, count);
    for (int32_t i = first; i < end; ++i)
        if (!(event_State.events[size_t(i)].flags & (EVENT_START | EVENT_END))) event_Run(i);
    event_State.phase = (event_State.phase + 1) & 3;
}

// One visit to an event. A pending delay is counted down first, an idle event is tested, and a
// rearm countdown runs last. Delay and rearm can run side by side, but the conditions are not
// tested while either is pending at the start of the visit.
void event_Run(int32_t index) {
    if (!eventInRange(index, event_Count())) return;
    MissionEvent& e = event_State.events[size_t(index)];
    if (!e.bound) return;
    if (e.delayCountdown != 0) {
        // Counts down by visits, so it can overshoot zero. If a visit stood for 4 frames, a delay
        // of 10 would go 6, 2, -2 and fire on the third visit.
        e.delayCountdown = int16_t(e.delayCountdown - kEventVisitFrames);
        if (e.delayCountdown <= 0) {
            e.delayCountdown = 0;
            fireActions(index);
        }
    } else if (e.rearmCountdown == 0) {
        // An event without EVENT_REPEAT keeps `fired` set and stops here on each later visit.
        if (e.fired || !event_TestConditions(&e)) return;
        // Set before the actions run, so a nested visit to the same event from one of them would
        // stop at the test above.
        e.fired = 1;
        if (e.delay != 0) e.delayCountdown = e.delay;
        else fireActions(index);
        if (e.flags & EVENT_REPEAT) {
            // The rearm time runs from the moment the conditions held, not from the end of the
            // delay. `fired` stays set until it is over; with no rearm time the event may trigger
            // again as soon as no delay is pending.
            if (e.rearmTime != 0) e.rearmCountdown = e.rearmTime;
            else e.fired = 0;
        }
        // Without this return the rearm countdown just set would lose its first step in the same
        // visit.
        return;
    }
    if (e.rearmCountdown != 0) {
        e.rearmCountdown = int16_t(e.rearmCountdown - kEventVisitFrames);
        if (e.rearmCountdown <= 0) {
            e.rearmCountdown = 0;
            e.fired = 0;
        }
    }
}

// Folds the conditions strictly from left to right, with no precedence: the flag on one condition
// says how the next is joined, and "and" is the default. A or B and C is therefore (A or B) and C.
// No conditions at all counts as true.
int32_t event_TestConditions(MissionEvent* event) {
    // Taken before any condition is tested, so it holds the signals as they were beforehand;
    // fireActions puts this copy back.
    event_State.signalSnapshot = player_GetSignals();
    if (!event || event->conditionCount <= 0) return 1;
    if (!event->conditions) return 0;
    const int32_t n = event->conditionCount;
    EventCondition* c = event->conditions;
    int32_t d = 0;
    for (int32_t i = 0; i < n; ++i)
        if (c[i].subKind == EVSUB_DEAD) ++d;
    // This header byte turns on the majority rule, which applies only from five "dead" conditions
    // up. That also keeps `d` from being zero in the division below.
    const uint8_t majorityByte = world_State.missionHeader.raw[251];
    const bool majority = majorityByte != 0 && d > 4;
    int32_t t = 0, td = 0;
    bool result = conditionValue(&c[0]);
    if (result) {
        ++t;
        if (c[0].subKind == EVSUB_DEAD) ++td;
    }
    // Every condition is tested even when the result is already settled, because the majority rule
    // needs the full counts of true ones.
    for (int32_t i = 1; i < n; ++i) {
        const bool v = conditionValue(&c[i]);
        if (v) {
            ++t;
            if (c[i].subKind == EVSUB_DEAD) ++td;
        }
        if (c[i - 1].flags & COND_OR_NEXT) result = result || v;
        else if (c[i - 1].flags & COND_XOR_NEXT) result = result != v;
        else result = result && v;
    }
    // Rescues a failed result when at least 72 percent of the "dead" conditions hold and all the
    // others do too. With six conditions, five of them "dead", four dead ones give 0.8 and pass if
    // the sixth holds; three give 0.6 and fail.
    if (majority && !result && double(td) / double(d) >= 0.72 && t - td >= n - d) return 1;
    return result ? 1 : 0;
}

// One visit per start event per call, through the same event_Run, so delays and the fired mark
// work as for ordinary events.
void event_RunStartEvents() {
    for (int32_t i = 0; i < event_Count(); ++i)
        if (event_State.events[size_t(i)].flags & EVENT_START) event_Run(i);
}

void event_RunEndEvents() {
    for (int32_t i = 0; i < event_Count(); ++i)
        if (event_State.events[size_t(i)].flags & EVENT_END) event_Run(i);
}

// Looks at the whole action table, whether or not an event that uses the action can still fire.
int32_t event_HasEvacAction() {
    for (const EventAction& a : event_State.actions)
        if (a.kind == EVACT_TRANSPORT && (a.subKind == EVTRANSPORT_PICKUP || a.subKind == EVTRANSPORT_DROPOFF))
            return 1;
    return 0;
}

// Either pointer may be null when the caller wants just the other value.
void event_GetWinLoseBits(uint32_t* win, uint32_t* lose) {
    if (win) *win = event_State.winBits;
    if (lose) *lose = event_State.loseBits;
}

void event_GetObjectiveBits(uint32_t* win, uint32_t* lose) {
    if (win) *win = event_State.winDirectiveBits;
    if (lose) *lose = event_State.loseDirectiveBits;
}

int32_t event_Count() { return int32_t(event_State.events.size()); }

int32_t event_HasFired(int32_t index) {
    if (!eventInRange(index, event_Count())) return 0;
    const MissionEvent& e = event_State.events[size_t(index)];
    // An event still waiting out its delay does not count yet. A repeating one counts only until
    // it is rearmed, so one without a rearm time reads 0 again at once.
    return e.fired && e.delayCountdown == 0 ? 1 : 0;
}

// An index out of range reads as 0, and event_SetVar drops a write to one.
int32_t event_GetVar(int32_t index) { return eventInRange(index, kMissionVars) ? event_State.missionVars[index] : 0; }

void event_SetVar(int32_t index, int32_t value) {
    if (eventInRange(index, kMissionVars)) event_State.missionVars[index] = value;
}

int32_t event_SpeedFromKmh(int32_t kmh) {
    // Whole-number steps, truncated at each division: 36 km/h gives 153600, then 655360, which is
    // 10 times 65536. The 64-bit sums hold any input, and the clamp saturates results that do not
    // fit 32 bits.
    const int64_t v = ((int64_t(kmh) * 256000 / 60) * 256) / 60;
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Folds the state that changes while events run into a running checksum. The order is part of the
// result, so moving, adding or dropping a field changes every digest. The condition and action
// tables, hooks and call record are left out.
uint32_t event_Digest(uint32_t crc) {
    const EventState& s = event_State;
    crc = world_DigestWord(crc, event_Count());
    for (const MissionEvent& e : s.events) {
        crc = world_DigestWord(crc, e.rearmCountdown);
        crc = world_DigestWord(crc, e.delayCountdown);
        crc = world_DigestWord(crc, e.fired);
    }
    const int32_t words[] = {int32_t(s.winBits),
                             int32_t(s.loseBits),
                             int32_t(s.winDirectiveBits),
                             int32_t(s.loseDirectiveBits),
                             s.loadParity,
                             s.outsideCount,
                             s.phase,
                             s.squadOrdersLocked};
    for (int32_t w : words) crc = world_DigestWord(crc, w);
    // Folds a whole table as raw memory, so its size and layout count towards the result too.
    const auto foldWords = [&crc](const void* data, size_t bytes) {
        crc = util_Crc32Continue(data, int32_t(bytes), crc);
    };
    foldWords(s.groupWaypoints, sizeof s.groupWaypoints);
    foldWords(s.ssnWaypoints, sizeof s.ssnWaypoints);
    foldWords(s.groupSawGroup, sizeof s.groupSawGroup);
    foldWords(s.groupTargetedGroup, sizeof s.groupTargetedGroup);
    foldWords(s.groupHitGroup, sizeof s.groupHitGroup);
    foldWords(s.ssnSawGroup, sizeof s.ssnSawGroup);
    foldWords(s.ssnTargetedGroup, sizeof s.ssnTargetedGroup);
    foldWords(s.ssnHitGroup, sizeof s.ssnHitGroup);
    foldWords(s.groupSawSsn, sizeof s.groupSawSsn);
    foldWords(s.groupTargetedSsn, sizeof s.groupTargetedSsn);
    foldWords(s.groupHitSsn, sizeof s.groupHitSsn);
    foldWords(s.ssnSawSsn, sizeof s.ssnSawSsn);
    foldWords(s.ssnTargetedSsn, sizeof s.ssnTargetedSsn);
    foldWords(s.ssnHitSsn, sizeof s.ssnHitSsn);
    for (int32_t v : s.missionVars) crc = world_DigestWord(crc, v);
    return crc;
}

// ---- recorders ----

void event_NoteGroupAtWaypoint(int32_t group, int32_t path, int32_t waypoint) {
    // Ids out of range are ignored, so a caller need not check them. Each path has a word with one
    // bit per waypoint, and a bit stays set after the group moves on.
    if (eventInRange(group, kEventGroups) && eventInRange(path, kEventPaths) && eventInRange(waypoint, kEventWaypoints))
        event_State.groupWaypoints[group][path] |= 1u << waypoint;
}
void event_NoteSsnAtWaypoint(int32_t character, int32_t path, int32_t waypoint) {
    if (eventInRange(character, kEventCharacters) && eventInRange(path, kEventPaths) &&
        eventInRange(waypoint, kEventWaypoints))
        event_State.ssnWaypoints[character][path] |= 1u << waypoint;
}

namespace {
// Group a did it to group b / character a to group b / group a to character b / character to
// character: the table row and bit each recorder sets.
void noteGG(uint64_t* table, int32_t a, int32_t b) {
    if (eventInRange(a, kEventGroups) && eventInRange(b, kEventGroups)) table[a] |= uint64_t(1) << b;
}
void noteSG(uint64_t* table, int32_t s, int32_t g) {
    if (eventInRange(s, kEventCharacters) && eventInRange(g, kEventGroups)) table[s] |= uint64_t(1) << g;
}
// The row is the character and the bit is the group, the reverse of the argument order, so that a
// row fits one 64-bit word. Group 3 on character 70 sets bit 3 of table[70]; event_HasNote reads
// it back the same way round.
void noteGS(uint64_t* table, int32_t g, int32_t s) {
    if (eventInRange(g, kEventGroups) && eventInRange(s, kEventCharacters)) table[s] |= uint64_t(1) << g;
}
// Characters outnumber the bits of one word, so each row here is a pair of words.
void noteSS(uint64_t (*table)[2], int32_t a, int32_t b) {
    if (eventInRange(a, kEventCharacters) && eventInRange(b, kEventCharacters)) setBit64(table[a], b);
}
}  // namespace

void event_NoteGroupSawGroup(int32_t a, int32_t b) { noteGG(event_State.groupSawGroup, a, b); }
void event_NoteGroupTargetedGroup(int32_t a, int32_t b) { noteGG(event_State.groupTargetedGroup, a, b); }
void event_NoteGroupHitGroup(int32_t a, int32_t b) { noteGG(event_State.groupHitGroup, a, b); }
void event_NoteSsnSawGroup(int32_t a, int32_t b) { noteSG(event_State.ssnSawGroup, a, b); }
void event_NoteSsnTargetedGroup(int32_t a, int32_t b) { noteSG(event_State.ssnTargetedGroup, a, b); }
void event_NoteSsnHitGroup(int32_t a, int32_t b) { noteSG(event_State.ssnHitGroup, a, b); }
void event_NoteGroupSawSsn(int32_t a, int32_t b) { noteGS(event_State.groupSawSsn, a, b); }
void event_NoteGroupTargetedSsn(int32_t a, int32_t b) { noteGS(event_State.groupTargetedSsn, a, b); }
void event_NoteGroupHitSsn(int32_t a, int32_t b) { noteGS(event_State.groupHitSsn, a, b); }
void event_NoteSsnSawSsn(int32_t a, int32_t b) { noteSS(event_State.ssnSawSsn, a, b); }
void event_NoteSsnTargetedSsn(int32_t a, int32_t b) { noteSS(event_State.ssnTargetedSsn, a, b); }
void event_NoteSsnHitSsn(int32_t a, int32_t b) { noteSS(event_State.ssnHitSsn, a, b); }

// Files one fact in every form a condition may ask for: group or character on either side, four
// tables in all. Each recorder checks its own ids, so a bad character id still leaves the group's
// note in place.
void event_RecordNote(int32_t fact, int32_t group, int32_t id, int32_t otherGroup, int32_t otherId) {
    switch (fact) {
    case NOTE_SAW:
        event_NoteGroupSawGroup(group, otherGroup);
        event_NoteSsnSawGroup(id, otherGroup);
        event_NoteGroupSawSsn(group, otherId);
        event_NoteSsnSawSsn(id, otherId);
        break;
    case NOTE_TARGETED:
        event_NoteGroupTargetedGroup(group, otherGroup);
        event_NoteSsnTargetedGroup(id, otherGroup);
        event_NoteGroupTargetedSsn(group, otherId);
        event_NoteSsnTargetedSsn(id, otherId);
        break;
    case NOTE_HIT:
        event_NoteGroupHitGroup(group, otherGroup);
        event_NoteSsnHitGroup(id, otherGroup);
        event_NoteGroupHitSsn(group, otherId);
        event_NoteSsnHitSsn(id, otherId);
        break;
    // Here the last two arguments are the path and the waypoint, not a group and a character.
    case NOTE_AT_WAYPOINT:
        event_NoteGroupAtWaypoint(group, otherGroup, otherId);
        event_NoteSsnAtWaypoint(id, otherGroup, otherId);
        break;
    default: break;
    }
}

// ---- readers for the world's tests and tools ----

int32_t event_GroupHitGroup(int32_t a, int32_t b) {
    return eventInRange(a, kEventGroups) && eventInRange(b, kEventGroups)
               ? int32_t((event_State.groupHitGroup[a] >> b) & 1)
               : 0;
}
int32_t event_IdHitId(int32_t a, int32_t b) {
    return eventInRange(a, kEventCharacters) && eventInRange(b, kEventCharacters)
               ? getBit64(event_State.ssnHitSsn[a], b)
               : 0;
}
// Hits have a clearing of their own: event_ClearNotes leaves these four tables alone.
void event_ClearHitNotes() {
    std::memset(event_State.groupHitGroup, 0, sizeof event_State.groupHitGroup);
    std::memset(event_State.ssnHitGroup, 0, sizeof event_State.ssnHitGroup);
    std::memset(event_State.groupHitSsn, 0, sizeof event_State.groupHitSsn);
    std::memset(event_State.ssnHitSsn, 0, sizeof event_State.ssnHitSsn);
}

uint32_t event_GroupWaypointBits(int32_t group, int32_t path) {
    return eventInRange(group, kEventGroups) && eventInRange(path, kEventPaths)
               ? event_State.groupWaypoints[group][path]
               : 0;
}
uint32_t event_SsnWaypointBits(int32_t missionId, int32_t path) {
    return eventInRange(missionId, kEventCharacters) && eventInRange(path, kEventPaths)
               ? event_State.ssnWaypoints[missionId][path]
               : 0;
}
void event_ClearWaypointNotes() {
    std::memset(event_State.groupWaypoints, 0, sizeof event_State.groupWaypoints);
    std::memset(event_State.ssnWaypoints, 0, sizeof event_State.ssnWaypoints);
}

// Answers for sightings and targetings only; any other kind, hits included, reads as 0. Which
// bounds apply depends on the kind, so all four pairings are worked out first and each case picks
// its own.
int32_t event_HasNote(int32_t kind, int32_t a, int32_t b) {
    const EventState& s = event_State;
    const bool gg = eventInRange(a, kEventGroups) && eventInRange(b, kEventGroups);
    const bool sg = eventInRange(a, kEventCharacters) && eventInRange(b, kEventGroups);
    const bool gs = eventInRange(a, kEventGroups) && eventInRange(b, kEventCharacters);
    const bool ss = eventInRange(a, kEventCharacters) && eventInRange(b, kEventCharacters);
    switch (kind) {
    case NOTE_GROUP_SAW_GROUP: return gg ? int32_t((s.groupSawGroup[a] >> b) & 1) : 0;
    case NOTE_SSN_SAW_GROUP: return sg ? int32_t((s.ssnSawGroup[a] >> b) & 1) : 0;
    case NOTE_GROUP_SAW_SSN: return gs ? int32_t((s.groupSawSsn[b] >> a) & 1) : 0;
    case NOTE_SSN_SAW_SSN: return ss ? getBit64(s.ssnSawSsn[a], b) : 0;
    case NOTE_GROUP_TARGETED_GROUP: return gg ? int32_t((s.groupTargetedGroup[a] >> b) & 1) : 0;
    case NOTE_SSN_TARGETED_GROUP: return sg ? int32_t((s.ssnTargetedGroup[a] >> b) & 1) : 0;
    case NOTE_GROUP_TARGETED_SSN: return gs ? int32_t((s.groupTargetedSsn[b] >> a) & 1) : 0;
    case NOTE_SSN_TARGETED_SSN: return ss ? getBit64(s.ssnTargetedSsn[a], b) : 0;
    default: return 0;
    }
}

// Forgets sightings and targetings alone; hits and waypoints keep their bits.
void event_ClearNotes() {
    EventState& s = event_State;
    std::memset(s.groupSawGroup, 0, sizeof s.groupSawGroup);
    std::memset(s.groupTargetedGroup, 0, sizeof s.groupTargetedGroup);
    std::memset(s.ssnSawGroup, 0, sizeof s.ssnSawGroup);
    std::memset(s.ssnTargetedGroup, 0, sizeof s.ssnTargetedGroup);
    std::memset(s.groupSawSsn, 0, sizeof s.groupSawSsn);
    std::memset(s.groupTargetedSsn, 0, sizeof s.groupTargetedSsn);
    std::memset(s.ssnSawSsn, 0, sizeof s.ssnSawSsn);
    std::memset(s.ssnTargetedSsn, 0, sizeof s.ssnTargetedSsn);
}

void event_MarkerEffectEnded(ParticleSystem* effect, void* value) {
    auto* marker = static_cast<DCB*>(value);
    // The pointer is dropped only if the marker still holds this very effect; one that has since
    // been given another keeps it.
    if (marker && marker->effect == effect) marker->effect = nullptr;
}
