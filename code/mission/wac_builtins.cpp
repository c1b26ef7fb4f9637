// The 121 built-ins of the mission script. Each reads its arguments through references to their
// cells (and may write into them); what it indexes is checked first: a missing object, target,
// text, file or sound set makes an action return 1 and change nothing, and a condition false.
#include "mission/wac_builtins.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "character/console.h"
#include "character/person_words.h"
#include "character/player.h"
#include "engine/math.h"
#include "engine/mission_clock.h"
#include "engine/music.h"
#include "engine/sndtrig.h"
#include "engine/sys.h"
#include "engine/wsnd.h"
#include "gfx/face.h"
#include "gfx/r3d.h"
#include "mission/event.h"
#include "mission/mission_controls.h"
#include "mission/notes.h"
#include "mission/wac_run.h"
#include "particles/pfx.h"
#include "platform/bytes.h"
#include "terrain/env.h"
#include "weapons/emplaced.h"
#include "weapons/wpnstate.h"
#include "world/animmap.h"
#include "world/class_fns.h"
#include "world/dcb.h"
#include "world/door.h"
#include "world/fall.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/volume.h"
#include "world/world_state.h"

namespace {

constexpr uint32_t kBiDead = 0x4;
constexpr uint32_t kBiInsideBuilding = 0x10;
constexpr uint32_t kBiTextColour = 0xFFFFFFFFu;
constexpr int32_t kBiTextTicks = 930;
constexpr int32_t kBiFaceTicks = 80;
// biArea stops after this many records even when areaCount is larger.
constexpr int32_t kBiAreaSlots = 128;
constexpr int32_t kBiLocationBox = 5;
constexpr int32_t kBiFollowPath = 125;
// One whole unit in 16.16 fixed point; script distances and volumes are whole numbers multiplied
// by this.
constexpr int32_t kBiUnit = 0x10000;
// A 32-bit angle spans one full turn, so 0xC0000000 is a quarter turn below level; this value lies
// 64 steps above that.
constexpr uint32_t kBiStraightDown = 0xC0000040u;
constexpr int32_t kBiRadioVolume = 100 * kBiUnit;

// The arguments of one call: their words and cells.
struct WacArgs {
    const uint32_t* words;
    int32_t* const* cells;
    // A cell resolved by the caller wins; otherwise the word itself is looked up. operator[]
    // dereferences the result without a null test, so an argument a built-in reads must have a
    // cell.
    int32_t* cell(int i) const { return cells && cells[i] ? cells[i] : wac_Cell(words[i]); }
    // Reads the cell afresh at each use, so a value needed after a write to an argument cell has
    // to be copied first.
    int32_t operator[](int i) const { return *cell(i); }
    const char* text(int i) const { return wac_Text(words[i]); }
};
using WacOp = int32_t (*)(const WacArgs& a);

// ---- object lookups

enum : int { BI_PEOPLE, BI_ITEMS, BI_DECORATIONS, BI_MARKERS };
// The BI_ values index dcb_ObjectArrays directly, so their order must stay that of the table.
DCB* biArray(int a) { return dcb_ObjectArrays()[size_t(a)].array; }
// An array that is not allocated counts as empty, which lets the loops below run without a null
// test of their own.
int32_t biCount(int a) { return biArray(a) ? dcb_ObjectArrays()[size_t(a)].count : 0; }
// A slot whose def_index is 0 is free; its other fields must not be matched against ids or groups.
bool biUsed(const DCB* o) { return o && o->def_index != 0; }
bool biAlive(const DCB* o) { return o && !(o->flags & kBiDead) && !(o->flags & DCB_DESTROYED); }

// Searches the arrays in the order listed and returns the first used slot with the id, so an
// earlier array hides a later one. Dead and destroyed objects still match; callers that care test
// biAlive.
DCB* biFind(int32_t id, std::initializer_list<int> arrays) {
    for (int a : arrays)
        for (int32_t i = 0; i < biCount(a); ++i) {
            DCB* o = &biArray(a)[i];
            if (biUsed(o) && o->mission_id == id) return o;
        }
    return nullptr;
}

DCB* biPerson(int32_t id) { return biFind(id, {BI_PEOPLE}); }

// Runs f on the used objects of the group, dead ones included, and returns how many there were.
// Callers pass an empty f when they only need to know whether the group has members.
template <class F>
int32_t biForGroup(int32_t group, std::initializer_list<int> arrays, F f) {
    int32_t n = 0;
    for (int a : arrays)
        for (int32_t i = 0; i < biCount(a); ++i) {
            DCB* o = &biArray(a)[i];
            if (biUsed(o) && o->group == group) f(o), ++n;
        }
    return n;
}

// A script target is a named marker whose `orders` field holds the target's number. The definition
// is tested too, because other markers may carry the same number there.
DCB* biTarget(int32_t number) {
    for (int32_t i = 0; i < biCount(BI_MARKERS); ++i) {
        DCB* m = &biArray(BI_MARKERS)[i];
        if (biUsed(m) && m->def && m->def->id == MISSION_NAMED_MARKER && m->orders == number) return m;
    }
    return nullptr;
}

// The area with the id (0 never matches): its bounds x min, x max, y min, y max, z min, z max.
bool biArea(int32_t id, int32_t bounds[6]) {
    if (id == 0 || !world_State.areas) return false;
    const int32_t n = world_State.areaCount < kBiAreaSlots ? world_State.areaCount : kBiAreaSlots;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* raw = world_State.areas[i].raw;
        if (get_i32le(raw) != id) continue;
        // The id fills the first four bytes of a record and the six bounds follow as little-endian
        // words at offsets 4, 8 and so on up to 24.
        for (int k = 0; k < 6; ++k) bounds[k] = get_i32le(raw + 4 + 4 * k);
        return true;
    }
    return false;
}

// The bounds are inclusive: a position exactly on an edge is inside. Without withZ the area is a
// column of unlimited height. A null object or an unknown area gives false, so callers pass lookup
// results straight in.
bool biInArea(const DCB* o, int32_t id, bool withZ) {
    int32_t b[6];
    if (!o || !biArea(id, b)) return false;
    if (o->pos[0] < b[0] || o->pos[0] > b[1] || o->pos[1] < b[2] || o->pos[1] > b[3]) return false;
    return !withZ || (o->pos[2] >= b[4] && o->pos[2] <= b[5]);
}

// Can be null, so users of the local player's object test it before reading from it.
DCB* biMe() { return localperson_State.object; }

// Fields not set here stay zero. The result is 0 whatever event_DoAction does, so a built-in must
// check its ids and targets before it calls this.
int32_t biDoAction(uint32_t kind, int32_t target, int32_t value, int32_t second) {
    EventAction a{};
    a.kind = kind;
    a.target = target;
    a.value = value;
    a.second = second;
    event_DoAction(&a);
    return 0;
}

// Keeps the low 32 bits of a 64-bit result, so overflow wraps instead of being undefined. For
// example 40000 * kBiUnit is 2621440000 and becomes -1673527296.
int32_t biWrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// ---- timing (S[k] the run at which IF k last passed; every difference in 32 bits)

int32_t biRun(int32_t k) { return k >= 0 && k < WAC_MAX_IFS ? wac_State.block.ifRun[k] : -1; }
// Subtracting as unsigned keeps short intervals right when the tick counter wraps: from 2147483646
// to -2147483646 the difference is 4.
int32_t biDiff(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int32_t biTicks() { return wac_State.block.ticks; }

// True when the other IF passed later than the current one and at least `wait` ticks ago. With the
// current IF last passed at 100, the other at 160 and a wait of 30, it holds from tick 190. When
// the current IF then passes, its own run is the later one and the condition is false until the
// other passes again. An IF that never passed has run -1, which is earlier than any run from 0 up.
int32_t biLinked(int32_t other, int32_t wait) {
    const int32_t i = wac_State.currentIf;
    if (other < 0 || other >= WAC_MAX_IFS || biRun(other) == -1) return 0;
    return biDiff(biRun(i), biRun(other)) < 0 && biDiff(biDiff(biTicks(), biRun(other)), wait) >= 0;
}

// The first IF has no predecessor, so the index is tested before 1 is taken from it.
int32_t wacPrevious(const WacArgs&) { return wac_State.currentIf > 0 && biLinked(wac_State.currentIf - 1, 0); }
int32_t wacChain(const WacArgs& a) { return wac_State.currentIf > 0 && biLinked(wac_State.currentIf - 1, a[0]); }
int32_t wacLink(const WacArgs& a) {
    // The offset counts from the current IF and may be negative; the sum is made in 64 bits so
    // that a huge offset is rejected by the range test instead of wrapping into range.
    const int64_t other = int64_t(wac_State.currentIf) + a[0];
    if (other <= 0 || other >= WAC_MAX_IFS) return 0;
    return biLinked(int32_t(other), a[1]);
}
// Holds at once for an IF that has never passed, then again when a[0] ticks have gone by since its
// last pass, which makes it a repeating timer.
int32_t wacElapse(const WacArgs& a) {
    const int32_t s = biRun(wac_State.currentIf);
    return s == -1 || biDiff(biDiff(biTicks(), s), a[0]) >= 0;
}
int32_t wacNever(const WacArgs&) { return biRun(wac_State.currentIf) == -1; }
int32_t wacPast(const WacArgs& a) { return biDiff(biTicks(), a[0]) >= 0; }
int32_t wacBefore(const WacArgs& a) { return biDiff(biTicks(), a[0]) < 0; }
int32_t wacOnTick(const WacArgs& a) { return biTicks() == a[0]; }

// Draws a number from 1 to a[0], leaves it in WACV_RND for the script and holds when it is 1, so
// about once in a[0] tries. The low 16 seed bits act as a fraction: 0x8000 is one half, and with
// a[0] = 6 the high word is 3 and the draw 4. With a[0] = 0 the draw is 1, so the condition holds.
int32_t wacRandom(const WacArgs& a) {
    const uint32_t s = wac_StepSeed();
    const uint64_t product = uint64_t(uint32_t(s << 16)) * uint64_t(uint32_t(a[0]));
    wac_State.vars[WACV_RND] = int32_t(uint32_t(product >> 32) + 1u);
    return wac_State.vars[WACV_RND] == 1;
}

// ---- player and world conditions

int32_t wacOutside(const WacArgs&) { return biMe() && !(biMe()->flags & kBiInsideBuilding); }
int32_t wacLocation(const WacArgs& a) { return biMe() && player_LocationNumber() == a[0]; }
int32_t wacArea(const WacArgs& a) { return biInArea(biMe(), a[0], false); }
int32_t wacArea3D(const WacArgs& a) { return biInArea(biMe(), a[0], true); }

// Takes the first slot that has a positive run count and the wanted event, and publishes its
// speaker and class in script variables. The chosen slot is remembered for wacSquadClear. Without
// a match the earlier selection and variables stay as they were.
int32_t wacSquadEvent(const WacArgs& a) {
    WacState& b = wac_State.block;
    for (int32_t i = 0; i < WAC_SQUAD_SLOTS; ++i) {
        if (b.squadRuns[i] <= 0 || b.squadEvent[i] != a[0]) continue;
        wac_State.selectedSlot = i;
        wac_State.vars[WACV_SQUADSSN] = b.squadSpeaker[i];
        wac_State.vars[WACV_SQUADWHO] = b.squadClass[i];
        return 1;
    }
    return 0;
}

int32_t wacTrue(const WacArgs& a) { return a[0] != 0; }
int32_t wacFalse(const WacArgs& a) { return a[0] == 0; }
int32_t wacEq(const WacArgs& a) { return a[0] == a[1]; }
int32_t wacNe(const WacArgs& a) { return a[0] != a[1]; }
int32_t wacLt(const WacArgs& a) { return a[0] < a[1]; }
int32_t wacGt(const WacArgs& a) { return a[0] > a[1]; }
int32_t wacLe(const WacArgs& a) { return a[0] <= a[1]; }
int32_t wacGe(const WacArgs& a) { return a[0] >= a[1]; }
int32_t wacWaveReady(const WacArgs&) { return !wac_SpeechPlaying(); }

// A group number out of range reads as no one alive, so wacGroupDead holds for it and
// wacGroupAlive does not.
int32_t biGroupAlive(int32_t group) { return group >= 0 && group < kGroups ? world_State.groups[group].alive : 0; }
int32_t wacGroupDead(const WacArgs& a) { return biGroupAlive(a[0]) <= 0; }
int32_t wacGroupAlive(const WacArgs& a) { return biGroupAlive(a[0]) > 0; }

// The answer comes from event_TestCondition, so the script and the mission events share one notion
// of dead and alive.
int32_t biCharacterCondition(uint32_t subKind, int32_t id) {
    EventCondition c{};
    c.kind = EVCOND_CHARACTER;
    c.subKind = subKind;
    c.subject = id;
    return event_TestCondition(&c);
}
int32_t wacSsnDead(const WacArgs& a) { return biCharacterCondition(EVSUB_DEAD, a[0]); }
int32_t wacSsnAlive(const WacArgs& a) { return biCharacterCondition(EVSUB_ALIVE, a[0]); }

int32_t wacSsnWounded(const WacArgs& a) {
    const DCB* o = biFind(a[0], {BI_PEOPLE, BI_ITEMS, BI_DECORATIONS});
    // The half is a whole-number division: with a full value of 75 the limit is 37, so 37 points
    // count as wounded and 38 do not. Nothing here asks for life, so an object with no points left
    // counts too.
    return o && o->def && o->hit_points <= o->def->hp / 2;
}

// Some living person sits in a vehicle; `match` decides which pairs count.
template <class F>
int32_t biAnyRider(F match) {
    for (int32_t i = 0; i < biCount(BI_PEOPLE); ++i) {
        const DCB* p = &biArray(BI_PEOPLE)[i];
        const DCB* v = p->riding;
        // match comes last, so it is only handed a used slot, a living person and a vehicle that
        // is not null.
        if (biUsed(p) && biAlive(p) && v && match(p, v)) return 1;
    }
    return 0;
}
// The id is that of the vehicle; any living passenger will do.
int32_t wacSsnRide(const WacArgs& a) {
    const int32_t id = a[0];
    return biAnyRider([id](const DCB*, const DCB* v) { return v->mission_id == id; });
}
// The two ids may come in either order: one belongs to the rider and the other to what is ridden.
int32_t wacSsnRideSsn(const WacArgs& a) {
    const int32_t x = a[0], y = a[1];
    return biAnyRider([x, y](const DCB* p, const DCB* v) {
        return (p->mission_id == x || p->mission_id == y) && (v->mission_id == x || v->mission_id == y);
    });
}
int32_t wacMeRide(const WacArgs& a) {
    const DCB* me = biMe();
    const DCB* v = me ? static_cast<DCB*>(me->riding) : nullptr;
    return biAlive(me) && v && v->mission_id == a[0];
}
// The range is tested first because event_HasFired is given the number as an index.
int32_t wacEvent(const WacArgs& a) { return a[0] >= 0 && a[0] < event_Count() && event_HasFired(a[0]); }
int32_t wacSsnGun(const WacArgs& a) {
    DCB* p = biPerson(a[0]);
    return p && biAlive(p) && p->riding && ord_GetEmplacedWeapon(p->riding) != nullptr;
}

// The location number of the last kind-5 box that strictly contains the position, replaced by the
// building's number inside a building; 0 for neither.
int32_t biLocationOf(const DCB* o) {
    const int32_t building = world_BuildingLocation(o);
    // A negative number means the object is in no building; otherwise the building decides and the
    // boxes are not searched.
    if (building >= 0) return building;
    int32_t location = 0;
    for (int32_t i = 0; world_State.boxes && i < world_State.boxCount; ++i) {
        const MissionBox& b = world_State.boxes[i];
        if (b.kind != kBiLocationBox) continue;
        bool inside = true;
        for (int k = 0; k < 3; ++k) inside = inside && o->pos[k] > b.min[k] && o->pos[k] < b.max[k];
        // The loop goes on after a hit, so where boxes overlap the one later in the list decides.
        if (inside) location = get_i32le(b.value);
    }
    return location;
}
// People come first, so a person hides an item that has the same id.
DCB* biPersonElseItem(int32_t id) {
    if (DCB* p = biPerson(id)) return p;
    return biFind(id, {BI_ITEMS});
}
int32_t wacSsnLoc(const WacArgs& a) {
    const DCB* o = biPersonElseItem(a[0]);
    return o && biLocationOf(o) == a[1];
}
int32_t wacSsnArea(const WacArgs& a) { return biInArea(biPersonElseItem(a[0]), a[1], false); }
int32_t wacSsnArea3D(const WacArgs& a) { return biInArea(biPersonElseItem(a[0]), a[1], true); }

// Doors are recognised by their event handler, not by definition. Only the first one in the group
// is returned, so wacDoorOpen judges a group of several doors by that one.
DCB* biFirstDoor(int32_t group) {
    for (int32_t i = 0; i < biCount(BI_DECORATIONS); ++i) {
        DCB* o = &biArray(BI_DECORATIONS)[i];
        if (biUsed(o) && o->group == group && o->event == class_door_event) return o;
    }
    return nullptr;
}
int32_t wacDoorOpen(const WacArgs& a) {
    const DCB* d = biFirstDoor(a[0]);
    return d && class_IsDoorOpen(d);
}
int32_t wacWeaponFired(const WacArgs& a) {
    const int32_t c = a[0];
    return c >= 0 && c < WAC_WEAPON_CATEGORIES && mission_WeaponFired[c] != 0;
}

// ---- movement and orders

int32_t wacSsnToWp(const WacArgs& a) {
    if (!biPerson(a[0]) && !biFind(a[0], {BI_ITEMS})) return 1;
    return biDoAction(EVACT_CHARACTER_PATH, a[0], a[1], -1);
}
int32_t wacGToWp(const WacArgs& a) {
    // The empty function makes biForGroup a plain count; a group with no people or items is
    // refused before an event action is built.
    if (!biForGroup(a[0], {BI_PEOPLE, BI_ITEMS}, [](DCB*) {})) return 1;
    return biDoAction(EVACT_GROUP_PATH, a[0], a[1], -1);
}
// One member in any of the four arrays is enough to let the action through; markers and
// decorations count as well.
int32_t biGroupAction(uint32_t kind, int32_t group) {
    if (!biForGroup(group, {BI_PEOPLE, BI_ITEMS, BI_DECORATIONS, BI_MARKERS}, [](DCB*) {})) return 1;
    return biDoAction(kind, group, 0, 0);
}
int32_t biIdAction(uint32_t kind, int32_t id) {
    if (!biFind(id, {BI_PEOPLE, BI_ITEMS, BI_DECORATIONS, BI_MARKERS})) return 1;
    return biDoAction(kind, id, 0, 0);
}
int32_t wacKill(const WacArgs& a) { return biGroupAction(EVACT_KILL_GROUP, a[0]); }
int32_t wacRemove(const WacArgs& a) { return biGroupAction(EVACT_REMOVE_GROUP, a[0]); }
int32_t wacKillSsn(const WacArgs& a) { return biIdAction(EVACT_KILL_CHARACTER, a[0]); }
int32_t wacRemoveSsn(const WacArgs& a) { return biIdAction(EVACT_REMOVE_CHARACTER, a[0]); }
// Only the target is checked. A group without members still reaches event_DoAction and the result
// is 0.
int32_t wacTeleport(const WacArgs& a) { return biTarget(a[1]) ? biDoAction(EVACT_TELEPORT_GROUP, a[0], a[1], 0) : 1; }
int32_t wacTeleSsn(const WacArgs& a) {
    if (!biTarget(a[1]) || !biFind(a[0], {BI_PEOPLE, BI_ITEMS, BI_DECORATIONS})) return 1;
    return biDoAction(EVACT_TELEPORT_CHARACTER, a[0], a[1], 0);
}
int32_t wacSsnUse(const WacArgs& a) { return biPerson(a[0]) ? biDoAction(EVACT_MAN_GUN, a[0], 0, 0) : 1; }

// Gives the follow order to all people with the id, not just the first. The order is the special
// path number kBiFollowPath in order_value1 with the id to follow in order_value2; wacSsnRelease
// looks for that number to undo it. The id to follow is not looked up here, and the result is 1
// whether or not anyone matched.
int32_t wacSsn2Ssn(const WacArgs& a) {
    for (int32_t i = 0; i < biCount(BI_PEOPLE); ++i) {
        DCB* p = &biArray(BI_PEOPLE)[i];
        if (!biUsed(p) || p->mission_id != a[0] || !p->person_ext) continue;
        PersonExt* x = p->person_ext;
        // Both path nodes are reset along with the order, so no node of the former path stays
        // behind in the person's state.
        x->prev_node = x->cur_node = -1;
        x->order_switch = 1;
        x->order_value1 = kBiFollowPath;
        x->order_value2 = a[1];
        p->goal_ref = 0;
    }
    return 1;
}

// Ends two separate things: manning an emplaced weapon, and a follow order given by wacSsn2Ssn.
// Either may be absent, and the result is still 0 as long as the person exists.
int32_t wacSsnRelease(const WacArgs& a) {
    DCB* p = biPerson(a[0]);
    if (!p) return 1;
    if (p->riding && ord_GetEmplacedWeapon(p->riding)) {
        ord_ReleaseEmplaced(p, p->riding);
        // The seat links are cleared here only when bit 0 of the flags is clear; otherwise they
        // stay as ord_ReleaseEmplaced left them. The release call needs p->riding, so clearing has
        // to come after it.
        if (!(p->flags & 1)) {
            p->seat_link = nullptr;
            p->riding = nullptr;
        }
    }
    // Only the follow order is cancelled; a person on an ordinary path keeps its orders.
    if (PersonExt* x = p->person_ext; x && x->order_value1 == kBiFollowPath) {
        x->order_switch = x->order_value1 = x->order_value2 = 0;
    }
    return 0;
}

int32_t wacSsnGuard(const WacArgs& a) {
    DCB* p = biPerson(a[0]);
    if (!p || !p->person_ext) return 1;
    // Any non-zero argument sets the bit and 0 clears it; the other flags are left alone.
    if (a[1]) p->person_ext->flags |= 0x2u;
    else p->person_ext->flags &= ~0x2u;
    return 0;
}

int32_t wacSsnTurn(const WacArgs& a) {
    DCB* p = biPerson(a[0]);
    if (!p) return 1;
    // Compass degrees run clockwise from north, while yaw runs the other way from the x axis,
    // hence 90 minus the angle. The result is in 1/65536 of a turn and the next line scales it to
    // 32 bits. Compass 0 gives 16384 and then 0x40000000, a quarter turn; compass 180 gives -16384
    // and then 0xC0000000.
    const int64_t compass = (int64_t(90) - a[1]) * 65536 / 360;
    p->heading = p->yaw = biWrap(compass * 65536);
    return 0;
}

// Only items are searched, so the id of a person gives 1 and no order is sent.
int32_t biVehicleMessage(int32_t id, int32_t subKind, int32_t value) {
    DCB* o = biFind(id, {BI_ITEMS});
    if (!o) return 1;
    event_ApplyOrder(o, subKind, value, 0, 0);
    return 0;
}
int32_t wacSsnCSpd(const WacArgs& a) { return biVehicleMessage(a[0], EVORDER_VEHICLE_10, a[1]); }
int32_t wacSsnPSpd(const WacArgs& a) { return biVehicleMessage(a[0], EVORDER_VEHICLE_11, a[1]); }

enum BiRange { BI_MIN, BI_MAX, BI_ATT };
void biSetRange(PersonExt* x, BiRange which, int32_t units) {
    // Whole units become fixed point: 50 is stored as 3276800.
    const int32_t v = biWrap(int64_t(units) * kBiUnit);
    if (which == BI_MIN) x->engage_min = v;
    if (which == BI_MAX) x->engage_max = v;
    if (which == BI_ATT) x->attack_max = v;
}
int32_t biSsnRange(const WacArgs& a, BiRange which) {
    DCB* p = biPerson(a[0]);
    if (!p || !p->person_ext) return 1;
    biSetRange(p->person_ext, which, a[1]);
    return 0;
}
// People without a person_ext are passed over. The result is 0 even when the group has no members,
// unlike the single-person form, which returns 1 when it finds no one.
int32_t biGroupRange(const WacArgs& a, BiRange which) {
    const int32_t units = a[1];
    biForGroup(a[0], {BI_PEOPLE}, [&](DCB* p) {
        if (p->person_ext) biSetRange(p->person_ext, which, units);
    });
    return 0;
}
int32_t wacSsnMin(const WacArgs& a) { return biSsnRange(a, BI_MIN); }
int32_t wacSsnMax(const WacArgs& a) { return biSsnRange(a, BI_MAX); }
int32_t wacSsnAtt(const WacArgs& a) { return biSsnRange(a, BI_ATT); }
int32_t wacGroupMin(const WacArgs& a) { return biGroupRange(a, BI_MIN); }
int32_t wacGroupMax(const WacArgs& a) { return biGroupRange(a, BI_MAX); }
int32_t wacGroupAtt(const WacArgs& a) { return biGroupRange(a, BI_ATT); }

int32_t wacSsnSpawn(const WacArgs& a) {
    DCB* p = biPerson(a[0]);
    if (!p) return 1;
    // The count is cut to 16 bits, so 70000 would be stored as 4464.
    p->respawns_left = int16_t(a[1]);
    return 0;
}
// Returns 1 whether or not the group had members, while wacSsnSpawn returns 0 on success; both
// values join the script's result.
int32_t wacGroupSpawn(const WacArgs& a) {
    const int16_t n = int16_t(a[1]);
    biForGroup(a[0], {BI_PEOPLE}, [n](DCB* p) { p->respawns_left = n; });
    return 1;
}
int32_t wacSsnHp(const WacArgs& a) {
    DCB* o = biFind(a[0], {BI_PEOPLE, BI_ITEMS, BI_DECORATIONS});
    if (!o) return 1;
    // Only the field is written. No kill action is issued here, as wacKillSsn would do.
    o->hit_points = int16_t(a[1]);
    return 0;
}
int32_t wacGroupHp(const WacArgs& a) {
    const int16_t hp = int16_t(a[1]);
    biForGroup(a[0], {BI_PEOPLE, BI_ITEMS, BI_DECORATIONS}, [hp](DCB* o) { o->hit_points = hp; });
    return 1;
}
// The group number goes to the event code unchecked, so the result is 0 even when the group has no
// door.
int32_t wacOpenDoors(const WacArgs& a) { return biDoAction(EVACT_OPEN_DOORS, a[0], 0, 0); }
int32_t wacCloseDoors(const WacArgs& a) { return biDoAction(EVACT_CLOSE_DOORS, a[0], 0, 0); }

// Works on the slot that wacSquadEvent last selected, so that condition must run first. A run
// count of 0 hides the slot from later searches. The two variables are cleared even when no valid
// slot is selected.
int32_t wacSquadClear(const WacArgs&) {
    const int32_t s = wac_State.selectedSlot;
    if (s >= 0 && s < WAC_SQUAD_SLOTS) wac_State.block.squadRuns[s] = 0;
    wac_State.vars[WACV_SQUADSSN] = wac_State.vars[WACV_SQUADWHO] = 0;
    return 0;
}

// Returns 1 when the switch was stored and 0 for a category outside 0 to 9. Any non-zero second
// argument turns the block on.
int32_t wacBlockFire(const WacArgs& a) {
    const int32_t c = a[0];
    if (c < 0 || c > 9) return 0;
    mission_BlockFire[c] = a[1] != 0;
    return 1;
}

// ---- variables (they write into their first argument's cell, whatever it is)

int32_t wacSet(const WacArgs& a) {
    // Copied before the write, so the result is the value read even when both arguments name the
    // same cell.
    const int32_t v = a[1];
    wac_Write(a.cell(0), v);
    return v;
}
int32_t wacAdd(const WacArgs& a) {
    const int32_t v = biWrap(int64_t(a[0]) + a[1]);
    wac_Write(a.cell(0), v);
    return v;
}
int32_t wacSub(const WacArgs& a) {
    // The result stops at 0 instead of going negative: 3 minus 5 gives 0. A difference too large
    // for 32 bits wraps.
    const int32_t v = a[0] < a[1] ? 0 : biWrap(int64_t(a[0]) - a[1]);
    wac_Write(a.cell(0), v);
    // Reads the cell again, so the script gets what is stored there after wac_Write.
    return *a.cell(0);
}
int32_t wacInc(const WacArgs& a) {
    wac_Write(a.cell(0), biWrap(int64_t(a[0]) + 1));
    return *a.cell(0);
}
int32_t wacDec(const WacArgs& a) {
    // A cell at 0 is not written at all, so counting down stops there; a value already below 0
    // keeps falling.
    if (a[0] != 0) wac_Write(a.cell(0), biWrap(int64_t(a[0]) - 1));
    return *a.cell(0);
}

// ---- animation and faces

int32_t biAnim(DCB* p, int32_t value) {
    if (!p) return 1;
    p->goal_id = value;
    return 0;
}
int32_t wacAnim(const WacArgs& a) { return biAnim(biMe(), a[0]); }
// The person comes from the script's context, not from an argument; when it is null biAnim returns
// 1.
int32_t wacNearAnim(const WacArgs& a) { return biAnim(wac_State.nearPerson, a[0]); }
int32_t wacSsnAnim(const WacArgs& a) { return biAnim(biPerson(a[0]), a[1]); }

int32_t biFace(DCB* p, int32_t gesture) {
    if (!p) return 1;
    // A handle of 0 means the person has no face, and a non-zero handle may still find none; both
    // cases end in the return of 1 below.
    FaceAttachment* f = p->face_handle ? face_Get(p->face_handle) : nullptr;
    if (!f) return 1;
    f->queued = gesture;
    f->queuedCount = kBiFaceTicks;
    return 0;
}
int32_t wacFace(const WacArgs& a) { return biFace(biMe(), a[0]); }
int32_t wacNearFace(const WacArgs& a) { return biFace(wac_State.nearPerson, a[0]); }
int32_t wacSsnFace(const WacArgs& a) { return biFace(biPerson(a[0]), a[1]); }

int32_t wacForceAnim(const WacArgs& a) {
    // The value stays in force until another call changes it; 0 switches it off. The chat line
    // below tells the player which of the two happened.
    wac_ForceAnim = a[0];
    char line[96];
    if (a[0]) std::snprintf(line, sizeof line, "force anim_%s", anim_GetName(a[0]));
    else std::snprintf(line, sizeof line, "force anim OFF");
    console_AddChatMessage(line, kBiTextColour, kBiTextTicks);
    return 0;
}

// ---- texts

// The text of argument 0, with " number" when `numbered`; null when the argument is no text.
const char* biText(const WacArgs& a, bool numbered, char* out, size_t size) {
    const char* t = a.text(0);
    if (!t) return nullptr;
    // The script's text is an argument of the format and never the format itself, so a percent
    // sign in it is shown as it stands. Longer text is cut to fit the buffer.
    if (numbered) std::snprintf(out, size, "%s %i", t, a[1]);
    else std::snprintf(out, size, "%s", t);
    return out;
}
// The `show` function picks the display; the rest is shared. The line lives in a local buffer, so
// `show` must not keep the pointer after it returns.
int32_t biShow(const WacArgs& a, bool numbered, void (*show)(const char*, uint32_t, int32_t)) {
    char line[96];
    if (!biText(a, numbered, line, sizeof line)) return 1;
    show(line, kBiTextColour, kBiTextTicks);
    return 0;
}
int32_t wacText(const WacArgs& a) { return biShow(a, false, console_AddMessage); }
int32_t wacTextN(const WacArgs& a) { return biShow(a, true, console_AddMessage); }
int32_t wacConsol(const WacArgs& a) { return biShow(a, false, console_AddChatMessage); }
int32_t wacConsolN(const WacArgs& a) { return biShow(a, true, console_AddChatMessage); }
int32_t biReport(const WacArgs& a, bool numbered) {
    char line[96];
    if (!biText(a, numbered, line, sizeof line)) return 1;
    // A true answer from the report box ends the program through fatalExit. Both hooks are called
    // without a null test, so they must be installed before a script can report.
    if (wac_State.hooks.reportBox(line)) wac_State.hooks.fatalExit();
    return 0;
}
int32_t wacReport(const WacArgs& a) { return biReport(a, false); }
int32_t wacReportN(const WacArgs& a) { return biReport(a, true); }

// ---- sounds and speech

bool biDialogOn() { return event_State.hooks.missionDialogOn && event_State.hooks.missionDialogOn(); }

int32_t wacSound(const WacArgs& a) {
    SndTrigSet* set = wac_SoundSetOf(a[0]);
    if (!set) return 1;
    // With mission dialog off, or with no hook installed, the sound is skipped but the action
    // still returns 0; only a missing sound set gives 1.
    if (biDialogOn()) wsnd_PlayPanned(set, biWrap(int64_t(a[1]) * kBiUnit), a[2]);
    return 0;
}
int32_t wacSs2Ssn(const WacArgs& a) {
    SndTrigSet* set = wac_SoundSetOf(a[0]);
    DCB* o = biFind(a[1], {BI_PEOPLE, BI_ITEMS, BI_DECORATIONS, BI_MARKERS});
    if (!set || !o) return 1;
    if (biDialogOn()) wsnd_PlayFrom(set, o->pos, o);
    return 0;
}
// Unlike wacSound and wacSs2Ssn, this does not ask whether mission dialog is on, so a sound at a
// target plays either way.
int32_t wacSound2Tgt(const WacArgs& a) {
    SndTrigSet* set = wac_SoundSetOf(a[0]);
    DCB* m = biTarget(a[1]);
    if (!set || !m) return 1;
    wsnd_PlayFrom(set, m->pos, m);
    return 0;
}
// The speaker and the followed object are separate: the plain speech actions pass the same person
// for both, and a null speaker is refused before the file is opened.
int32_t biSpeech(const char* file, DCB* speaker, DCB* followed, int32_t volume) {
    if (!file || !speaker) return 1;
    return wac_StartSpeechFile(file, speaker, followed, volume);
}
int32_t wacWave(const WacArgs& a) { return biSpeech(a.text(0), biMe(), biMe(), biWrap(int64_t(a[1]) * kBiUnit)); }
int32_t wacNearWave(const WacArgs& a) {
    DCB* p = wac_State.nearPerson;
    return biSpeech(a.text(0), p, p, biWrap(int64_t(a[1]) * kBiUnit));
}
int32_t wacSsnWave(const WacArgs& a) {
    DCB* p = biPerson(a[0]);
    return biSpeech(a.text(1), p, p, biWrap(int64_t(a[2]) * kBiUnit));
}
// The local player is the speaker and the named character is the one followed. Id 0 means follow
// no one; any other id must belong to a person or nothing plays. The volume is fixed, not taken
// from the script.
int32_t wacSsnRadio(const WacArgs& a) {
    DCB* followed = a[0] ? biPerson(a[0]) : nullptr;
    if (a[0] && !followed) return 1;
    return wac_StartSpeechFile(a.text(1), biMe(), followed, kBiRadioVolume);
}

// ---- effects and ammunition

ParticleSystem* biEffect(int32_t handle, const int32_t pos[3], const int32_t dir[3], DCB* owner) {
    EffectSpawn spawn{};
    spawn.handle = handle;
    spawn.owner = owner;
    for (int k = 0; k < 3; ++k) spawn.pos[k] = pos[k], spawn.dir[k] = dir[k];
    spawn.flags = 3;
    return pfx_Spawn(&spawn, nullptr);
}

// The unit direction of a heading and pitch.
void biFacing(const DCB* o, int32_t dir[3]) {
    int32_t sy = 0, cy = 0, sp = 0, cp = 0;
    math_SinCos(uint32_t(o->yaw), &sy, &cy);
    math_SinCos(uint32_t(o->pitch), &sp, &cp);
    dir[0] = int32_t((int64_t(cy) * cp) >> 38);
    dir[1] = int32_t((int64_t(sy) * cp) >> 38);
    dir[2] = sp >> 6;
}

int32_t wacTargetFx(const WacArgs& a) {
    // Number 0 is refused before the search, so a marker numbered 0 cannot be used here.
    return a[0] && biTarget(a[0]) ? biDoAction(EVACT_TARGET_EFFECTS, a[0], 0, 0) : 1;
}

int32_t wacFxRain(const WacArgs& a) {
    DCB* me = biMe();
    if (!a[0] || !me) return 1;
    const uint32_t s = wac_StepSeed();
    // One seed serves both axes: its high half shifts x and its low half shifts y. Each half is a
    // signed 16-bit number times 6, which spreads the effect up to 3 units either way; a high half
    // of 0x4000 gives 98304, or 1.5 units. The effect starts 8 units above the player.
    const int32_t pos[3] = {biWrap(int64_t(me->pos[0]) + int64_t(int16_t(s >> 16)) * 6),
                            biWrap(int64_t(me->pos[1]) + int64_t(int16_t(s & 0xFFFF)) * 6),
                            biWrap(int64_t(me->pos[2]) + 8 * kBiUnit)};
    const int32_t dir[3] = {0, 0, -kBiUnit / 2};
    biEffect(a[0], pos, dir, nullptr);
    return 0;
}

int32_t wacFx2Tgt(const WacArgs& a) {
    DCB* m = biTarget(a[1]);
    if (!a[0] || !m) return 1;
    int32_t dir[3];
    // The marker's own yaw and pitch aim the effect, so turning the marker in the mission turns
    // the effect.
    biFacing(m, dir);
    biEffect(a[0], m->pos, dir, m);
    return 0;
}

int32_t wacAmmoRain(const WacArgs& a) {
    DCB* me = biMe();
    if (!a[0] || !me) return 1;
    const uint32_t s = wac_StepSeed();
    PosRecord muzzle{};
    // The shifted seed divided by 32768 lies between -65536 and 65535, so times 25 it reaches up
    // to 25 units to either side. A seed of 0x00400000 gives 32768 and then 819200, or 12.5 units.
    // The sum is unsigned so that it wraps.
    muzzle.x = int32_t(uint32_t(me->pos[0]) + uint32_t(int32_t(s << 8) / 32768) * 25u);
    muzzle.y = int32_t(uint32_t(me->pos[1]) + uint32_t(int32_t(s << 16) / 32768) * 25u);
    muzzle.z = int32_t(uint32_t(me->pos[2]) + 10u * ((s & ~0xFFu) + 3u * uint32_t(kBiUnit)));
    muzzle.pitch = int32_t(kBiStraightDown);
    wpn_LaunchAmmo(&muzzle, me, a[0]);
    return 0;
}

// Picks a random point over the area, finds the floor there and launches the ammunition straight
// down from 200 to just under 250 units above that floor. No object is given as the shooter.
int32_t wacAmmoArea(const WacArgs& a) {
    int32_t b[6];
    if (!a[0] || !biArea(a[1], b)) return 1;
    const int64_t r1 = math_Rand3() & 0xFFFF, r2 = math_Rand3() & 0xFFFF, r3 = math_Rand3() & 0xFFFF;
    // A random 16-bit number serves as a fraction of the area's width. From 0 to 655360, a draw of
    // 0x8000 gives 327680, the middle; the upper edge itself is not reached unless the width is 0.
    // The height of 400 units above the area's bottom is only the start of the floor search.
    int32_t point[3] = {biWrap(b[0] + (int64_t(b[1]) - b[0]) * r1 / 65536),
                        biWrap(b[2] + (int64_t(b[3]) - b[2]) * r2 / 65536), biWrap(int64_t(b[4]) + 400 * kBiUnit)};
    const int32_t floor = world_GetFloorHeight(point, nullptr, nullptr, 0);
    PosRecord muzzle{};
    muzzle.x = point[0];
    muzzle.y = point[1];
    muzzle.z = biWrap(int64_t(floor) + 200 * kBiUnit + r3 * 50);
    muzzle.pitch = int32_t(kBiStraightDown);
    wpn_LaunchAmmo(&muzzle, nullptr, a[0]);
    return 0;
}

// The marker is where the shot starts, not where it lands: its position, yaw and pitch become the
// muzzle, and it is passed as the shooter.
int32_t wacAmmo2Tgt(const WacArgs& a) {
    DCB* m = biTarget(a[1]);
    if (!a[0] || !m) return 1;
    PosRecord muzzle{m->pos[0], m->pos[1], m->pos[2], m->yaw, m->pitch, 0};
    wpn_LaunchAmmo(&muzzle, m, a[0]);
    return 0;
}

// ---- environment (field of view, sky speed and height are targets the weather step moves to)

int32_t biColour(EnvColorRecord* record, const WacArgs& a) {
    // Packs the three arguments into the high, middle and low byte of a colour: 255, 128, 0 gives
    // 0xFF8000. Nothing is clamped, so a middle value of 256 carries into the high byte. The fade
    // lasts as long as the last wacColorFade said.
    env_FadeColorTo(record, uint32_t(biWrap(int64_t(a[0]) * 65536 + int64_t(a[1]) * 256 + a[2])), wac_State.fadeTicks);
    return 0;
}
// Changes no colour itself; it sets the time, given in seconds, for the colour actions that
// follow, so it must come before them. The time holds until it is set again.
int32_t wacColorFade(const WacArgs& a) {
    wac_State.fadeTicks = biWrap(int64_t(a[0]) * kMissionTicksPerSecond);
    return 0;
}
int32_t wacSun(const WacArgs& a) { return biColour(&env_State.sun, a); }
int32_t wacSky(const WacArgs& a) { return biColour(&env_State.sky, a); }
int32_t wacGround(const WacArgs& a) { return biColour(&env_State.groundTint, a); }
int32_t wacFloor(const WacArgs& a) { return biColour(&env_State.floor, a); }
int32_t wacCeiling(const WacArgs& a) { return biColour(&env_State.ceiling, a); }
int32_t wacCloud(const WacArgs& a) { return biColour(&env_State.cloud, a); }
int32_t wacFogColor(const WacArgs& a) { return biColour(&env_State.fog, a); }
int32_t wacSkyFogColor(const WacArgs& a) { return biColour(&env_State.skyFog, a); }
int32_t wacGain(const WacArgs& a) { return biColour(&env_State.gainTint, a); }
int32_t wacLightning(const WacArgs& a) {
    // Packed like the fading colours, but no fade time is passed.
    env_SetLightningColour(uint32_t(biWrap(int64_t(a[0]) * 65536 + int64_t(a[1]) * 256 + a[2])));
    return 0;
}
int32_t wacFov(const WacArgs& a) {
    env_SetFovTarget(biWrap(int64_t(a[0]) * kBiUnit));
    return 0;
}
int32_t wacSkySpeed(const WacArgs& a) {
    // The script's speed is in steps of 1/64 unit: 64 gives 65536, one whole unit.
    env_SetSkySpeedTarget(biWrap(int64_t(a[0]) * 1024));
    return 0;
}
int32_t wacSkyHeight(const WacArgs& a) {
    env_SetDomeHeightTarget(biWrap(int64_t(a[0]) * kBiUnit));
    return 0;
}
int32_t wacFogType(const WacArgs& a) {
    env_SetFogType(a[0]);
    // The renderer keeps its own fog settings, so it is told the new type as well, with the
    // distance turned from fixed point into units.
    r3d_SetFog(0.5f, float(env_State.fogDistance) / 65536.0f, a[0]);
    return 0;
}
// The fog distance moves to the target (2 units up to the far limit) in `ticks` steps.
void biFogTarget(int32_t units, int32_t ticks) {
    const int64_t farLimit = env_State.viewdistance;
    int64_t target = int64_t(units) * kBiUnit;
    // The far limit is applied first and the 2-unit minimum second, so the minimum wins should the
    // far limit be smaller.
    if (target > farLimit) target = farLimit;
    if (target < 2 * kBiUnit) target = 2 * kBiUnit;
    // ticks must not be 0. Half of it is added so that a growing distance rounds to the nearest
    // step, and the sign is dropped below because the step is passed as a size. From 100 to 200
    // units in 100 ticks, 6553650 / 100 gives 65536, one unit a tick.
    const int64_t step = (target + ticks / 2 - env_State.fogDistance) / ticks;
    env_SetFogTarget(int32_t(target), biWrap(step < 0 ? -step : step));
}
int32_t wacFogDist(const WacArgs& a) {
    // With a single tick the step equals the whole remaining distance.
    biFogTarget(a[0], 1);
    return 0;
}
int32_t wacMoveFog(const WacArgs& a) {
    const int64_t ticks = int64_t(a[1]) * kMissionTicksPerSecond;
    // A time of zero, below zero or beyond 32 bits becomes one tick, which keeps the division in
    // biFogTarget valid and makes the change immediate.
    biFogTarget(a[0], ticks > 0 && ticks < INT32_MAX ? int32_t(ticks) : 1);
    return 0;
}
int32_t wacSunFade(const WacArgs& a) {
    env_SunFade(a[0], a[1]);
    return 0;
}
int32_t wacQuake(const WacArgs& a) {
    env_StartQuake(biWrap(int64_t(a[0]) * 6));
    return 0;
}
int32_t wacFlash(const WacArgs&) {
    env_FlashNear();
    return 0;
}
int32_t wacFarFlash(const WacArgs&) {
    env_FlashFar();
    return 0;
}

// The position in the table is the number a call word carries, so the order must be that of the
// condition keywords. A new entry in the middle would shift the meaning of the ones after it.
constexpr WacOp kWacConditionOps[] = {
    wacPrevious,   wacChain,   wacLink,     wacElapse,     wacNever,    wacPast,        wacBefore,    wacOnTick,
    wacRandom,     wacOutside, wacLocation, wacArea,       wacArea3D,   wacSquadEvent,  wacTrue,      wacFalse,
    wacEq,         wacNe,      wacLt,       wacGt,         wacLe,       wacGe,          wacWaveReady, wacGroupDead,
    wacGroupAlive, wacSsnDead, wacSsnAlive, wacSsnWounded, wacSsnRide,  wacSsnRideSsn,  wacMeRide,    wacEvent,
    wacSsnGun,     wacSsnLoc,  wacSsnArea,  wacSsnArea3D,  wacDoorOpen, wacWeaponFired,
};
// Catches a missing or extra entry when compiling, but not two entries that changed places.
static_assert(sizeof kWacConditionOps / sizeof kWacConditionOps[0] == WAC_CONDITION_COUNT);

// Indexed by call number like the conditions. wacFogColor and wacSkyFogColor stand twice in a row
// because two numbers share one operation; dropping a repeat would shift the entries after it.
constexpr WacOp kWacActionOps[] = {
    wacSsnToWp,     wacGToWp,       wacKill,       wacRemove,     wacKillSsn,   wacRemoveSsn, wacTeleport,
    wacTeleSsn,     wacTargetFx,    wacAmmo2Tgt,   wacFx2Tgt,     wacAmmoRain,  wacAmmoArea,  wacFxRain,
    wacSound2Tgt,   wacFlash,       wacFarFlash,   wacQuake,      wacSet,       wacAdd,       wacSub,
    wacInc,         wacDec,         wacSound,      wacNearWave,   wacWave,      wacSsnWave,   wacSsnRadio,
    wacNearAnim,    wacSs2Ssn,      wacNearFace,   wacFace,       wacAnim,      wacForceAnim, wacSsnAnim,
    wacGroupMin,    wacGroupMax,    wacGroupAtt,   wacGroupSpawn, wacGroupHp,   wacSsnMin,    wacSsnMax,
    wacSsnAtt,      wacSsnSpawn,    wacSsnHp,      wacReport,     wacReportN,   wacText,      wacTextN,
    wacConsol,      wacConsolN,     wacOpenDoors,  wacCloseDoors, wacColorFade, wacSun,       wacSky,
    wacGround,      wacFloor,       wacCeiling,    wacLightning,  wacCloud,     wacFogColor,  wacFogColor,
    wacSkyFogColor, wacSkyFogColor, wacFov,        wacSkySpeed,   wacSkyHeight, wacFogType,   wacFogDist,
    wacMoveFog,     wacSunFade,     wacGain,       wacSsnPSpd,    wacSsnCSpd,   wacSsnUse,    wacSsnRelease,
    wacSsn2Ssn,     wacSsnFace,     wacSquadClear, wacSsnTurn,    wacSsnGuard,  wacBlockFire,
};
static_assert(sizeof kWacActionOps / sizeof kWacActionOps[0] == WAC_ACTION_COUNT);

}  // namespace

// The low 15 bits of the call word are the index and the WAC_CALL_ACTION bit picks the table. An
// index past the end gives the same answer as a missing object: 1 for an action, 0 for a
// condition.
int32_t wac_CallBuiltin(uint32_t callWord, const uint32_t* argWords, int32_t* const* argCells) {
    const uint32_t index = callWord & 0x7FFFu;
    const WacArgs args{argWords, argCells};
    if (callWord & WAC_CALL_ACTION) return index < uint32_t(WAC_ACTION_COUNT) ? kWacActionOps[index](args) : 1;
    return index < uint32_t(WAC_CONDITION_COUNT) ? kWacConditionOps[index](args) : 0;
}

int32_t* wac_MusicCell(int32_t n) { return n >= 0 ? music_VariableAddress(n) : nullptr; }

SndTrigSet* wac_SoundSetOf(int32_t value) {
    // The high half of the value picks the bank and the low half is the set number counted from 1.
    // 0x10003 means bank 1, index 2; a low half of 0 gives index -1 and so null.
    const int32_t bankNumber = value >> 16, index = (value & 0xFFFF) - 1;
    SndTrigBank* bank = bankNumber == 0 ? wsnd_BankB() : bankNumber == 1 ? wsnd_BankA() : nullptr;
    // A bank that is not loaded, has no sets or is too short gives null, which the sound actions
    // turn into a result of 1.
    if (!bank || !bank->sets || index < 0 || index >= bank->setCount) return nullptr;
    return &bank->sets[index];
}

int32_t wac_PersonModeByte(const DCB* person) { return person_ModeByte(person); }
int32_t wac_PersonFiringWord(const DCB* person) { return person_FiringWord(person); }
