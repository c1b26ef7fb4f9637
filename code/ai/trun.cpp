// The transport runs' table, their states and their save chunk. Every reference goes through
// dcb_FromHandle each update, so an object deleted by anyone else reads as gone: a crew member as
// dead, a helicopter as lost (the run lands its people without it), a subject as nothing to sway.
#include "ai/trun.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/aiveh.h"
#include "character/person_state.h"
#include "character/player.h"
#include "engine/bytes.h"
#include "engine/math.h"
#include "world/dcb.h"
#include "world/dcb_handle.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/person_flags.h"
#include "world/tick.h"
#include "world/world_state.h"

// Each call of helievac_UpdateAll moves the casualty runs one step through a chain of numbered
// states. A foot run enters at state 0 with its crew at the marker; a helicopter run enters at 4,
// flies in through 5 and 6, and joins the same path at 0. Both then go through 1 (pause and take
// up), 2 (walk to the helicopter), 3, 7 (climb) and 8 (leave and delete) to 9, finished. Active
// runs fill the front of the runs array, and count says how many there are. Saving swaps handles
// for object indices, and restoring swaps them back.
HelievacState helievac_State;

namespace {

// Positions and distances are 16.16 fixed point, so U is one unit. 600 * U is 39,321,600, which
// still fits an int32_t.
constexpr int32_t U = 0x10000;
constexpr int32_t kTrunFinished = 9;

// Handle 0 stands for no object and gives null without a lookup.
DCB* trunObj(int32_t handle) { return handle ? dcb_FromHandle(handle) : nullptr; }

// Null counts as not alive. A dead object may still be found through its handle, so "found" and
// "alive" are separate tests in helievac_UpdateRun.
bool trunAlive(const DCB* o) { return o && !(o->flags & DCB_DESTROYED) && o->hit_points > 0; }

int32_t trunNow() { return world_State.tickCount; }

// Straight-line distance in whole units (floating point, truncated).
int32_t trunDistance(const DCB* a, const DCB* b) {
    // The sum is taken in units and scaled back by U at the end, so the result is 16.16 again: 3
    // units apart in x and 4 in y give 5 * U.
    double sum = 0;
    for (int32_t k = 0; k < 3; ++k) {
        const double d = (static_cast<double>(a->pos[k]) - b->pos[k]) / U;
        sum += d * d;
    }
    return static_cast<int32_t>(std::sqrt(sum) * U);
}

// Null when the helicopter is missing, dead or has no AI block, so states 7 and 8 handle a foot
// run and a lost helicopter the same way. The plain helicopter pointer can be set while this is
// null.
AIVehicleBlock* trunAi(const HeliRun* r) {
    DCB* h = trunObj(r->helicopter);
    return h && trunAlive(h) ? h->vehicle_ai : nullptr;
}

// Replaces whatever order the soldier had. A null soldier, extension or target makes it do
// nothing, so callers can pass crew that may be gone.
void trunOrderGoTo(DCB* soldier, DCB* target) {
    if (!soldier || !soldier->person_ext || !target) return;
    // The person's orders read {switch on, order code, value}: code 125 walks to the object whose
    // mission id the value gives; the switch holds the order's mode.
    PersonExt* x = soldier->person_ext;
    x->order_switch = 2;
    x->order_value1 = ORDER_STATION;
    x->order_value2 = target->mission_id;
    x->target = target;
    x->station_object = nullptr;  // looked up by the mission id at the next decision
}

// Bit 1 (value 2) of the extension's flags is the hold. State 1 sets it on the first crew member
// for the pause and takes it off both before they walk on.
void trunSetHold(DCB* soldier, bool on) {
    if (!soldier || !soldier->person_ext) return;
    if (on) soldier->person_ext->flags |= 2u;
    else soldier->person_ext->flags &= ~2u;
}

// Replaces the whole fixed route: the point in the first three slots and the radius in the fourth.
// State 7 reads the first two back, so they must stay x and y.
void trunFixedRoute(DCB* helo, int32_t x, int32_t y, int32_t z, int32_t radius) {
    if (!helo || !helo->vehicle_ai) return;
    AIVehRoute& route = helo->vehicle_ai->route;
    route.kind = AIVEH_ROUTE_FIXED;
    route.fixed[0] = x;
    route.fixed[1] = y;
    route.fixed[2] = z;
    route.fixed[3] = radius;
}

// Crew standing on the helicopter's floor as it takes off and leaves hold still there (their walk
// to it would take them on about the cabin and over its edge), so that it carries them away.
void trunHoldAboard(const DCB* helo, DCB* crew1, DCB* crew2) {
    // The test is on the parent, so a member left on the ground keeps its flag as it is. This
    // switches the hold on but never off.
    for (DCB* c : {crew1, crew2})
        if (helo && c && c->parent == helo) trunSetHold(c, true);
}

// The carrier takes the subject up: it becomes the subject's carrier and its own (a person whose
// carrier is itself walks backwards, dragging), and a dead subject's body follows its carrier's
// hand from then on.
void trunTakeUp(DCB* carrier, DCB* subject) {
    // A null or dead carrier fails here, so the run goes on with nobody carrying. A living subject
    // gets just the link to its carrier; its action and orders change only when it is flagged
    // dead.
    if (!subject || !trunAlive(carrier)) return;
    subject->dragger = carrier;
    carrier->dragger = carrier;
    if (subject->flags & PERSON_DEAD) {
        subject->goal_id = ACT_DRAGGEE;
        subject->orders = 0;
    }
}

void trunSpeed(DCB* helo, int32_t kmh) { aiveh_Post(helo, AIVEH_MSG_PATROL_SPEED, 0.0f, kmh); }

// A coordinate plus an offset, kept inside the 32-bit range (saved and mission positions may be extreme).
int32_t trunAdd(int64_t a, int64_t b) {
    // The sum is made in 64 bits and clamped: INT32_MAX plus U stays INT32_MAX instead of wrapping
    // to a far negative coordinate.
    const int64_t v = a + b;
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Drops 22 fraction bits, so a sine or cosine of 0x400000 counts as 1.0: 30 * U times 0x200000
// gives 15 * U. The product is formed in 64 bits because it would overflow 32.
int32_t trunFixMul(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 22); }

// The casualty sways while the crew walk to it and while the helicopter comes in.
void trunSway(const HeliRun* r) {
    DCB* subject = trunObj(r->subject);
    if (!subject) return;
    // Unsigned, so the shifts below wrap as full circles: t << 26 repeats every 64 ticks and t <<
    // 22 every 1024, which lays a slow swell over a quick swing.
    const uint32_t t = static_cast<uint32_t>(trunNow());
    int32_t s26, c26, s22, c22;
    math_SinCos(t << 26, &s26, &c26);
    math_SinCos(t << 22, &s22, &c22);
    const int32_t c = trunFixMul(0x0FA4FA40, c26);
    int32_t a = trunFixMul(c22, c);
    // A swing past the limit falls to 0; it is not held at the limit.
    if (a > 0x0AAAAAA0 || a < -0x0AAAAAA0) a = 0;
    const int32_t b = trunFixMul(trunFixMul(s22, 0x0FA4FA40), s26);
    subject->prev_pos[4] = a >> 3;
    subject->prev_pos[5] = static_cast<int32_t>((static_cast<int64_t>(a) - b) >> 2);
}

void trunDelete(int32_t* handle) {
    // The handle is zeroed even when the object had already gone, so nothing later looks up a
    // stale reference.
    if (DCB* o = trunObj(*handle)) dcb_Delete(o);
    *handle = 0;
}

// Finds the first marker item whose orders field equals the run number. Entries with def_index 0
// are empty and skipped; null means no run can start.
DCB* trunMarker(int32_t run) {
    for (int32_t i = 0; i < dcb_Arrays.markerCount; ++i) {
        DCB* m = &dcb_Arrays.markers[i];
        if (m->def_index && m->def && m->def->id == kHeliMarkerItem && m->orders == run) return m;
    }
    return nullptr;
}

// `aiName` (or null) is the name the object's AI reads its parameters by: written before the class
// sets the object up, since a vehicle's AI block takes its parameter file there.
DCB* trunSpawn(const int32_t pos[6], int32_t itemId, int32_t missionId, bool person, const char* aiName) {
    // An index of 0 or less means the id is unknown, and the id is compared again before the
    // definition is used.
    const int32_t index = itemdef_FindById(itemId);
    ItemDef* def = index > 0 ? itemdef_Get(index) : nullptr;
    if (!def || def->id != itemId) return nullptr;
    // Only a template on the stack: the copy placed in the people or item array is the real
    // object, so everything after the copy must work on o.
    DCB made{};
    made.def_index = index;
    made.def = def;
    made.pos[0] = pos[0];
    made.pos[1] = pos[1];
    made.pos[2] = pos[2];
    made.yaw = pos[3];
    made.mission_id = missionId;
    // The same side that helievac_FindFriend looks for.
    made.side = 1;
    made.event = def->event;
    made.think = def->think;  // the move class: without it a spawned vehicle never moves
    made.think2 = def->think2;
    // The definition's models (loaded when the run's types were enabled): the helicopter's hull is
    // what its crew stand on while it flies, and its wreck models are what it breaks into.
    if (!def->models[0] && def->graphic[0]) dcb_EnableItemType(index);
    made.model = def->models[0];
    made.model_dead = def->models[1];
    made.model_husk_final = def->models[2];
    made.meter2 = def->mana;
    DCB* o = person ? dcb_CopyToPeople(&made) : dcb_CopyToItems(&made);
    if (!o) return nullptr;
    dcb_ResetHitPoints(o);
    dcb_SetLiveFlag(o);
    dcb_SetupModel(o);
    // The extension must exist before the name can be written, and both must come before
    // def->spawn. With a null name neither step runs here.
    if (aiName && !o->person_ext) dcb_AttachPersonExt(o);
    if (aiName && o->person_ext) std::snprintf(o->person_ext->ai_name, sizeof o->person_ext->ai_name, "%s", aiName);
    if (def->spawn) def->spawn(o);
    return o;
}

// A free record for a new run: null when 8 are active or the subject or marker is missing.
HeliRun* trunBegin(int32_t subjectId, int32_t run, DCB** subject, DCB** marker) {
    HelievacState& s = helievac_State;
    *subject = dcb_FindById(subjectId);
    *marker = trunMarker(run);
    // Both lookups are done before this test, so the caller's pointers are filled even on failure,
    // but they may be null.
    if (!*subject || !*marker || s.count >= kHeliRuns) return nullptr;
    // The first slot past the active runs. It is not claimed until the caller raises count, so a
    // caller that uses the record has to do that itself.
    HeliRun* r = &s.runs[s.count];
    *r = HeliRun{};
    r->subject = dcb_Handle(*subject);
    return r;
}

void trunRadio() {
    DCB* friendPerson = helievac_FindFriend();
    // Recorded even when no friend is near or no hook is installed; the sound itself needs both.
    helievac_State.lastRadio = "BrnB086C.wav";
    if (friendPerson && helievac_State.hooks.radioLine)
        helievac_State.hooks.radioLine(friendPerson, "BrnB086C.wav", 100);
}

void trunClearOption(DCB* crew1) {
    if (crew1 && crew1->person_ext) crew1->person_ext->distances[0] = 0;
}

}  // namespace

// Drops the runs without deleting their objects. Unused slots get state 9, and the radio hook
// stays installed.
void helievac_Reset() {
    HelievacState& s = helievac_State;
    s.count = 0;
    for (HeliRun& r : s.runs) {
        r.subject = r.crew1 = r.crew2 = r.helicopter = 0;
        r.started = r.carrier = r.waitUntil = 0;
        r.state = kTrunFinished;
    }
}

void helievac_EnableTypes() {
    for (int32_t id : {kHeliCrewItem1, kHeliCrewItem2, kHeliItem}) {
        const int32_t index = itemdef_FindById(id);
        // An id without a definition is skipped, so one missing type does not stop the others from
        // being enabled.
        if (index > 0) dcb_EnableItemType(index);
    }
}

bool helievac_IsActive() { return helievac_State.count != 0; }

// A kind other than 1 or 2 starts nothing.
void helievac_Start(int32_t kind, int32_t subjectId, int32_t run) {
    if (kind == 1) helievac_StartFootRun(subjectId, run);
    else if (kind == 2) helievac_StartHeliRun(subjectId, run);
}

// Returns without a trace when trunBegin refuses. No helicopter handle is set, which is how the
// later states know that this run goes on foot.
void helievac_StartFootRun(int32_t subjectId, int32_t runNumber) {
    DCB *subject = nullptr, *marker = nullptr;
    HeliRun* r = trunBegin(subjectId, runNumber, &subject, &marker);
    if (!r) return;
    const int32_t at[6] = {marker->pos[0], marker->pos[1], marker->pos[2], marker->yaw, 0, 0};
    DCB* crew1 = helievac_SpawnCrew(at, kHeliCrewItem1, kHeliCrewId1);
    DCB* crew2 = helievac_SpawnCrew(at, kHeliCrewItem2, kHeliCrewId2);
    r->crew1 = dcb_Handle(crew1);
    r->crew2 = dcb_Handle(crew2);
    std::memcpy(r->landing, marker->pos, sizeof r->landing);
    r->state = 0;
    trunClearOption(crew1);
    trunOrderGoTo(crew1, subject);
    // The second member follows the first, not the subject, so only the first one's arrival
    // matters in state 0.
    trunOrderGoTo(crew2, crew1);
    ++helievac_State.count;
    world_RebuildNeighbourLists();
    trunRadio();
    subject->timer = 10000;
}

// Starts the helicopter 600 units along +x from the marker and 80 above it. Its yaw of 0x7FFFFF80
// is almost half a circle, so it faces back towards the marker.
void helievac_StartHeliRun(int32_t subjectId, int32_t runNumber) {
    DCB *subject = nullptr, *marker = nullptr;
    HeliRun* r = trunBegin(subjectId, runNumber, &subject, &marker);
    if (!r) return;
    std::memcpy(r->landing, marker->pos, sizeof r->landing);
    r->state = 4;
    const int32_t at[6] = {static_cast<int32_t>(static_cast<int64_t>(marker->pos[0]) + 600 * U),
                           marker->pos[1],
                           static_cast<int32_t>(static_cast<int64_t>(marker->pos[2]) + 80 * U),
                           0x7FFFFF80,
                           0,
                           0};
    DCB* helo = helievac_SpawnHelo(at);
    r->helicopter = dcb_Handle(helo);
    if (helo && helo->vehicle_ai) {
        // The first goal is a point 35 units above the landing place. The descent to the ground is
        // ordered only when state 5 finds the helicopter close.
        trunFixedRoute(helo, r->landing[0], r->landing[1], trunAdd(r->landing[2], 35 * U), 20 * U);
        aiveh_Post(helo, AIVEH_MSG_ORDER, 0.0f, 5);
        trunSpeed(helo, 120);
        helo->vehicle_ai->rotorSpeed = 0x0CCCCCC0u;
    }
    if (helo) {
        int32_t sy, cy;
        math_SinCos(static_cast<uint32_t>(helo->yaw), &sy, &cy);
        // Places the crew relative to the hull: a quarter unit along its heading, less an eighth
        // in x and y, and 1.5 units below its origin. They face a quarter turn from the
        // helicopter's yaw, and the second stands a quarter unit further in x and y.
        const int32_t crewAt[6] = {trunAdd(helo->pos[0], trunFixMul(U / 4, cy) - U / 8),
                                   trunAdd(helo->pos[1], trunFixMul(U / 4, sy) - U / 8),
                                   trunAdd(helo->pos[2], -3 * U / 2),
                                   static_cast<int32_t>(static_cast<uint32_t>(helo->yaw) - 0x3FFFFFC0u),
                                   0,
                                   0};
        DCB* crew1 = helievac_SpawnCrew(crewAt, kHeliCrewItem1, kHeliCrewId1);
        const int32_t crew2At[6] = {trunAdd(crewAt[0], U / 4), trunAdd(crewAt[1], U / 4), crewAt[2], crewAt[3], 0, 0};
        DCB* crew2 = helievac_SpawnCrew(crew2At, kHeliCrewItem2, kHeliCrewId2);
        // trunHoldAboard recognises crew on board by this link, so it must name the helicopter
        // itself.
        if (crew1) crew1->parent = helo;
        if (crew2) crew2->parent = helo;
        trunClearOption(crew1);
        r->crew1 = dcb_Handle(crew1);
        r->crew2 = dcb_Handle(crew2);
    }
    // The run counts from here even if the helicopter could not be spawned; state 4 then finds no
    // helicopter and passes on to 7.
    ++helievac_State.count;
    world_RebuildNeighbourLists();
    subject->timer = 30000;
    r->started = 0;
}

DCB* helievac_SpawnCrew(const int32_t pos[6], int32_t itemId, int32_t missionId) {
    DCB* o = trunSpawn(pos, itemId, missionId, true, nullptr);
    // Crew are spawned without an AI name, so trunSpawn attaches no extension. The order and hold
    // helpers need one and do nothing without it.
    if (o && !o->person_ext) dcb_AttachPersonExt(o);
    return o;
}

DCB* helievac_SpawnHelo(const int32_t pos[6]) { return trunSpawn(pos, kHeliItem, kHeliId, false, "H_VhelmN"); }

// Returns the nearest living person of side 1 other than the local player, or null when there is
// no local player or nobody is in range.
DCB* helievac_FindFriend() {
    const DCB* me = localperson_State.object;
    if (!me) return nullptr;
    DCB* best = nullptr;
    int32_t bestDistance = INT32_MAX;
    for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        if (!p->def_index || p == me || p->side != 1 || !trunAlive(p)) continue;
        // The differences are taken in 64 bits and checked against a box of 40 units each way
        // before they are narrowed, so distant positions cannot wrap into range.
        const int64_t dx = static_cast<int64_t>(p->pos[0]) - me->pos[0],
                      dy = static_cast<int64_t>(p->pos[1]) - me->pos[1];
        if (dx > 40 * U || dx < -40 * U || dy > 40 * U || dy < -40 * U) continue;
        // Height counts half: someone 10 units above is treated as 5 away. The halving also makes
        // even the largest height difference fit an int32_t.
        const int32_t d = math_FastDistance(static_cast<int32_t>(dx), static_cast<int32_t>(dy),
                                            static_cast<int32_t>((static_cast<int64_t>(p->pos[2]) - me->pos[2]) / 2));
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    return best;
}

void helievac_UpdateAll() {
    HelievacState& s = helievac_State;
    for (int32_t i = 0; i < s.count;) {
        // Removal closes the gap and keeps the order of the rest. The index stays where it is, so
        // the run that moved into this slot is still updated in this pass. A run that finishes in
        // its own update stays in count until the next pass.
        if (s.runs[i].state == kTrunFinished) {
            for (int32_t k = i; k + 1 < s.count; ++k) s.runs[k] = s.runs[k + 1];
            --s.count;
            s.runs[s.count] = HeliRun{};
            // Set explicitly so that the vacated slot reads as finished and not as a run at state
            // 0.
            s.runs[s.count].state = kTrunFinished;
            continue;
        }
        helievac_UpdateRun(&s.runs[i]);
        ++i;
    }
}

// References are resolved once at the top, so each state works on the objects as they were when
// the update began. A state change takes effect at the next update, except from 4 to 5, which can
// run on within one.
void helievac_UpdateRun(HeliRun* r) {
    DCB* subject = trunObj(r->subject);
    DCB* crew1 = trunObj(r->crew1);
    DCB* crew2 = trunObj(r->crew2);
    DCB* helo = trunObj(r->helicopter);
    AIVehicleBlock* ai = trunAi(r);
    switch (r->state) {
    case 0:
        trunSway(r);
        r->started = 1;
        if (ai) ai->goal.heading = r->heading;
        // With the first member dead or the subject gone, the run moves on with carrier still 0,
        // so nobody takes the subject up. Otherwise the member must come within 1.125 units.
        if (!trunAlive(crew1) || !subject) {
            r->state = 1;
            r->waitUntil = 0;
        } else if (trunDistance(crew1, subject) < U + U / 8) {
            r->state = 1;
            r->carrier = 1;
            r->waitUntil = 0;
        }
        break;
    case 1:
        // A waitUntil of 0 means the pause has not begun, which is why state 0 zeroes it. The end
        // tick is set once and then waited for.
        if (r->waitUntil == 0) {
            r->waitUntil = trunNow() + kHeliRunPause;
            trunSetHold(crew1, true);
        }
        if (ai) ai->goal.heading = r->heading;
        if (trunNow() < r->waitUntil) break;
        if (DCB* carrier = r->carrier == 1 ? crew1 : r->carrier == 2 ? crew2 : nullptr) trunTakeUp(carrier, subject);
        // On foot there is no helicopter to walk to, so the crew keep their earlier orders.
        if (helo) {
            trunOrderGoTo(crew1, helo);
            trunOrderGoTo(crew2, helo);
        }
        trunSetHold(crew1, false);
        trunSetHold(crew2, false);
        r->state = 2;
        break;
    case 2: {
        if (!helo) {
            r->state = 3;
            break;
        }
        if (ai) ai->goal.heading = r->heading;
        const bool c1 = trunAlive(crew1), c2 = trunAlive(crew2);
        // The first member decides while alive: at 5 units away it keeps the run waiting even if
        // the second is 1 unit away. The second counts only once the first is dead, and with both
        // dead the run leaves at once.
        if ((c1 && trunDistance(crew1, helo) < 2 * U) || (!c1 && c2 && trunDistance(crew2, helo) < 2 * U) ||
            (!c1 && !c2))
            r->state = 3;
        break;
    }
    case 3:
        trunHoldAboard(helo, crew1, crew2);
        r->state = 7;
        break;
    case 4:
    case 5:
        if (!helo) {
            r->state = 7;  // the helicopter is gone: the run ends at the take-off step
            break;
        }
        // A route distance of 0 is taken as not measured yet and ignored. Under 40 units the
        // helicopter slows to 20; under 5 it is sent down to the landing place. At 4 units both
        // steps happen in the same update.
        if (r->state == 4 && ai && ai->route.distance != 0 && ai->route.distance < 40 * U) {
            trunSpeed(helo, 20);
            r->state = 5;
        }
        if (r->state == 5 && ai && ai->route.distance != 0 && ai->route.distance < 5 * U) {
            trunFixedRoute(helo, r->landing[0], r->landing[1], r->landing[2], 20 * U);
            trunSpeed(helo, 0);
            r->state = 6;
        }
        trunSway(r);
        break;
    case 6: {
        if (!helo) {
            r->state = 7;
            break;
        }
        if (subject) {
            // The angle word of a bearing from -pi to pi: through a signed 64-bit value, so a bearing
            // west of the helicopter wraps instead of converting a negative number to unsigned.
            const uint32_t bearing = static_cast<uint32_t>(
                static_cast<int64_t>(std::atan2(static_cast<double>(subject->pos[1]) - helo->pos[1],
                                                static_cast<double>(subject->pos[0]) - helo->pos[0]) *
                                     (4294967296.0 / 6.283185307179586)));
            // Turns the helicopter about 93 degrees from the subject's bearing (0x42000000 of a
            // full 2^32 circle), so its side faces the subject. If the subject is gone, the last
            // heading stays.
            r->heading = static_cast<int32_t>(bearing + 0x42000000u);
        }
        if (ai) {
            ai->goal.heading = r->heading;
            int32_t s, c;
            math_SinCos(static_cast<uint32_t>(r->heading), &s, &c);
            // The goal is a point 30 units from the landing place along the heading, at landing
            // height.
            trunFixedRoute(helo, trunAdd(r->landing[0], trunFixMul(30 * U, c)),
                           trunAdd(r->landing[1], trunFixMul(30 * U, s)), r->landing[2], 20 * U);
        }
        // An unchanged height since the previous position is taken as having landed. Only then do
        // the crew set out, and the run joins the foot run's path at state 0 with no carrier
        // chosen.
        if (helo->pos[2] == helo->prev_pos[2]) {
            trunOrderGoTo(crew1, subject);
            trunOrderGoTo(crew2, crew1);
            r->carrier = 0;
            r->state = 0;
        }
        break;
    }
    case 7:
        trunHoldAboard(helo, crew1, crew2);
        if (!ai) {
            r->state = 8;
            break;
        }
        ai->route.kind = AIVEH_ROUTE_FIXED;
        // Climbs before flying off. With the landing place at height 10, it aims for 65 and stays
        // in this state until it passes 45, keeping the x and y of the route it already had.
        if (static_cast<int64_t>(helo->pos[2]) < static_cast<int64_t>(r->landing[2]) + 35 * U) {
            trunFixedRoute(helo, ai->route.fixed[0], ai->route.fixed[1], trunAdd(r->landing[2], 55 * U), 20 * U);
        } else {
            trunFixedRoute(helo, trunAdd(r->landing[0], 600 * U), ai->route.fixed[1], trunAdd(r->landing[2], 80 * U),
                           20 * U);
            trunSpeed(helo, 120);
            // Discards the distance to the old goal. Left in place, a value under 30 units would
            // make state 8 delete everyone at once.
            ai->route.distance = 0;
            r->state = 8;
        }
        break;
    case 8:
        trunHoldAboard(helo, crew1, crew2);
        // On foot, or with the helicopter lost, the people are deleted at once; a wreck is left
        // where it is. A foot run gets here four updates after its pause ends.
        if (!ai) {
            trunDelete(&r->subject);
            trunDelete(&r->crew1);
            trunDelete(&r->crew2);
            r->state = kTrunFinished;
        } else if (ai->route.distance != 0 && ai->route.distance < 30 * U) {
            trunDelete(&r->subject);
            trunDelete(&r->crew1);
            trunDelete(&r->crew2);
            trunDelete(&r->helicopter);
            r->state = kTrunFinished;
        }
        break;
    default: r->state = kTrunFinished; break;
    }
}

// ---- the save chunk ----

namespace {

// Handles mean something only while the game runs, so the chunk stores the object's place in the
// block instead.
int32_t trunIndexOf(int32_t handle) { return dcb_PersonIndex(trunObj(handle)); }

// A saved 1-based index back to a handle; false when the index names no object of the block.
bool trunHandleOf(int64_t index, int32_t* handle) {
    *handle = 0;
    // Index 0 is a valid "none". An index that points to an empty slot also succeeds but gives
    // handle 0, so the object reads as gone.
    if (index == 0) return true;
    if (index < 0 || index > DCB_TOTAL) return false;
    DCB* o = dcb_PersonFromIndex(static_cast<int32_t>(index));
    if (!o) return false;
    *handle = o->def_index ? dcb_Handle(o) : 0;
    return true;
}

}  // namespace

// Writes every slot, active or not, since helievac_Restore checks every one of them.
void helievac_Save(uint8_t chunk[kHeliRunChunk]) {
    std::memset(chunk, 0, kHeliRunChunk);
    for (int32_t i = 0; i < kHeliRuns; ++i) {
        const HeliRun& r = helievac_State.runs[i];
        uint8_t* p = chunk + i * kHeliRunBytes;
        put_u32le(p + 0, static_cast<uint32_t>(trunIndexOf(r.subject)));
        put_u32le(p + 4, static_cast<uint32_t>(trunIndexOf(r.crew1)));
        put_u32le(p + 8, static_cast<uint32_t>(trunIndexOf(r.crew2)));
        put_u32le(p + 12, static_cast<uint32_t>(trunIndexOf(r.helicopter)));
        for (int32_t k = 0; k < 3; ++k) put_u32le(p + 16 + 4 * k, static_cast<uint32_t>(r.landing[k]));
        put_u32le(p + 28, static_cast<uint32_t>(r.heading));
        put_u32le(p + 32, static_cast<uint32_t>(r.state));
        put_u32le(p + 36, static_cast<uint32_t>(r.started));
        put_u32le(p + 40, static_cast<uint32_t>(r.carrier));
        put_u32le(p + 44, static_cast<uint32_t>(r.waitUntil));
    }
    // The count sits right behind the first record's twelve 4-byte fields, so the record stride
    // has to leave that word free. It is written after the loop.
    put_u32le(chunk + 48, static_cast<uint32_t>(helievac_State.count));
}

// Returns 1 on success and 0 on a null or invalid chunk. The objects must already be back in their
// slots, because the saved indices are turned into handles here.
int32_t helievac_Restore(const uint8_t* chunk) {
    if (!chunk) return 0;
    const int64_t count = static_cast<int32_t>(get_u32le(chunk + 48));
    if (count < 0 || count > kHeliRuns) return 0;
    // Read into a local array first, so a bad record leaves the current runs untouched.
    HeliRun runs[kHeliRuns] = {};
    for (int32_t i = 0; i < kHeliRuns; ++i) {
        const uint8_t* p = chunk + i * kHeliRunBytes;
        HeliRun& r = runs[i];
        int32_t* refs[4] = {&r.subject, &r.crew1, &r.crew2, &r.helicopter};
        for (int32_t k = 0; k < 4; ++k)
            if (!trunHandleOf(static_cast<int32_t>(get_u32le(p + 4 * k)), refs[k])) return 0;
        for (int32_t k = 0; k < 3; ++k) r.landing[k] = static_cast<int32_t>(get_u32le(p + 16 + 4 * k));
        r.heading = static_cast<int32_t>(get_u32le(p + 28));
        r.state = static_cast<int32_t>(get_u32le(p + 32));
        r.started = static_cast<int32_t>(get_u32le(p + 36));
        r.carrier = static_cast<int32_t>(get_u32le(p + 40));
        r.waitUntil = static_cast<int32_t>(get_u32le(p + 44));
        // Applies to slots past count as well: one bad value anywhere rejects the whole chunk.
        if (r.state < 0 || r.state > kTrunFinished || r.carrier < 0 || r.carrier > 2) return 0;
        if (i < count && !r.subject && r.state != kTrunFinished) r.state = kTrunFinished;  // its people are gone
    }
    std::memcpy(helievac_State.runs, runs, sizeof runs);
    helievac_State.count = static_cast<int32_t>(count);
    return 1;
}
