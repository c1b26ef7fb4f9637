// The meaning of each condition kind and action kind of the mission events, and the order
// sub-kinds the order actions apply to one object. Every number that names a table entry (a
// variable, group, character, event, path, indicator, win or lose condition) is checked against
// its table first: outside it a condition is false and an action does nothing.
#include <cctype>
#include <cmath>
#include <cstring>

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
#include "world/organic_event.h"
#include "world/tick.h"
#include "world/volume.h"
#include "world/world_state.h"

namespace {

constexpr uint32_t kRuleMissingSignal = 0;
constexpr int32_t kRuleNoZBound = 0x40000000;
constexpr uint32_t kRuleStaticMatrix = 0x80000;
constexpr uint32_t kRuleMarkerCopied = 0x20;
constexpr int32_t kRuleAlertTicks = 3720;

bool ruleIn(int64_t v, int64_t n) { return v >= 0 && v < n; }
bool ruleLive(const DCB* o) { return o && !(o->flags & DCB_DESTROYED); }
bool ruleUsed(const DCB* o) { return o && o->def_index != 0; }
EventHooks& hooks() { return event_State.hooks; }

// The object arrays in dcb_ObjectArrays' order, each read in place: the conditions ask for them
// once per object visited.
enum : int { RULE_PEOPLE, RULE_ITEMS, RULE_DECORATIONS, RULE_MARKERS };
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
            if (ruleUsed(o) && o->mission_id == id) return o;
        }
    return nullptr;
}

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
    int32_t lo[3], hi[3];
    bool inside(const DCB* o) const {
        return o->pos[0] >= lo[0] && o->pos[0] <= hi[0] && o->pos[1] >= lo[1] && o->pos[1] <= hi[1] &&
               o->pos[2] >= lo[2] && o->pos[2] <= hi[2];
    }
};

// False (nothing is inside) when the area does not exist.
bool areaBox(int32_t area, RuleBox* out) {
    if (!ruleIn(area, world_State.areaCount) || !world_State.areas) return false;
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

bool ridesGroup(const DCB* person, int32_t group) { return person->riding && person->riding->group == group; }

int32_t bitOf64(uint64_t word, int32_t bit) { return ruleIn(bit, 64) ? int32_t((word >> bit) & 1) : 0; }
int32_t bitOf128(const uint64_t* row, int32_t bit) {
    return ruleIn(bit, kEventCharacters) ? int32_t((row[bit >> 6] >> (bit & 63)) & 1) : 0;
}

int32_t groupCondition(const EventCondition& c) {
    const int32_t a = c.subject, b = c.object;
    if (!ruleIn(a, kEventGroups)) return 0;
    const EventState& s = event_State;
    const GroupState& g = world_State.groups[a];
    switch (c.subKind) {
    case 1: return bitOf64(s.groupSawGroup[a], b);
    case 2: return bitOf64(s.groupTargetedGroup[a], b);
    case 3: return g.status == 2;
    case 4: return g.alive <= 0;
    case 5: return g.alive > 0;
    case 6: return g.total - g.alive >= b;
    case 7:
        return ruleIn(b, kEventPaths) && ruleIn(c.waypoint, kEventWaypoints) &&
               ((s.groupWaypoints[a][b] >> c.waypoint) & 1);
    case 9: return g.alive == g.total;
    case 10: return anyInArea(b, true, a);
    case 11: {
        bool found = false;
        forGroup(a, {RULE_PEOPLE}, [&](DCB* o, int) { found = found || ridesGroup(o, b); });
        return found;
    }
    case 12: return g.alive >= b;
    case 13: return bitOf64(s.groupHitGroup[a], b);
    case 14: return g.status == 1;
    case 15: return ruleIn(b, kEventCharacters) && bitOf64(s.groupTargetedSsn[b], a);
    case 16: return ruleIn(b, kEventCharacters) && bitOf64(s.groupSawSsn[b], a);
    case 17: return ruleIn(b, kEventCharacters) && bitOf64(s.groupHitSsn[b], a);
    default: return 0;
    }
}

int32_t characterCondition(const EventCondition& c) {
    const int32_t id = c.subject, b = c.object;
    const EventState& s = event_State;
    const bool recorded = ruleIn(id, kEventCharacters);
    switch (c.subKind) {
    case 1: return recorded && bitOf64(s.ssnSawGroup[id], b);
    case 2: return recorded && bitOf64(s.ssnTargetedGroup[id], b);
    case 3:
    case 14: {
        const DCB* o = id ? findId(id, {RULE_PEOPLE, RULE_ITEMS}) : nullptr;
        return o && o->person_ext && o->person_ext->alert == (c.subKind == 3 ? 2 : 1);
    }
    case 4: {
        const DCB* o = id ? findId(id, {RULE_PEOPLE, RULE_ITEMS, RULE_DECORATIONS}) : nullptr;
        return !ruleLive(o);
    }
    case 5: return id && ruleLive(findId(id, {RULE_PEOPLE, RULE_ITEMS, RULE_DECORATIONS}));
    case 6: {
        const DCB* o = id ? findId(id, {RULE_PEOPLE, RULE_ITEMS}) : nullptr;
        return o && o->def && o->def->hp - o->hit_points >= b;
    }
    case 7:
        return recorded && ruleIn(b, kEventPaths) && ruleIn(c.waypoint, kEventWaypoints) &&
               ((s.ssnWaypoints[id][b] >> c.waypoint) & 1);
    case 9: {
        const DCB* o = id ? findId(id, {RULE_PEOPLE, RULE_ITEMS}) : nullptr;
        return o && o->def && o->hit_points >= o->def->hp;
    }
    case 10: return id && anyInArea(b, false, id);
    case 11: {
        const DCB* o = id ? findId(id, {RULE_PEOPLE}) : nullptr;
        return o && ridesGroup(o, b);
    }
    case 12: {
        const DCB* o = id ? findId(id, {RULE_PEOPLE, RULE_ITEMS}) : nullptr;
        return o && o->hit_points >= b;
    }
    case 13: return recorded && bitOf64(s.ssnHitGroup[id], b);
    case 15: return recorded && bitOf128(s.ssnTargetedSsn[id], b);
    case 16: return recorded && bitOf128(s.ssnSawSsn[id], b);
    case 17: return recorded && bitOf128(s.ssnHitSsn[id], b);
    default: return 0;
    }
}

// A command signal condition: true when the bit is set; it leaves the snapshot, so the signal is
// gone once the event fires.
int32_t consumeSignal(uint32_t bit) {
    if (bit == kRuleMissingSignal || !(player_GetSignals() & bit)) return 0;
    event_State.signalSnapshot &= ~bit;
    return 1;
}

bool satchelInArea(int32_t area) {
    const int32_t satchel = ammodef_FindByName("satchel");
    RuleBox box;
    if (satchel < 0 || !areaBox(area, &box)) return false;
    for (int32_t i = 0; i < ruleCount(RULE_ITEMS); ++i) {
        const DCB* o = &ruleArray(RULE_ITEMS)[i];
        if (!ruleUsed(o) || !ruleLive(o) || o->event != ord_SatchelEvent) continue;
        if (ord_ChargeAmmo(o) == satchel && box.inside(o)) return true;
    }
    return false;
}

// The 1-based number of the model's last point named "attach", 0 when none.
int32_t lastAttachPoint(const ModelNode* model) {
    int32_t found = 0;
    for (int32_t n = 1; model && n < 256; ++n) {
        const ModelPoint* p = model_GetPoint(model, n);
        if (!p) break;
        const char* name = p->name;
        const char* want = "attach";
        size_t k = 0;
        while (k < sizeof p->name && name[k] && want[k] && std::tolower(uint8_t(name[k])) == want[k]) ++k;
        if (k == 6 && (k == sizeof p->name || name[k] == 0)) found = n;
    }
    return found;
}

void dialogName(char* out, size_t capacity, int32_t number) { str_Format(out, capacity, "dlg%03i", number); }

int32_t playerCondition(const EventCondition& c) {
    static constexpr uint32_t kSignals[] = {0x4000000, 0x8000000, 0x10000000, 0x400, 0x800, 0x1000, 0x2000};
    const DCB* p = player_State.object;
    switch (c.subKind) {
    case 18: return p && p->person_ext && (p->person_ext->flags & 0x200);
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25: return consumeSignal(kSignals[c.subKind - 19]);
    case 26: return (hooks().hudStatusFlag() & 1) == 0;
    case 27: return (hooks().hudStatusFlag() & 1) != 0;
    case 28: return consumeSignal(0x20000000);
    case 29: return consumeSignal(0x4000);
    case 30: return consumeSignal(0x8000);
    case 31: return hooks().farpMenuOpen() != 0;
    case 32: return ruleIn(c.subject, 32) ? consumeSignal(1u << c.subject) : 0;
    case 33: return ruleIn(int64_t(c.subject) + 15, 32) ? consumeSignal(1u << (c.subject + 15)) : 0;
    case 34:
    case 35: {
        char name[16];
        dialogName(name, sizeof name, c.subject);
        return c.subKind == 34 ? !dlg_IsPlaying(name) : dlg_IsDone(name) != 0;
    }
    case 36: return event_State.outsideCount >= c.subject;
    case 37: return satchelInArea(c.subject);
    default: return 0;
    }
}

int32_t variableCondition(const EventCondition& c) {
    if (!ruleIn(c.subject, kMissionVars)) return 0;
    const int32_t v = event_State.missionVars[c.subject], n = c.object;
    switch (c.subKind) {
    case 1: return v == n;
    case 2: return v < n;
    case 3: return v > n;
    case 4: return v <= n;
    case 5: return v >= n;
    default: return 0;
    }
}

// ---- actions ----

void pathOrder(DCB* o, bool person, int32_t path, int32_t waypoint) {
    PersonExt* x = o->person_ext;
    if (!x) return;
    if (person) {
        hooks().dropTasks(o);
        if (o->riding && ord_GetEmplacedWeapon(o->riding) && !(o->flags & 1)) {
            ord_ReleaseEmplaced(o, o->riding);
            o->seat_link = nullptr;
        }
        o->goal_ref = 0;
    }
    const int32_t at = waypoint == -1 ? dcb_FindNearestMarker(o, path) : waypoint;
    x->order_switch = 1;
    x->order_value1 = path;
    x->order_value2 = at;
    o->flags &= ~(0x4000u | 0x8000000u);
    if (o->vehicle_ai) hooks().setVehicleOrder(o, 1, path, at);
}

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
    if (subKind == 5) x->alert = 2;
    if (subKind == 6) x->alert = 0;
    if (subKind == 22) {
        x->alert = 1;
        if (withTimer) x->alert_timer = kRuleAlertTicks;
    }
}

DCB* targetMarker(int32_t number) {
    for (int32_t i = 0; i < ruleCount(RULE_MARKERS); ++i) {
        DCB* m = &ruleArray(RULE_MARKERS)[i];
        if (ruleUsed(m) && m->def && m->def->id == MISSION_NAMED_MARKER && m->orders == number) return m;
    }
    return nullptr;
}

void moveToMarker(DCB* o, const DCB* marker, bool alsoPrevious) {
    for (int i = 0; i < 3; ++i) o->pos[i] = marker->pos[i];
    o->yaw = marker->yaw;
    o->pitch = marker->pitch;
    o->roll = marker->roll;
    if (alsoPrevious)
        for (int i = 0; i < 3; ++i) o->prev_pos[i] = marker->pos[i];
    o->flags &= ~kRuleStaticMatrix;
    if (marker->flags & kRuleMarkerCopied) o->flags |= kRuleMarkerCopied;
    world_UpdateIndoorState(o);
}

// The win or lose message of condition n: its text number is header byte base + n.
const char* conditionText(const char* section, const char* format, int32_t base, int32_t n) {
    char key[40];
    str_Format(key, sizeof key, format, int(world_State.missionHeader.raw[base + n]));
    return text_GetMission(section, key);
}

bool endMessageBit(int32_t headerByte, int32_t n) {
    return n >= 1 && n <= 8 && (world_State.missionHeader.raw[headerByte] >> (n - 1)) & 1;
}

void winCondition(int32_t n) {
    if (!ruleIn(n, 32) || (event_State.winBits >> n) & 1) return;
    event_State.winBits |= 1u << n;
    hooks().tallyScriptPoints(world_State.missionHeader.raw[555 + n] * 100);
    if (mission_gameover) return;
    const char* text = conditionText("WinConditions", "STRWINMSG%03i", 187, n);
    hooks().showMessage(text, 1);
    if (endMessageBit(262, n)) hooks().setEndMessage(text, 1);
}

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
    if (!value) {
        bits &= ~(1u << n);
        return;
    }
    bits |= 1u << n;
    const char* text = win ? conditionText("WinConditions", "STRWINDIRECTIVE%03i", 187, n)
                           : conditionText("LoseConditions", "STRLOSEDIRECTIVE%03i", 195, n);
    if (std::strlen(text) < 2) text = text_GetMission("Misc", "STRMISC_NEWOBJECTIVE");
    console_AddMessage(text, 0xFFFFFFFFu, 930);
    if (win && player_State.object && event_State.newObjectiveSound)
        wsnd_PlayAt(event_State.newObjectiveSound, player_State.object->pos);
}

void startTargetEffects(int32_t number) {
    for (int32_t i = 0; i < ruleCount(RULE_MARKERS); ++i) {
        DCB* m = &ruleArray(RULE_MARKERS)[i];
        if (!ruleUsed(m) || !m->def || m->def->id != MISSION_NAMED_MARKER || m->orders != number) continue;
        if (!m->def->particlefx[0]) continue;
        EffectSpawn spawn{};
        spawn.name = m->def->particlefx;
        spawn.owner = m;
        for (int k = 0; k < 3; ++k) spawn.pos[k] = m->pos[k];
        spawn.dir[2] = 0x10000;
        spawn.release_callback = event_MarkerEffectEnded;
        spawn.release_value = m;
        m->effect = pfx_Spawn(&spawn, nullptr);
    }
}

void teleportGroup(int32_t group, int32_t number) {
    const DCB* marker = targetMarker(number);
    if (!marker) return;
    forGroup(group, {RULE_PEOPLE, RULE_ITEMS, RULE_DECORATIONS}, [&](DCB* o, int a) {
        if (!ruleLive(o)) return;
        moveToMarker(o, marker, false);
        if (a == RULE_PEOPLE) organic_ResetState(o, 0);
    });
    world_RebuildNeighbourLists();
}

void teleportCharacter(int32_t id, int32_t number) {
    const DCB* marker = targetMarker(number);
    if (!marker) return;
    DCB* person = nullptr;
    for (int32_t i = 0; i < ruleCount(RULE_PEOPLE) && !person; ++i) {
        DCB* o = &ruleArray(RULE_PEOPLE)[i];
        if (ruleUsed(o) && ruleLive(o) && o->mission_id == id) person = o;
    }
    if (person) {
        moveToMarker(person, marker, true);
        world_RebuildNeighbourLists();
        organic_ResetState(person, 0);
        return;
    }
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
    const uint16_t v = uint16_t(value);
    switch (kind % 4) {
    case 2: o->prefer_target_id = v; break;
    case 3: o->only_target_id = v; break;
    case 0: o->prefer_target_group = v; break;
    default: o->only_target_group = v; break;
    }
}

void groupOrder(const EventAction& a) {
    if (a.subKind == 0) return;
    forGroup(a.target, {RULE_DECORATIONS, RULE_PEOPLE, RULE_ITEMS},
             [&](DCB* o, int) { event_ApplyOrder(o, int32_t(a.subKind), a.value, a.second, a.third); });
    if (!ruleIn(a.target, kEventGroups)) return;
    if (a.subKind == 5) world_State.groups[a.target].status = 2;
    if (a.subKind == 6) world_State.groups[a.target].status = 0;
    if (a.subKind == 22) world_State.groups[a.target].status = 1;
}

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
            if (o->flags & DCB_DESTROYED) return;
            hooks().changeTeam(o, group, newGroup);
        }
        o->group = int16_t(newGroup);
    });
    world_CountGroupMembers();
}

void variableAction(const EventAction& a) {
    if (!ruleIn(a.target, kMissionVars)) return;
    int32_t& v = event_State.missionVars[a.target];
    switch (a.subKind) {
    case 1: v = a.value; break;
    case 2: v = int32_t(uint32_t(v) + uint32_t(a.value)); break;
    case 3: v = int32_t(uint32_t(v) - uint32_t(a.value)); break;
    case 4: v = int32_t(uint32_t(v) + 1u); break;
    case 5: v = int32_t(uint32_t(v) - 1u); break;
    default: break;
    }
}

void openDoors(int32_t group, int32_t event) {
    forGroup(group, {RULE_DECORATIONS, RULE_ITEMS}, [&](DCB* o, int) {
        if (o->event == class_door_event) o->event(o, event, 0);
    });
}

void characterAction(const EventAction& a) {
    switch (a.kind) {
    case 19: {
        if (DCB* p = findId(a.target, {RULE_PEOPLE})) {
            pathOrder(p, true, a.value, a.second);
        } else {
            for (int32_t i = 0; i < ruleCount(RULE_ITEMS); ++i) {
                DCB* o = &ruleArray(RULE_ITEMS)[i];
                if (ruleUsed(o) && o->mission_id == a.target && o->person_ext) {
                    pathOrder(o, false, a.value, a.second);
                    break;
                }
            }
        }
        break;
    }
    case 20: mission_KillBySerial(a.target); break;
    case 21:
        if (DCB* o = findId(a.target, {RULE_PEOPLE, RULE_ITEMS, RULE_DECORATIONS})) {
            if (a.subKind == 0) break;
            event_ApplyOrder(o, int32_t(a.subKind), a.value, a.second, a.third);
            if (!(o->flags & 1)) alertAfterOrder(o, int32_t(a.subKind), true);
        }
        break;
    case 22:
        if (server_IsHost())
            if (DCB* o = findId(a.target, {RULE_PEOPLE, RULE_ITEMS, RULE_DECORATIONS, RULE_MARKERS}))
                hooks().removeObject(o);
        break;
    case 23:
        if (DCB* o = findId(a.target, {RULE_ITEMS, RULE_DECORATIONS})) o->ammo_kind = event_SpeedFromKmh(a.value);
        break;
    case 24:
        if (DCB* o = findId(a.target, {RULE_PEOPLE, RULE_ITEMS, RULE_DECORATIONS})) o->side = uint8_t(a.value);
        break;
    case 25:
        if (DCB* o = findId(a.target, {RULE_PEOPLE, RULE_ITEMS, RULE_DECORATIONS})) {
            if (o >= dcb_Arrays.people && o < dcb_Arrays.people + DCB_PEOPLE) hooks().changeTeam(o, o->group, a.value);
            o->group = int16_t(a.value);
            world_CountGroupMembers();
        }
        break;
    case 26: teleportCharacter(a.target, a.value); break;
    case 37:
        for (int32_t i = 0; i < ruleCount(RULE_PEOPLE); ++i) {
            DCB* p = &ruleArray(RULE_PEOPLE)[i];
            if (!ruleUsed(p) || p->mission_id != a.target) continue;
            if (p->riding && ord_GetEmplacedWeapon(p->riding)) continue;
            ord_FindNearbyEmplaced(p);
            break;
        }
        break;
    default: break;
    }
}

}  // namespace

int32_t event_TestCondition(EventCondition* condition) {
    if (!condition) return 0;
    switch (condition->kind) {
    case 1: return groupCondition(*condition) ? 1 : 0;
    case 2: return condition->subject != 0 && characterCondition(*condition) ? 1 : 0;
    case 3: return event_HasFired(condition->subject);
    case 4: return variableCondition(*condition);
    case 5: return event_State.loadParity == 1 ? 1 : 0;
    case 6:
        if (condition->subKind == 1) return !server_Networked() && !(hooks().sessionOptionFlags() & 0x20) ? 1 : 0;
        if (condition->subKind == 2 || condition->subKind == 3) return hooks().evacActive() ? 1 : 0;
        return 0;
    case 7: return playerCondition(*condition) ? 1 : 0;
    default: return 0;
    }
}

void event_DoAction(EventAction* action) {
    if (!action) return;
    const EventAction& a = *action;
    switch (a.kind) {
    case 1:
        forGroup(a.target, {RULE_PEOPLE, RULE_ITEMS},
                 [&](DCB* o, int k) { pathOrder(o, k == RULE_PEOPLE, a.value, a.second); });
        break;
    case 2:
        forGroup(a.target, {RULE_DECORATIONS, RULE_PEOPLE, RULE_ITEMS}, [](DCB* o, int) { killObject(o, 1); });
        break;
    case 3: groupOrder(a); break;
    case 4:
        if (server_IsHost())
            forGroup(a.target, {RULE_DECORATIONS, RULE_PEOPLE, RULE_ITEMS, RULE_MARKERS},
                     [](DCB* o, int) { event_State.hooks.removeObject(o); });
        break;
    case 5: variableAction(a); break;
    case 6: mission_ShowTriggeredText(a.target); break;
    case 7:
        if (a.target != 0 && hooks().missionDialogOn() && (a.value == 1 || !mission_gameover)) dlg_Start(a.target, 0);
        break;
    case 8: hooks().missionOver(1); break;
    case 9: hooks().missionOver(2); break;
    case 10: hooks().missionOver(0); break;
    case 11:
        if (ruleIn(a.target, kEventGroups)) world_State.groups[a.target].missionWords[0] = event_SpeedFromKmh(a.value);
        break;
    case 12: areaOrder(a, 2); break;
    case 13: areaOrder(a, 1); break;
    case 14: winCondition(a.target); break;
    case 15: loseCondition(a.target); break;
    case 16:
        forGroup(a.target, {RULE_DECORATIONS, RULE_PEOPLE, RULE_ITEMS},
                 [&](DCB* o, int) { o->side = uint8_t(a.value); });
        break;
    case 17: regroup(a.target, a.value); break;
    case 18: teleportGroup(a.target, a.value); break;
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 37: characterAction(a); break;
    case 27: startTargetEffects(a.target); break;
    case 28:
        if (a.subKind == 37) hooks().setElementTimer(a.target, a.value);
        if (a.subKind == 38) player_SetSignals(0);
        if (a.subKind == 39) event_State.squadOrdersLocked = a.target == 0 ? 1 : 0;
        break;
    case 30: openDoors(a.target, 7); break;
    case 31: openDoors(a.target, 8); break;
    case 32:
    case 33: {
        const bool group = a.kind == 32;
        if (!ruleIn(a.target, group ? kEventGroups : kEventCharacters)) break;
        uint32_t* row = group ? event_State.groupWaypoints[a.target] : event_State.ssnWaypoints[a.target];
        for (int32_t p = 0; p < 32; ++p) row[p] = 0;
        break;
    }
    case 34:
        if (ruleIn(a.target, event_Count())) event_State.events[size_t(a.target)].fired = 0;
        break;
    case 35: directive(true, a.target, a.value); break;
    case 36: directive(false, a.target, a.value); break;
    case 38:
        if (ruleIn(a.target, 4)) hooks().setIndicator(a.target, a.value ? 0x10000 : 0);
        break;
    case 39:
        if (a.subKind == 1 || a.subKind == 2) hooks().startEvac(a.subKind == 2, a.target, a.value);
        break;
    case 40: hooks().setWaypointFlag(a.target); break;
    case 42:
    case 43:
    case 44:
    case 45:
        if (DCB* o = findId(a.target, {RULE_PEOPLE, RULE_ITEMS})) targetWord(o, a.kind, a.value);
        break;
    case 46:
    case 47:
    case 48:
    case 49: forGroup(a.target, {RULE_PEOPLE, RULE_ITEMS}, [&](DCB* o, int) { targetWord(o, a.kind, a.value); }); break;
    default: break;
    }
}

void event_ApplyOrder(DCB* o, int32_t subKind, int32_t v, int32_t second, int32_t third) {
    if (!o) return;
    PersonExt* x = o->person_ext;
    const auto flag = [x, v](uint32_t bit) {
        if (!x) return;
        if (v) x->flags |= bit;
        else x->flags &= ~bit;
    };
    const auto vehicleMessage = [o](int32_t kind, int32_t arg) {
        if (event_State.hooks.hasVehicleBlock(o)) event_State.hooks.postVehicleMessage(o, kind, arg);
    };
    static constexpr uint32_t kFlagSubKinds[][2] = {
        {2, 0x2},    {3, 0x10},      {4, 0x20},    {14, 0x100},   {15, 0x1},     {16, 0x200},   {17, 0x400},
        {18, 0x800}, {19, 0x200000}, {20, 0x8000}, {23, 0x40000}, {24, 0x80000}, {25, 0x100000}};
    for (const auto& f : kFlagSubKinds)
        if (uint32_t(subKind) == f[0]) {
            flag(f[1]);
            return;
        }
    static constexpr int32_t kMessageSubKinds[][2] = {{26, 9},  {27, 8},  {28, 7}, {29, 10},
                                                      {30, 11}, {45, 21}, {46, 22}};
    for (const auto& m : kMessageSubKinds)
        if (subKind == m[0]) {
            vehicleMessage(m[1], v);
            return;
        }
    const int64_t wide = v;
    switch (subKind) {
    case 1:
        if (x) x->order_arg = v;
        break;
    case 5:
    case 6:
    case 22:
        if (x) x->alert = uint8_t(subKind == 5 ? 2 : subKind == 6 ? 0 : 1);
        if (x && subKind == 22) x->alert_timer = kRuleAlertTicks;
        vehicleMessage(6, subKind == 5 ? 2 : subKind == 6 ? 0 : 1);
        break;
    case 7:
        if (x) x->heading = int32_t(wide * 65536 / 360);
        break;
    case 8:
        if (x && v) x->reluctance = v > 100 ? 0 : 100 - v;
        break;
    case 9:
        if (x) x->ratio = int32_t(wide * 65536 / 100);
        break;
    case 10:
        if (x) x->hold_time = int32_t(wide * 62);
        break;
    case 11:
        if (x) x->wait_time = int32_t(wide * 62);
        break;
    case 12:
        if (x) x->delay_time = int32_t(wide * 62);
        break;
    case 13:
        if (x) x->arc = int32_t(wide * 256 / 360);
        break;
    case 21:
        if (x) x->flags = (x->flags & ~0x20000u) | 0x10000u;
        break;
    case 31:
        if (o->think == organic_Think || o->think == organic_ThinkTuned) {
            if (v == 0) {
                o->attach_to = nullptr;
                o->attach_point = 0;
            } else if (DCB* item = findId(v, {RULE_ITEMS})) {
                o->attach_to = item;
                o->attach_point = 0;
                o->attach_point = uint8_t(lastAttachPoint(item->model));
            }
        }
        break;
    case 32:
    case 33:
        if (event_State.hooks.hasVehicleBlock(o)) event_State.hooks.setVehicleHold(o, subKind == 32);
        break;
    case 34:
        if ((v == 1 || v == 2) && second >= -1 && second <= 1 && third != 0 && event_State.hooks.hasVehicleBlock(o)) {
            const double step = std::trunc(0.016 * 65536.0 / (double(third) / 65536.0));
            const int32_t s = step >= 1.0 ? (step > 2147483647.0 ? INT32_MAX : int32_t(step)) : 1;
            event_State.hooks.setVehicleChannel(o, v - 1, second, s);
        }
        break;
    case 40:
        if (v) {
            o->think = organic_ThinkTuned;
        } else if (o->def) {
            o->think = o->def->think;
            o->think2 = o->def->think2;
        }
        break;
    case 41:
        if (x) x->attack_max = int32_t(wide * 65536);
        break;
    case 42:
        if (x) {
            x->engage_min = int32_t(wide * 65536);
            x->engage_max = int32_t(int64_t(second) * 65536);
        }
        break;
    case 43:
        if (v) o->flags |= 0x40000000u;
        else o->flags &= ~0x40000000u;
        break;
    case 44:
        if (v == 0 && event_State.hooks.hasVehicleBlock(o)) event_State.hooks.clearVehicleTarget(o);
        break;
    default: break;
    }
}
