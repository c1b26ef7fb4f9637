// The meaning of each condition kind and action kind of the mission events, and the order
// sub-kinds the order actions apply to one object. Every number that names a table entry (a
// variable, group, character, event, path, indicator, win or lose condition) is checked against
// its table first: outside it a condition is false and an action does nothing.
#include <cctype>
#include <cmath>
#include <cstring>

#include "ai/person.h"
#include "character/console.h"
#include "character/organic.h"
#include "character/player.h"
#include "character/player_signals.h"
#include "engine/text.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "gfx/model_cache.h"
#include "mission/dlg.h"
#include "mission/event.h"
#include "mission/kill.h"
#include "mission/mission.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "platform/bytes.h"
#include "weapons/ammodef.h"
#include "weapons/emplaced.h"
#include "weapons/ord_charge.h"
#include "weapons/round.h"
#include "weapons/round_hit.h"
#include "world/class_fns.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/organic_event.h"
#include "world/tick.h"
#include "world/volume.h"
#include "world/world_state.h"

namespace {

// No signal has mask 0, so consumeSignal refuses it before looking at the player's signals.
constexpr uint32_t kRuleMissingSignal = 0;
// Stands in, as plus and minus, for the height limits of an area that has none, so RuleBox::inside
// can run the same six comparisons for every area. A z beyond this value in either direction would
// still count as outside.
constexpr int32_t kRuleNoZBound = 0x40000000;
constexpr uint32_t kRuleStaticMatrix = 0x80000;
constexpr uint32_t kRuleMarkerCopied = 0x20;
// 3720 is 60 x 62, and 62 is the factor the hold, wait and delay orders multiply by, so a cautious
// order lasts as long as a hold value of 60.
constexpr int32_t kRuleAlertTicks = 3720;

// Both arguments are 64 bits wide so that a caller can pass a sum such as subject + 15 without
// overflow. The limit n is itself out of range, and a negative v fails whatever n is.
bool ruleIn(int64_t v, int64_t n) { return v >= 0 && v < n; }
// A null pointer is not live, so a lookup that found nothing can be passed straight in and reads
// as dead.
bool ruleLive(const DCB* o) { return o && !(o->flags & DCB_DESTROYED); }
// Slots with definition index 0 are empty. Every walk over an array has to skip them, because
// their other fields mean nothing.
bool ruleUsed(const DCB* o) { return o && o->def_index != 0; }
// Returned by reference, so each call goes through the hooks installed at that moment.
EventHooks& hooks() { return event_State.hooks; }

// The object arrays in dcb_ObjectArrays' order, each read in place: the conditions ask for them
// once per object visited.
enum : int { RULE_PEOPLE, RULE_ITEMS, RULE_DECORATIONS, RULE_MARKERS };
// May be null. Loops are bounded by ruleCount, which is 0 for a null array, so they never index
// it.
DCB* ruleArray(int a) { return dcb_ObjectArray(a).array; }
int32_t ruleCount(int a) {
    const DcbSpan span = dcb_ObjectArray(a);
    return span.array ? span.count : 0;
}

// The first used object with the mission id in the arrays named, in that order.
DCB* findId(int32_t id, std::initializer_list<int> arrays) {
    // The members as the action found them: objects the action itself adds (a severed body copies
    // its person, group and all) are not visited, so one action cannot feed on its own results.
    for (int a : arrays)
        for (int32_t i = 0, count = ruleCount(a); i < count; ++i) {
            DCB* o = &ruleArray(a)[i];
            // The first match in the order of the listed arrays wins when several objects share an
            // id. Destroyed objects are returned too; callers that need a live one test it with
            // ruleLive.
            if (ruleUsed(o) && o->mission_id == id) return o;
        }
    return nullptr;
}

// Calls f with each used member of the group and the number of the array it came from, so the
// callback can treat people differently. Destroyed members are included, and the callback must
// skip them where that matters. The group number indexes no table here: one that does not exist
// simply matches nothing.
template <class F>
void forGroup(int32_t group, std::initializer_list<int> arrays, F f) {
    // The members as the action found them: objects the action itself adds (a severed body copies
    // its person, group and all) are not visited, so one action cannot feed on its own results.
    for (int a : arrays)
        for (int32_t i = 0, count = ruleCount(a); i < count; ++i) {
            DCB* o = &ruleArray(a)[i];
            if (ruleUsed(o) && o->group == group) f(o, a);
        }
}

// ---- conditions ----

int32_t areaWord(int32_t area, int i) { return get_i32le(world_State.areas[area].raw + 4 * i); }

// An area's bounds, read once for all the objects tested against it; no z bounds unless its flags
// ask for them.
struct RuleBox {
    // Both ends are inclusive, so an object exactly on the edge is inside. A box with lo above hi
    // on one axis contains nothing.
    int32_t lo[3], hi[3];
    bool inside(const DCB* o) const {
        return o->pos[0] >= lo[0] && o->pos[0] <= hi[0] && o->pos[1] >= lo[1] && o->pos[1] <= hi[1] &&
               o->pos[2] >= lo[2] && o->pos[2] <= hi[2];
    }
};

// False (nothing is inside) when the area does not exist.
bool areaBox(int32_t area, RuleBox* out) {
    // On failure *out is left unset, so the caller must not use the box unless the result is true.
    if (!ruleIn(area, world_State.areaCount) || !world_State.areas) return false;
    // Word 7 of the raw record (bytes 28-31) holds the flags, and its bit 2 turns the height
    // limits on. Words 1 to 6 are the lower and upper limits in pairs for x, y and z.
    const bool zFlag = (areaWord(area, 7) & 2) != 0;
    RuleBox box;
    box.lo[0] = areaWord(area, 1);
    box.hi[0] = areaWord(area, 2);
    box.lo[1] = areaWord(area, 3);
    box.hi[1] = areaWord(area, 4);
    box.lo[2] = zFlag ? areaWord(area, 5) : -kRuleNoZBound;
    box.hi[2] = zFlag ? areaWord(area, 6) : kRuleNoZBound;
    *out = box;
    return true;
}

// Tests people first, then items, and stops at the first one inside. The key is a group number or
// a mission id, as byGroup says. Destroyed objects count as long as their slot is used.
bool anyInArea(int32_t area, bool byGroup, int32_t key) {
    RuleBox box;
    if (!areaBox(area, &box)) return false;
    for (int a : {RULE_PEOPLE, RULE_ITEMS}) {
        const DCB* objects = ruleArray(a);
        for (int32_t i = 0, count = ruleCount(a); i < count; ++i) {
            const DCB* o = &objects[i];
            if (!ruleUsed(o) || (byGroup ? o->group != key : o->mission_id != key)) continue;
            if (box.inside(o)) return true;
        }
    }
    return false;
}

// Looks only at the object ridden directly, not at anything that object rides in turn.
bool ridesGroup(const DCB* person, int32_t group) { return person->riding && person->riding->group == group; }

// A bit number taken from the mission file may be anything. Outside 0-63 the answer is 0, and the
// shift, which would be undefined there, is not made.
int32_t bitOf64(uint64_t word, int32_t bit) { return ruleIn(bit, 64) ? int32_t((word >> bit) & 1) : 0; }
// The 128 character bits are split over two words: bit 70 is bit 6 of row[1].
int32_t bitOf128(const uint64_t* row, int32_t bit) {
    return ruleIn(bit, kEventCharacters) ? int32_t((row[bit >> 6] >> (bit & 63)) & 1) : 0;
}

// The subject indexes both the recorder tables and world_State.groups, so it is checked once,
// before either is touched. The object field is checked case by case, since its meaning changes
// with the sub-kind.
int32_t groupCondition(const EventCondition& c) {
    const int32_t a = c.subject, b = c.object;
    if (!ruleIn(a, kEventGroups)) return 0;
    const EventState& s = event_State;
    const GroupState& g = world_State.groups[a];
    switch (c.subKind) {
    case EVSUB_SAW_GROUP: return bitOf64(s.groupSawGroup[a], b);
    case EVSUB_TARGETED_GROUP: return bitOf64(s.groupTargetedGroup[a], b);
    case EVSUB_ALERTED: return g.status == 2;
    case EVSUB_DEAD: return g.alive <= 0;
    case EVSUB_ALIVE: return g.alive > 0;
    // With 8 members in total and 5 alive the losses are 3, so the condition holds for an object
    // of 3 or less.
    case EVSUB_LOSSES: return g.total - g.alive >= b;
    case EVSUB_REACHED_WAYPOINT:
        // The waypoint must be checked before the shift because a path's waypoints are the bits of
        // one 32-bit word: waypoint 5 of path 3 is bit 5 of groupWaypoints[a][3].
        return ruleIn(b, kEventPaths) && ruleIn(c.waypoint, kEventWaypoints) &&
               ((s.groupWaypoints[a][b] >> c.waypoint) & 1);
    // A group with no members at all has 0 alive of 0 and therefore counts as unhurt, while
    // EVSUB_DEAD holds for it as well.
    case EVSUB_UNHURT: return g.alive == g.total;
    case EVSUB_IN_AREA: return anyInArea(b, true, a);
    case EVSUB_RIDES_GROUP: {
        bool found = false;
        // forGroup cannot be stopped early, so the result is accumulated, and the test is skipped
        // once a rider has been found.
        forGroup(a, {RULE_PEOPLE}, [&](DCB* o, int) { found = found || ridesGroup(o, b); });
        return found;
    }
    case EVSUB_STRENGTH: return g.alive >= b;
    case EVSUB_HIT_GROUP: return bitOf64(s.groupHitGroup[a], b);
    case EVSUB_CAUTIOUS: return g.status == 1;
    // The tables of what groups did to characters are turned round: the row is the character and
    // the bit is the group. Group 3 targeting character 70 is bit 3 of row 70, so it is b that
    // needs the row check here.
    case EVSUB_TARGETED_CHARACTER: return ruleIn(b, kEventCharacters) && bitOf64(s.groupTargetedSsn[b], a);
    case EVSUB_SAW_CHARACTER: return ruleIn(b, kEventCharacters) && bitOf64(s.groupSawSsn[b], a);
    case EVSUB_HIT_CHARACTER: return ruleIn(b, kEventCharacters) && bitOf64(s.groupHitSsn[b], a);
    default: return 0;
    }
}

// The recorder tests read tables indexed by id, while the others look the object up in the world
// arrays. Which arrays are searched differs by sub-kind: decorations can be alive or dead, but
// only people and items answer for alert state and hit points.
int32_t characterCondition(const EventCondition& c) {
    const int32_t id = c.subject, b = c.object;
    const EventState& s = event_State;
    // Only the recorder tables are limited to ids below 128. A larger id still works for the
    // conditions that search for the object.
    const bool recorded = ruleIn(id, kEventCharacters);
    switch (c.subKind) {
    case EVSUB_SAW_GROUP: return recorded && bitOf64(s.ssnSawGroup[id], b);
    case EVSUB_TARGETED_GROUP: return recorded && bitOf64(s.ssnTargetedGroup[id], b);
    case EVSUB_ALERTED:
    case EVSUB_CAUTIOUS: {
        const DCB* o = id ? findId(id, {RULE_PEOPLE, RULE_ITEMS}) : nullptr;
        // An item without a person extension has no alert state and answers false to both
        // sub-kinds.
        return o && o->person_ext && o->person_ext->alert == (c.subKind == EVSUB_ALERTED ? 2 : 1);
    }
    case EVSUB_DEAD: {
        const DCB* o = id ? findId(id, {RULE_PEOPLE, RULE_ITEMS, RULE_DECORATIONS}) : nullptr;
        // An id that is not in the arrays counts as dead just like a destroyed object, so the
        // condition also holds for a character that has been removed.
        return !ruleLive(o);
    }
    case EVSUB_ALIVE: return id && ruleLive(findId(id, {RULE_PEOPLE, RULE_ITEMS, RULE_DECORATIONS}));
    case EVSUB_LOSSES: {
        const DCB* o = id ? findId(id, {RULE_PEOPLE, RULE_ITEMS}) : nullptr;
        // With 100 hit points in the definition and 70 left the loss is 30, so the condition holds
        // for an object of 30 or less.
        return o && o->def && o->def->hp - o->hit_points >= b;
    }
    case EVSUB_REACHED_WAYPOINT:
        return recorded && ruleIn(b, kEventPaths) && ruleIn(c.waypoint, kEventWaypoints) &&
               ((s.ssnWaypoints[id][b] >> c.waypoint) & 1);
    case EVSUB_UNHURT: {
        const DCB* o = id ? findId(id, {RULE_PEOPLE, RULE_ITEMS}) : nullptr;
        // Hit points above the definition's value still count as unhurt.
        return o && o->def && o->hit_points >= o->def->hp;
    }
    // Every object carrying the id is tested, not only the first one findId would return.
    case EVSUB_IN_AREA: return id && anyInArea(b, false, id);
    case EVSUB_RIDES_GROUP: {
        const DCB* o = id ? findId(id, {RULE_PEOPLE}) : nullptr;
        return o && ridesGroup(o, b);
    }
    case EVSUB_STRENGTH: {
        const DCB* o = id ? findId(id, {RULE_PEOPLE, RULE_ITEMS}) : nullptr;
        return o && o->hit_points >= b;
    }
    case EVSUB_HIT_GROUP: return recorded && bitOf64(s.ssnHitGroup[id], b);
    // Unlike the group tables, the row is the character that acted and the bit is the character it
    // was done to.
    case EVSUB_TARGETED_CHARACTER: return recorded && bitOf128(s.ssnTargetedSsn[id], b);
    case EVSUB_SAW_CHARACTER: return recorded && bitOf128(s.ssnSawSsn[id], b);
    case EVSUB_HIT_CHARACTER: return recorded && bitOf128(s.ssnHitSsn[id], b);
    default: return 0;
    }
}

// A command signal condition: true when the bit is set; it leaves the snapshot, so the signal is
// gone once the event fires.
int32_t consumeSignal(uint32_t bit) {
    // The test reads the player's current signals, while the bit is cleared in the event snapshot
    // only. The player's own signal word is not changed here.
    if (bit == kRuleMissingSignal || !(player_GetSignals() & bit)) return 0;
    event_State.signalSnapshot &= ~bit;
    return 1;
}

bool satchelInArea(int32_t area) {
    const int32_t satchel = ammodef_FindByName("satchel");
    RuleBox box;
    // When the ammo table has no "satchel" entry the condition is false, and the area is not read.
    if (satchel < 0 || !areaBox(area, &box)) return false;
    for (int32_t i = 0; i < ruleCount(RULE_ITEMS); ++i) {
        const DCB* o = &ruleArray(RULE_ITEMS)[i];
        // Satchels are recognised by their event callback. Only objects that pass this are asked
        // for their charge's ammo number below.
        if (!ruleUsed(o) || !ruleLive(o) || o->event != ord_SatchelEvent) continue;
        if (ord_ChargeAmmo(o) == satchel && box.inside(o)) return true;
    }
    return false;
}

// The 1-based number of the model's last point named "attach", 0 when none.
int32_t lastAttachPoint(const ModelNode* model) {
    int32_t found = 0;
    // Point numbers start at 1 and the walk ends at the first missing one. The limit of 255 also
    // keeps the result within the uint8_t attach_point that receives it.
    for (int32_t n = 1; model && n < 256; ++n) {
        const ModelPoint* p = model_GetPoint(model, n);
        if (!p) break;
        const char* name = p->name;
        const char* want = "attach";
        size_t k = 0;
        while (k < sizeof p->name && name[k] && want[k] && std::tolower(uint8_t(name[k])) == want[k]) ++k;
        // All six letters matched and the name must end there, either with a terminator or because
        // the field is full: "ATTACH" is accepted, "attach2" is not. The loop goes on after a
        // match, which is what makes the last one win.
        if (k == 6 && (k == sizeof p->name || name[k] == 0)) found = n;
    }
    return found;
}

// Dialog 7 becomes "dlg007". The caller's 16 bytes hold even the longest 32-bit number: 3 letters,
// 11 characters and the terminator make 15.
void dialogName(char* out, size_t capacity, int32_t number) { str_Format(out, capacity, "dlg%03i", number); }

int32_t playerCondition(const EventCondition& c) {
    static constexpr uint32_t kSignals[] = {0x4000000, 0x8000000, 0x10000000, 0x400, 0x800, 0x1000, 0x2000};
    const DCB* p = localperson_State.object;
    switch (c.subKind) {
    case EVPLAYER_OPTION_200: return p && p->person_ext && (p->person_ext->flags & 0x200);
    case EVPLAYER_SIGNAL_FIRST:
    case EVPLAYER_SIGNAL_FIRST + 1:
    case EVPLAYER_SIGNAL_FIRST + 2:
    case EVPLAYER_SIGNAL_FIRST + 3:
    case EVPLAYER_SIGNAL_FIRST + 4:
    case EVPLAYER_SIGNAL_FIRST + 5:
    // Sub-kinds 19 to 25 index the table from 0, so sub-kind 22 takes entry 3, signal 0x400.
    case EVPLAYER_SIGNAL_LAST: return consumeSignal(kSignals[c.subKind - EVPLAYER_SIGNAL_FIRST]);
    case EVPLAYER_HUD_CLEAR: return (hooks().hudStatusFlag() & 1) == 0;
    case EVPLAYER_HUD_SET: return (hooks().hudStatusFlag() & 1) != 0;
    case EVPLAYER_SIGNAL_20000000: return consumeSignal(0x20000000);
    case EVPLAYER_SIGNAL_4000: return consumeSignal(0x4000);
    case EVPLAYER_SIGNAL_8000: return consumeSignal(0x8000);
    case EVPLAYER_FARP_MENU: return hooks().farpMenuOpen() != 0;
    case EVPLAYER_SIGNAL_BIT: return ruleIn(c.subject, 32) ? consumeSignal(1u << c.subject) : 0;
    // The sum is checked in 64 bits because a subject near the 32-bit limit would overflow.
    // Subjects from -15 to 16 pass; subject 2 tests bit 17.
    case EVPLAYER_SIGNAL_BIT_15: return ruleIn(int64_t(c.subject) + 15, 32) ? consumeSignal(1u << (c.subject + 15)) : 0;
    case EVPLAYER_DIALOG_QUIET:
    case EVPLAYER_DIALOG_DONE: {
        char name[16];
        dialogName(name, sizeof name, c.subject);
        // A dialog that was never started is quiet but not done, so the two sub-kinds are not
        // interchangeable.
        return c.subKind == EVPLAYER_DIALOG_QUIET ? !dlg_IsPlaying(name) : dlg_IsDone(name) != 0;
    }
    case EVPLAYER_OUTSIDE: return event_State.outsideCount >= c.subject;
    case EVPLAYER_SATCHEL_IN_AREA: return satchelInArea(c.subject);
    default: return 0;
    }
}

int32_t variableCondition(const EventCondition& c) {
    if (!ruleIn(c.subject, kMissionVars)) return 0;
    const int32_t v = event_State.missionVars[c.subject], n = c.object;
    switch (c.subKind) {
    case EVVAR_EQUAL: return v == n;
    case EVVAR_LESS: return v < n;
    case EVVAR_GREATER: return v > n;
    case EVVAR_LESS_EQUAL: return v <= n;
    case EVVAR_GREATER_EQUAL: return v >= n;
    default: return 0;
    }
}

// ---- actions ----

void pathOrder(DCB* o, bool person, int32_t path, int32_t waypoint) {
    PersonExt* x = o->person_ext;
    // The order fields live in the person extension, so an object without one cannot take a path
    // order, not even one with a vehicle AI.
    if (!x) return;
    if (person) {
        hooks().dropTasks(o);
        // A person manning an emplaced weapon is taken off it so that the path can be followed.
        // Persons with bit 0 of the object flags set stay at the gun.
        if (o->riding && ord_GetEmplacedWeapon(o->riding) && !(o->flags & 1)) {
            ord_ReleaseEmplaced(o, o->riding);
            o->seat_link = nullptr;
        }
        o->goal_ref = 0;
    }
    // Waypoint -1 means the marker of the path nearest to the object. It is worked out here, once,
    // from where the object stands when the order is given, so members of one group may start at
    // different waypoints.
    const int32_t at = waypoint == -1 ? dcb_FindNearestMarker(o, path) : waypoint;
    x->order_switch = 1;
    x->order_value1 = path;
    x->order_value2 = at;
    o->flags &= ~(0x4000u | 0x8000000u);
    // The vehicle AI gets the path with the waypoint already resolved, the same pair stored in the
    // order fields above.
    if (o->vehicle_ai) hooks().setVehicleOrder(o, 1, path, at);
}

// Hit points and attacker are cleared before the callback runs, so the object's event code sees a
// death with nobody to credit. An object without a callback only ends up with 0 hit points.
void killObject(DCB* o, int32_t event) {
    o->hit_points = 0;
    o->last_attacker = nullptr;
    // The mission's kill is no round's hit: the record of the last round's hit does not apply to it.
    if (HitRecord* hit = round_GetHitInfo()) hit->round = nullptr;
    if (o->event) o->event(o, event, 0);
}

void alertAfterOrder(DCB* o, int32_t subKind, bool withTimer) {
    PersonExt* x = o->person_ext;
    if (!x) return;
    if (subKind == EVORDER_ALERT) x->alert = 2;
    if (subKind == EVORDER_CALM) x->alert = 0;
    if (subKind == EVORDER_CAUTIOUS) {
        x->alert = 1;
        if (withTimer) x->alert_timer = kRuleAlertTicks;
    }
}

// A named marker keeps its number in the orders field. When several share the number the first in
// the array is used, so a teleport has one destination.
DCB* targetMarker(int32_t number) {
    for (int32_t i = 0; i < ruleCount(RULE_MARKERS); ++i) {
        DCB* m = &ruleArray(RULE_MARKERS)[i];
        if (ruleUsed(m) && m->def && m->def->id == MISSION_NAMED_MARKER && m->orders == number) return m;
    }
    return nullptr;
}

// Takes over the marker's position and all three angles. With alsoPrevious the previous position
// is set too, so that the two positions agree after the jump.
void moveToMarker(DCB* o, const DCB* marker, bool alsoPrevious) {
    for (int i = 0; i < 3; ++i) o->pos[i] = marker->pos[i];
    o->yaw = marker->yaw;
    o->pitch = marker->pitch;
    o->roll = marker->roll;
    if (alsoPrevious)
        for (int i = 0; i < 3; ++i) o->prev_pos[i] = marker->pos[i];
    o->flags &= ~kRuleStaticMatrix;
    // The flag is only ever added: an object that already had it keeps it when moved to a marker
    // without it.
    if (marker->flags & kRuleMarkerCopied) o->flags |= kRuleMarkerCopied;
    // Must follow the position change, since the indoor state belongs to the new place.
    world_UpdateIndoorState(o);
}

// The win or lose message of condition n: its text number is header byte base + n.
const char* conditionText(const char* section, const char* format, int32_t base, int32_t n) {
    char key[40];
    // For a win message with base 187 and n = 2 the text number is header byte 189; if that byte
    // is 5 the key is STRWINMSG005.
    str_Format(key, sizeof key, format, int(world_State.missionHeader.raw[base + n]));
    return text_GetMission(section, key);
}

bool endMessageBit(int32_t headerByte, int32_t n) {
    // Conditions 1 to 8 map to bits 0 to 7, so condition 3 tests bit 2. Condition 0 and those
    // above 8 have no bit and never set the end message.
    return n >= 1 && n <= 8 && (world_State.missionHeader.raw[headerByte] >> (n - 1)) & 1;
}

void winCondition(int32_t n) {
    // A win condition counts once. Without the early return a repeating event would add its points
    // and show its message on every firing.
    if (!ruleIn(n, 32) || (event_State.winBits >> n) & 1) return;
    event_State.winBits |= 1u << n;
    // The points are added before the game-over test, so a condition met after the end still
    // scores but shows nothing. A header byte of 5 gives 500 points.
    hooks().tallyScriptPoints(world_State.missionHeader.raw[555 + n] * 100);
    if (mission_gameover) return;
    const char* text = conditionText("WinConditions", "STRWINMSG%03i", 187, n);
    hooks().showMessage(text, 1);
    if (endMessageBit(262, n)) hooks().setEndMessage(text, 1);
}

// Unlike winCondition this does not stop when the bit is already set: each firing before the game
// is over shows the message and sets the end reason again.
void loseCondition(int32_t n) {
    if (!ruleIn(n, 32)) return;
    event_State.loseBits |= 1u << n;
    if (mission_gameover) return;
    const char* text = conditionText("LoseConditions", "STRLOSEMSG%03i", 195, n);
    hooks().showMessage(text, 0);
    hooks().setEndReason(text);
    if (endMessageBit(263, n)) hooks().setEndMessage(text, 0);
}

void directive(bool win, int32_t n, int32_t value) {
    if (!ruleIn(n, 32)) return;
    uint32_t& bits = win ? event_State.winDirectiveBits : event_State.loseDirectiveBits;
    // Value 0 withdraws the directive silently; any other value sets it and announces it.
    if (!value) {
        bits &= ~(1u << n);
        return;
    }
    bits |= 1u << n;
    const char* text = win ? conditionText("WinConditions", "STRWINDIRECTIVE%03i", 187, n)
                           : conditionText("LoseConditions", "STRLOSEDIRECTIVE%03i", 195, n);
    // A text shorter than two characters counts as absent, and the general "new objective" text is
    // shown instead.
    if (std::strlen(text) < 2) text = text_GetMission("Misc", "STRMISC_NEWOBJECTIVE");
    console_AddMessage(text, 0xFFFFFFFFu, 930);
    // Only win directives make a sound, and only when there is a local player to play it at and a
    // sound set has been bound.
    if (win && localperson_State.object && event_State.newObjectiveSound)
        wsnd_PlayAt(event_State.newObjectiveSound, localperson_State.object->pos);
}

void startTargetEffects(int32_t number) {
    for (int32_t i = 0; i < ruleCount(RULE_MARKERS); ++i) {
        DCB* m = &ruleArray(RULE_MARKERS)[i];
        // Every named marker with the number starts its effect, where targetMarker would stop at
        // the first.
        if (!ruleUsed(m) || !m->def || m->def->id != MISSION_NAMED_MARKER || m->orders != number) continue;
        if (!m->def->particlefx[0]) continue;
        EffectSpawn spawn{};
        spawn.name = m->def->particlefx;
        spawn.owner = m;
        for (int k = 0; k < 3; ++k) spawn.pos[k] = m->pos[k];
        // 0x10000 is 1.0 in 16.16, so the effect points straight along the z axis.
        spawn.dir[2] = 0x10000;
        // The marker is handed back when the effect is released, so that its effect field can be
        // cleared. If the action has meanwhile started a newer effect on the marker, the ending of
        // the older one leaves the field alone.
        spawn.release_callback = event_MarkerEffectEnded;
        spawn.release_value = m;
        m->effect = pfx_Spawn(&spawn, nullptr);
    }
}

void teleportGroup(int32_t group, int32_t number) {
    const DCB* marker = targetMarker(number);
    if (!marker) return;
    // All live members are put on the same spot. Their previous positions are left as they were,
    // unlike in teleportCharacter.
    forGroup(group, {RULE_PEOPLE, RULE_ITEMS, RULE_DECORATIONS}, [&](DCB* o, int a) {
        if (!ruleLive(o)) return;
        moveToMarker(o, marker, false);
        if (a == RULE_PEOPLE) organic_ResetState(o, 0);
    });
    // Done once after the last member has moved, rather than once per object.
    world_RebuildNeighbourLists();
}

void teleportCharacter(int32_t id, int32_t number) {
    const DCB* marker = targetMarker(number);
    if (!marker) return;
    DCB* person = nullptr;
    for (int32_t i = 0; i < ruleCount(RULE_PEOPLE) && !person; ++i) {
        DCB* o = &ruleArray(RULE_PEOPLE)[i];
        // Destroyed persons are passed over, so a body with the same id does not hide a live one
        // further on.
        if (ruleUsed(o) && ruleLive(o) && o->mission_id == id) person = o;
    }
    if (person) {
        moveToMarker(person, marker, true);
        world_RebuildNeighbourLists();
        organic_ResetState(person, 0);
        return;
    }
    // Reached only when no live person has the id. The first live item is moved, or failing that
    // the first live decoration, and the search ends there.
    for (int a : {RULE_ITEMS, RULE_DECORATIONS})
        for (int32_t i = 0; i < ruleCount(a); ++i) {
            DCB* o = &ruleArray(a)[i];
            if (!ruleUsed(o) || !ruleLive(o) || o->mission_id != id) continue;
            moveToMarker(o, marker, true);
            world_RebuildNeighbourLists();
            return;
        }
}

void targetWord(DCB* o, uint32_t kind, int32_t value) {
    // The target fields are 16 bits wide: -1 is stored as 65535 and 65537 as 1.
    const uint16_t v = uint16_t(value);
    switch (kind) {
    case EVACT_CHARACTER_PREFER_ID:
    case EVACT_GROUP_PREFER_ID: o->prefer_target_id = v; break;
    case EVACT_CHARACTER_ONLY_ID:
    case EVACT_GROUP_ONLY_ID: o->only_target_id = v; break;
    case EVACT_CHARACTER_PREFER_GROUP:
    case EVACT_GROUP_PREFER_GROUP: o->prefer_target_group = v; break;
    // Reached only for the two "only group" kinds, as event_DoAction passes no others.
    default: o->only_target_group = v; break;
    }
}

void groupOrder(const EventAction& a) {
    if (a.subKind == 0) return;
    forGroup(a.target, {RULE_DECORATIONS, RULE_PEOPLE, RULE_ITEMS},
             [&](DCB* o, int) { event_ApplyOrder(o, int32_t(a.subKind), a.value, a.second, a.third); });
    // The members have had their order by now. The check protects only the group status calls that
    // follow.
    if (!ruleIn(a.target, kEventGroups)) return;
    // Keeps the group's status in line with the alert state just given to its members, so that the
    // group conditions for alerted and cautious see the order.
    if (a.subKind == EVORDER_ALERT) world_SetGroupStatus(a.target, 2);
    if (a.subKind == EVORDER_CALM) world_SetGroupStatus(a.target, 0);
    if (a.subKind == EVORDER_CAUTIOUS) world_SetGroupStatus(a.target, 1);
}

// Here the action's number fields are a rectangle: target to second is the x range, third to
// fourth the y range, both inclusive, with height ignored. That leaves only value for the order
// itself, so second and third go on as 0.
void areaOrder(const EventAction& a, uint8_t team) {
    if (a.subKind == 0) return;
    for (int32_t i = 0; i < ruleCount(RULE_PEOPLE); ++i) {
        DCB* o = &ruleArray(RULE_PEOPLE)[i];
        if (!ruleUsed(o) || o->side != team) continue;
        if (o->pos[0] < a.target || o->pos[0] > a.second || o->pos[1] < a.third || o->pos[1] > a.fourth) continue;
        event_ApplyOrder(o, int32_t(a.subKind), a.value, 0, 0);
    }
}

void regroup(int32_t group, int32_t newGroup) {
    forGroup(group, {RULE_DECORATIONS, RULE_ITEMS, RULE_PEOPLE}, [&](DCB* o, int a) {
        if (a == RULE_PEOPLE) {
            // Dead persons keep their old group, while items and decorations are moved whatever
            // their state.
            if (o->flags & DCB_DESTROYED) return;
            // The hook takes both group numbers and is called before the group field is
            // overwritten below.
            hooks().changeTeam(o, group, newGroup);
        }
        o->group = int16_t(newGroup);
    });
    // The alive and total counts read by the group conditions are stale until this recount, so it
    // has to follow the last move.
    world_CountGroupMembers();
}

void variableAction(const EventAction& a) {
    if (!ruleIn(a.target, kMissionVars)) return;
    int32_t& v = event_State.missionVars[a.target];
    switch (a.subKind) {
    case EVSET_ASSIGN: v = a.value; break;
    // Added as unsigned so that overflow wraps instead of being undefined: 2147483647 plus 1 gives
    // -2147483648.
    case EVSET_ADD: v = int32_t(uint32_t(v) + uint32_t(a.value)); break;
    case EVSET_SUBTRACT: v = int32_t(uint32_t(v) - uint32_t(a.value)); break;
    case EVSET_INCREMENT: v = int32_t(uint32_t(v) + 1u); break;
    case EVSET_DECREMENT: v = int32_t(uint32_t(v) - 1u); break;
    default: break;
    }
}

void openDoors(int32_t group, int32_t event) {
    forGroup(group, {RULE_DECORATIONS, RULE_ITEMS}, [&](DCB* o, int) {
        // Members of the group that are not doors are left alone, since the event numbers 7 and 8
        // are meant for the door callback.
        if (o->event == class_door_event) o->event(o, event, 0);
    });
}

void characterAction(const EventAction& a) {
    switch (a.kind) {
    case EVACT_CHARACTER_PATH: {
        if (DCB* p = findId(a.target, {RULE_PEOPLE})) {
            pathOrder(p, true, a.value, a.second);
        } else {
            for (int32_t i = 0; i < ruleCount(RULE_ITEMS); ++i) {
                DCB* o = &ruleArray(RULE_ITEMS)[i];
                // Items without a person extension cannot hold the order, so the search continues
                // past them to the next one with the id.
                if (ruleUsed(o) && o->mission_id == a.target && o->person_ext) {
                    pathOrder(o, false, a.value, a.second);
                    break;
                }
            }
        }
        break;
    }
    case EVACT_KILL_CHARACTER: mission_KillBySerial(a.target); break;
    case EVACT_CHARACTER_ORDER:
        if (DCB* o = findId(a.target, {RULE_PEOPLE, RULE_ITEMS, RULE_DECORATIONS})) {
            if (a.subKind == 0) break;
            event_ApplyOrder(o, int32_t(a.subKind), a.value, a.second, a.third);
            if (!(o->flags & 1)) alertAfterOrder(o, int32_t(a.subKind), true);
        }
        break;
    case EVACT_REMOVE_CHARACTER:
        // Only the host removes objects; on any other machine the action does nothing.
        if (server_IsHost())
            if (DCB* o = findId(a.target, {RULE_PEOPLE, RULE_ITEMS, RULE_DECORATIONS, RULE_MARKERS}))
                hooks().removeObject(o);
        break;
    case EVACT_CHARACTER_SPEED:
        // The speed of an item or decoration is kept in the ammo_kind field, in 16.16 units a
        // second.
        if (DCB* o = findId(a.target, {RULE_ITEMS, RULE_DECORATIONS})) o->ammo_kind = event_SpeedFromKmh(a.value);
        break;
    case EVACT_CHARACTER_TEAM:
        if (DCB* o = findId(a.target, {RULE_PEOPLE, RULE_ITEMS, RULE_DECORATIONS})) o->side = uint8_t(a.value);
        break;
    case EVACT_CHARACTER_GROUP:
        if (DCB* o = findId(a.target, {RULE_PEOPLE, RULE_ITEMS, RULE_DECORATIONS})) {
            // findId does not say which array the object came from, so its address is compared
            // with the people array. Only persons go through the team hook, which needs the old
            // group before the next line replaces it.
            if (o >= dcb_Arrays.people && o < dcb_Arrays.people + DCB_PEOPLE) hooks().changeTeam(o, o->group, a.value);
            o->group = int16_t(a.value);
            world_CountGroupMembers();
        }
        break;
    case EVACT_TELEPORT_CHARACTER: teleportCharacter(a.target, a.value); break;
    case EVACT_MAN_GUN:
        for (int32_t i = 0; i < ruleCount(RULE_PEOPLE); ++i) {
            DCB* p = &ruleArray(RULE_PEOPLE)[i];
            if (!ruleUsed(p) || p->mission_id != a.target) continue;
            // Several persons may share the id. Those already at a gun are skipped, so repeated
            // firings put further ones to work.
            if (p->riding && ord_GetEmplacedWeapon(p->riding)) continue;
            ord_FindNearbyEmplaced(p);
            break;
        }
        break;
    default: break;
    }
}

}  // namespace

// Gives the bare result of one condition. The negate, OR and XOR flags are not looked at here, so
// the caller has to apply them.
int32_t event_TestCondition(EventCondition* condition) {
    if (!condition) return 0;
    switch (condition->kind) {
    case EVCOND_GROUP: return groupCondition(*condition) ? 1 : 0;
    // Subject 0 names no character and is false for every sub-kind, EVSUB_DEAD included.
    case EVCOND_CHARACTER: return condition->subject != 0 && characterCondition(*condition) ? 1 : 0;
    case EVCOND_EVENT: return event_HasFired(condition->subject);
    case EVCOND_VARIABLE: return variableCondition(*condition);
    case EVCOND_LOAD_PARITY: return event_State.loadParity == 1 ? 1 : 0;
    case EVCOND_GAME:
        if (condition->subKind == EVGAME_SINGLE_START)
            return !server_IsNetworked() && !(hooks().sessionOptionFlags() & 0x20) ? 1 : 0;
        if (condition->subKind == EVGAME_TRANSPORT || condition->subKind == EVGAME_TRANSPORT_2)
            return hooks().evacActive() ? 1 : 0;
        return 0;
    case EVCOND_PLAYER: return playerCondition(*condition) ? 1 : 0;
    default: return 0;
    }
}

void event_DoAction(EventAction* action) {
    if (!action) return;
    const EventAction& a = *action;
    switch (a.kind) {
    case EVACT_GROUP_PATH:
        forGroup(a.target, {RULE_PEOPLE, RULE_ITEMS},
                 [&](DCB* o, int k) { pathOrder(o, k == RULE_PEOPLE, a.value, a.second); });
        break;
    case EVACT_KILL_GROUP:
        forGroup(a.target, {RULE_DECORATIONS, RULE_PEOPLE, RULE_ITEMS}, [](DCB* o, int) { killObject(o, 1); });
        break;
    case EVACT_GROUP_ORDER: groupOrder(a); break;
    case EVACT_REMOVE_GROUP:
        if (server_IsHost())
            forGroup(a.target, {RULE_DECORATIONS, RULE_PEOPLE, RULE_ITEMS, RULE_MARKERS},
                     [](DCB* o, int) { event_State.hooks.removeObject(o); });
        break;
    case EVACT_VARIABLE: variableAction(a); break;
    case EVACT_TRIGGERED_TEXT: mission_ShowTriggeredText(a.target); break;
    case EVACT_DIALOG:
        // Once the mission is over only dialogs with value 1 may start.
        if (a.target != 0 && hooks().missionDialogOn() && (a.value == 1 || !mission_gameover)) dlg_Start(a.target, 0);
        break;
    case EVACT_END_TEAM_1: hooks().missionOver(1); break;
    case EVACT_END_TEAM_2: hooks().missionOver(2); break;
    case EVACT_END_NO_WINNER: hooks().missionOver(0); break;
    case EVACT_GROUP_SPEED:
        // The range check is made here because the group number goes straight to
        // world_SetGroupSpeed, without a walk over members that would simply match nothing.
        if (ruleIn(a.target, kEventGroups)) world_SetGroupSpeed(a.target, event_SpeedFromKmh(a.value));
        break;
    case EVACT_AREA_ORDER_TEAM_2: areaOrder(a, 2); break;
    case EVACT_AREA_ORDER_TEAM_1: areaOrder(a, 1); break;
    case EVACT_WIN_CONDITION: winCondition(a.target); break;
    case EVACT_LOSE_CONDITION: loseCondition(a.target); break;
    case EVACT_GROUP_TEAM:
        forGroup(a.target, {RULE_DECORATIONS, RULE_PEOPLE, RULE_ITEMS},
                 [&](DCB* o, int) { o->side = uint8_t(a.value); });
        break;
    case EVACT_REGROUP: regroup(a.target, a.value); break;
    case EVACT_TELEPORT_GROUP: teleportGroup(a.target, a.value); break;
    case EVACT_CHARACTER_PATH:
    case EVACT_KILL_CHARACTER:
    case EVACT_CHARACTER_ORDER:
    case EVACT_REMOVE_CHARACTER:
    case EVACT_CHARACTER_SPEED:
    case EVACT_CHARACTER_TEAM:
    case EVACT_CHARACTER_GROUP:
    case EVACT_TELEPORT_CHARACTER:
    case EVACT_MAN_GUN: characterAction(a); break;
    case EVACT_TARGET_EFFECTS: startTargetEffects(a.target); break;
    case EVACT_PLAYER:
        if (a.subKind == EVPLAYERACT_ELEMENT_SWITCH) hooks().setElementTimer(a.target, a.value);
        if (a.subKind == EVPLAYERACT_CLEAR_SIGNALS) player_SetSignals(0);
        // The action says "allowed" while the state says "locked", so the value is turned round:
        // target 0 locks.
        if (a.subKind == EVPLAYERACT_SQUAD_ORDERS) event_State.squadOrdersLocked = a.target == 0 ? 1 : 0;
        break;
    case EVACT_OPEN_DOORS: openDoors(a.target, 7); break;
    case EVACT_CLOSE_DOORS: openDoors(a.target, 8); break;
    case EVACT_CLEAR_GROUP_WAYPOINTS:
    case EVACT_CLEAR_CHARACTER_WAYPOINTS: {
        const bool group = a.kind == EVACT_CLEAR_GROUP_WAYPOINTS;
        if (!ruleIn(a.target, group ? kEventGroups : kEventCharacters)) break;
        uint32_t* row = group ? event_State.groupWaypoints[a.target] : event_State.ssnWaypoints[a.target];
        for (int32_t p = 0; p < 32; ++p) row[p] = 0;
        break;
    }
    case EVACT_REARM_EVENT:
        // Only the fired byte is cleared. The event's countdowns keep their values.
        if (ruleIn(a.target, event_Count())) event_State.events[size_t(a.target)].fired = 0;
        break;
    case EVACT_WIN_DIRECTIVE: directive(true, a.target, a.value); break;
    case EVACT_LOSE_DIRECTIVE: directive(false, a.target, a.value); break;
    case EVACT_HUD_INDICATOR:
        if (ruleIn(a.target, 4)) hooks().setIndicator(a.target, a.value ? 0x10000 : 0);
        break;
    case EVACT_TRANSPORT:
        if (a.subKind == EVTRANSPORT_PICKUP || a.subKind == EVTRANSPORT_DROPOFF)
            hooks().startEvac(a.subKind == EVTRANSPORT_DROPOFF, a.target, a.value);
        break;
    case EVACT_HUD_TRACKED: hooks().setWaypointFlag(a.target); break;
    case EVACT_CHARACTER_PREFER_ID:
    case EVACT_CHARACTER_ONLY_ID:
    case EVACT_CHARACTER_PREFER_GROUP:
    case EVACT_CHARACTER_ONLY_GROUP:
        if (DCB* o = findId(a.target, {RULE_PEOPLE, RULE_ITEMS})) targetWord(o, a.kind, a.value);
        break;
    case EVACT_GROUP_PREFER_ID:
    case EVACT_GROUP_ONLY_ID:
    case EVACT_GROUP_PREFER_GROUP:
    case EVACT_GROUP_ONLY_GROUP:
        forGroup(a.target, {RULE_PEOPLE, RULE_ITEMS}, [&](DCB* o, int) { targetWord(o, a.kind, a.value); });
        break;
    default: break;
    }
}

// Flag orders and vehicle message orders are looked up in two small tables and return at once; the
// switch handles the rest. Each order tests for what it needs, a person extension or a vehicle
// block, and does nothing on an object without it, so a whole group can be given the same order.
void event_ApplyOrder(DCB* o, int32_t subKind, int32_t v, int32_t second, int32_t third) {
    if (!o) return;
    PersonExt* x = o->person_ext;
    const auto flag = [x, v](uint32_t bit) {
        if (!x) return;
        if (v) x->flags |= bit;
        else x->flags &= ~bit;
    };
    // The message hook is reached only for objects that have a vehicle block; for others the order
    // ends here.
    const auto vehicleMessage = [o](int32_t kind, int32_t arg) {
        if (event_State.hooks.hasVehicleBlock(o)) event_State.hooks.postVehicleMessage(o, kind, arg);
    };
    static constexpr uint32_t kFlagSubKinds[][2] = {
        {EVORDER_GUARD, 0x2},           {EVORDER_FLAG_10, 0x10},   {EVORDER_FLAG_20, 0x20},
        {EVORDER_FLAG_100, 0x100},      {EVORDER_BLIND, 0x1},      {EVORDER_FLAG_200, 0x200},
        {EVORDER_FLAG_400, 0x400},      {EVORDER_FLAG_800, 0x800}, {EVORDER_FLAG_200000, 0x200000},
        {EVORDER_FLAG_8000, 0x8000},    {EVORDER_FLYING, 0x40000}, {EVORDER_FLAG_80000, 0x80000},
        {EVORDER_FLAG_100000, 0x100000}};
    for (const auto& f : kFlagSubKinds)
        if (uint32_t(subKind) == f[0]) {
            flag(f[1]);
            return;
        }
    static constexpr int32_t kMessageSubKinds[][2] = {
        {EVORDER_VEHICLE_9, 9},   {EVORDER_VEHICLE_8, 8},   {EVORDER_VEHICLE_7, 7},  {EVORDER_VEHICLE_10, 10},
        {EVORDER_VEHICLE_11, 11}, {EVORDER_VEHICLE_21, 21}, {EVORDER_VEHICLE_22, 22}};
    for (const auto& m : kMessageSubKinds)
        if (subKind == m[0]) {
            vehicleMessage(m[1], v);
            return;
        }
    // The conversions below multiply in 64 bits, because a large value from the mission file would
    // overflow 32 bits before the division.
    const int64_t wide = v;
    switch (subKind) {
    case EVORDER_ARG:
        if (x) x->order_arg = v;
        break;
    case EVORDER_ALERT:
    case EVORDER_CALM:
    case EVORDER_CAUTIOUS:
        if (x) x->alert = uint8_t(subKind == EVORDER_ALERT ? 2 : subKind == EVORDER_CALM ? 0 : 1);
        if (x && subKind == EVORDER_CAUTIOUS) x->alert_timer = kRuleAlertTicks;
        // Vehicles get the same state, 2, 0 or 1, as message 6. This does not depend on the person
        // extension.
        vehicleMessage(6, subKind == EVORDER_ALERT ? 2 : subKind == EVORDER_CALM ? 0 : 1);
        break;
    case EVORDER_HEADING:
        // Degrees to 65536 steps a turn: 90 becomes 16384.
        if (x) x->heading = int32_t(wide * 65536 / 360);
        break;
    case EVORDER_RELUCTANCE:
        // The value is a willingness in percent and is stored turned round: 30 gives a reluctance
        // of 70, and anything above 100 gives 0. Value 0 leaves the present setting.
        if (x && v) x->reluctance = v > 100 ? 0 : 100 - v;
        break;
    case EVORDER_RATIO:
        // Percent to 16.16: 50 becomes 32768, which is one half.
        if (x) x->ratio = int32_t(wide * 65536 / 100);
        break;
    case EVORDER_HOLD_TIME:
        // Converts to ticks at 62 to the unit: 10 becomes 620.
        if (x) x->hold_time = int32_t(wide * 62);
        break;
    case EVORDER_WAIT_TIME:
        if (x) x->wait_time = int32_t(wide * 62);
        break;
    case EVORDER_DELAY_TIME:
        if (x) x->delay_time = int32_t(wide * 62);
        break;
    case EVORDER_ARC:
        // Degrees to 256 steps a turn: 90 becomes 64.
        if (x) x->arc = int32_t(wide * 256 / 360);
        break;
    case EVORDER_COWARD:
        // The value plays no part: the order always sets the one flag and clears the other, so it
        // cannot be undone with 0 as the table's flag orders can.
        if (x) x->flags = (x->flags & ~0x20000u) | 0x10000u;
        break;
    case EVORDER_ATTACH:
        // Applies only to objects run by one of the two organic think functions. Value 0 detaches;
        // an id that no item has leaves the present attachment as it is.
        if (o->think == organic_Think || o->think == organic_ThinkTuned) {
            if (v == 0) {
                o->attach_to = nullptr;
                o->attach_point = 0;
            } else if (DCB* item = findId(v, {RULE_ITEMS})) {
                o->attach_to = item;
                o->attach_point = 0;
                // The number of the item's last "attach" point, or 0 when its model has none.
                o->attach_point = uint8_t(lastAttachPoint(item->model));
            }
        }
        break;
    case EVORDER_HOLD_ON:
    case EVORDER_HOLD_OFF:
        if (event_State.hooks.hasVehicleBlock(o)) event_State.hooks.setVehicleHold(o, subKind == EVORDER_HOLD_ON);
        break;
    case EVORDER_CHANNEL:
        // Values 1 and 2 select channels 0 and 1, and second is a direction of -1, 0 or 1. The
        // third value is a divisor below and must not be 0.
        if ((v == 1 || v == 2) && second >= -1 && second <= 1 && third != 0 && event_State.hooks.hasVehicleBlock(o)) {
            // The third value is a duration in 16.16, and the step is the 16.16 share covered in
            // 0.016 of it: 0x10000 (1.0) gives 1048, 0x20000 (2.0) gives 524.
            const double step = std::trunc(0.016 * 65536.0 / (double(third) / 65536.0));
            // The step is at least 1, so a very long or negative duration still moves the channel.
            const int32_t s = step >= 1.0 ? (step > 2147483647.0 ? INT32_MAX : int32_t(step)) : 1;
            event_State.hooks.setVehicleChannel(o, v - 1, second, s);
        }
        break;
    case EVORDER_TUNED_THINK:
        // A non-zero value replaces only the first think function. Value 0 restores both from the
        // definition, and without a definition nothing changes.
        if (v) {
            o->think = organic_ThinkTuned;
        } else if (o->def) {
            o->think = o->def->think;
            o->think2 = o->def->think2;
        }
        break;
    case EVORDER_ATTACK_MAX:
        if (x) x->attack_max = int32_t(wide * 65536);
        break;
    case EVORDER_ENGAGE_RANGE:
        if (x) {
            // Both ranges come in whole units and are stored in 16.16, the minimum from the value
            // and the maximum from the action's second field.
            x->engage_min = int32_t(wide * 65536);
            x->engage_max = int32_t(int64_t(second) * 65536);
        }
        break;
    case EVORDER_OBJECT_FLAG:
        if (v) o->flags |= 0x40000000u;
        else o->flags &= ~0x40000000u;
        break;
    case EVORDER_DROP_TARGET:
        // Works only with value 0; any other value leaves the vehicle's target.
        if (v == 0 && event_State.hooks.hasVehicleBlock(o)) event_State.hooks.clearVehicleTarget(o);
        break;
    default: break;
    }
}
