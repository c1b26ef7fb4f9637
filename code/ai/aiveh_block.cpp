// AI vehicle blocks, the state machine and the delayed message queue.
//
// Messages are 20-byte records {kind, code, block index, delay (float seconds), argument, 0}. The
// pump ages only the messages queued when it starts (a message posted while it runs, by a handler,
// waits for the next pump) and removes a delivered one by moving the last into its slot; the walk
// never reads past the live count. Object arguments (the attacker of kind 1) travel as dcb_Handle
// words, so a message about an object deleted meanwhile names nothing rather than its slot's next
// occupant.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/ai.h"
#include "ai/aiveh.h"
#include "ai/gunship.h"
#include "character/player.h"
#include "engine/math.h"
#include "engine/util.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "weapons/round.h"
#include "weapons/round_hit.h"
#include "world/class_util.h"
#include "world/dcb.h"
#include "world/dcb_handle.h"
#include "world/fall.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/mission_load.h"

// Drives AI vehicles through a table of state handlers. The class event calls and the message pump
// both run a handler of the current state, which asks for another state by writing nextState;
// aiveh_ChangeState then runs the exit and enter handlers. Setup takes a pool block, fills it from
// the parameter record and enters the start state directly. Hits are queued and reach the state's
// message handler through the pump. All of it works on this one record, whose member order
// aiveh_ClearAll relies on. A handler may delete its vehicle, so callers compare vehicle_ai with
// their block afterwards.
AivehState aiveh_State;

namespace {

// The messages of the current pump that are still to be examined: slot i is marked while it holds a
// message that was queued when the pump began.
bool g_aivehMarked[kAivehQueue];

// Fills the table slots of states with nothing to do, so the callers can run enter, update and
// exit without a null test.
void aivehNone(DCB*) {}
int32_t aivehDefaultMessage(DCB*, const AIVehMessage*) { return 0; }
// For the dead states: messages count as handled and change nothing, so no late hit or order can
// bring a wreck back.
int32_t aivehAcceptAll(DCB*, const AIVehMessage*) { return 1; }

// Null for a null vehicle as well as for one without a block, so one test covers both.
AIVehicleBlock* aivehBlockOf(DCB* v) { return v ? v->vehicle_ai : nullptr; }

// Common message handler of the helicopter states FOLLOWWP, COMBAT, EVADE, FORMATION, WINGMAN and
// of the ground states FOLLOWWP, COMBAT, EVADE, FORMATION.
int32_t aivehCommonStateMessage(DCB* v, const AIVehMessage* m, bool helo) {
    // Both shared handlers return 1 for a vehicle without a block, which is why b is used below
    // without a null test.
    if (aiveh_HandleCommonMessage(v, m)) return 1;
    if (aiveh_HandleWingmanOrder(v, m)) return 1;
    AIVehicleBlock* b = aivehBlockOf(v);
    const int32_t dying = helo ? AIVEH_HELO_DYING : AIVEH_GROUND_DYING;
    switch (m->kind) {
    case AIVEH_MSG_HIT:
        b->lastAttacker = dcb_FromHandle(m->argument);
        // nextState is tested along with state because a death may be requested but not yet
        // entered; a hit arriving then would otherwise replace the pending DYING with EVADE.
        if (b->nextState != dying && b->state != dying && !(b->params->evadeFlags & AIVEH_NO_ACTION))
            b->nextState = helo ? AIVEH_HELO_EVADE : AIVEH_GROUND_EVADE;
        return 1;
    case AIVEH_MSG_DYING: b->nextState = dying; return 1;
    case AIVEH_MSG_DEAD: b->nextState = helo ? AIVEH_HELO_DEAD : AIVEH_GROUND_DEAD; return 1;
    default: return 0;
    }
}
int32_t aivehHeloCommon(DCB* v, const AIVehMessage* m) { return aivehCommonStateMessage(v, m, true); }
int32_t aivehGroundCommon(DCB* v, const AIVehMessage* m) { return aivehCommonStateMessage(v, m, false); }

// LAND and PRETTY: the shared kinds, then their own.
int32_t aivehLandMessage(DCB* v, const AIVehMessage* m) {
    // Unlike the common handler, a hit here only records the attacker: a landed helicopter does
    // not go to EVADE for it.
    if (aiveh_HandleCommonMessage(v, m) || aiveh_HandleWingmanOrder(v, m)) return 1;
    AIVehicleBlock* b = aivehBlockOf(v);
    switch (m->kind) {
    case AIVEH_MSG_HIT: b->lastAttacker = dcb_FromHandle(m->argument); return 1;
    case AIVEH_MSG_DYING: b->nextState = AIVEH_HELO_DYING; return 1;
    case AIVEH_MSG_DEAD: b->nextState = AIVEH_HELO_DEAD; return 1;
    default: return 0;
    }
}
int32_t aivehHeloPrettyMessage(DCB* v, const AIVehMessage* m) {
    if (aiveh_HandleCommonMessage(v, m) || aiveh_HandleWingmanOrder(v, m)) return 1;
    // Neither a hit nor DYING is handled in this state; destruction goes straight to DEAD without
    // passing through DYING.
    if (m->kind != AIVEH_MSG_PRETTY_DESTROYED) return 0;
    aivehBlockOf(v)->nextState = AIVEH_HELO_DEAD;
    return 1;
}
int32_t aivehGroundPrettyMessage(DCB* v, const AIVehMessage* m) {
    if (aiveh_HandleCommonMessage(v, m) || aiveh_HandleWingmanOrder(v, m)) return 1;
    AIVehicleBlock* b = aivehBlockOf(v);
    // The ground version also accepts DYING, so a ground vehicle can leave this state through its
    // dying sequence or go directly to DEAD.
    if (m->kind == AIVEH_MSG_DYING) b->nextState = AIVEH_GROUND_DYING;
    else if (m->kind == AIVEH_MSG_PRETTY_DESTROYED) b->nextState = AIVEH_GROUND_DEAD;
    else return 0;
    return 1;
}
int32_t aivehHeloDyingMessage(DCB* v, const AIVehMessage* m) {
    // The common and wingman handlers are left out on purpose of the state: an order or alert
    // writes nextState and would pull a dying helicopter back into a live state.
    if (m->kind != AIVEH_MSG_DEAD) return 0;
    aivehBlockOf(v)->nextState = AIVEH_HELO_DEAD;
    return 1;
}
int32_t aivehGroundDyingMessage(DCB* v, const AIVehMessage* m) {
    // As for helicopters, DEAD is the one message that moves a dying vehicle on.
    if (m->kind != AIVEH_MSG_DEAD) return 0;
    aivehBlockOf(v)->nextState = AIVEH_GROUND_DEAD;
    return 1;
}

// n must be the length of the prefix; only that many characters are compared, without case, so
// "PRIM01" matches "prim".
bool aivehPrefix(const char* name, const char* prefix, size_t n) { return strncasecmp(name, prefix, n) == 0; }

// Collects the model's attach points of each kind, in model order, at most 16 of each.
void aivehCollectMounts(AIVehicleBlock* b, const ModelNode* model) {
    if (!model) return;
    // Point numbers start at 1, so the last valid one is pointCount itself.
    for (int32_t n = 1; n <= model->pointCount; ++n) {
        const ModelPoint* p = model_GetPoint(model, n);
        if (!p) continue;
        // One byte longer than the point's own field, so that a name filling the field still has
        // room for its terminator.
        char name[sizeof p->name + 1];
        str_Copy(name, sizeof name, p->name);
        // The block keeps pointers into the model, not copies, so the model's points must outlive
        // the block's use of them. Points beyond the sixteenth of a kind are dropped silently, and
        // a name with none of the three prefixes is ignored.
        if (aivehPrefix(name, "prim", 4)) {
            if (b->mountCount[0] < kAivehMounts) b->mounts[0][b->mountCount[0]++] = p;
        } else if (aivehPrefix(name, "sec", 3)) {
            if (b->mountCount[1] < kAivehMounts) b->mounts[1][b->mountCount[1]++] = p;
        } else if (aivehPrefix(name, "flare", 5)) {
            if (b->flareCount < kAivehMounts) b->flares[b->flareCount++] = p;
        }
    }
}

// Passes the pump count along, so a trace can tell in which pump a message was posted or
// delivered.
void aivehTrace(const AIVehMessage* m, int32_t delivered) {
    if (aiveh_State.trace) aiveh_State.trace(m, delivered, aiveh_State.pumps);
}

// The decision call shared by both classes; the state numbers differ.
struct AivehKindStates {
    int32_t pretty, evade, dying, dead;
};
constexpr AivehKindStates kAivehHeloStates{AIVEH_HELO_PRETTY, AIVEH_HELO_EVADE, AIVEH_HELO_DYING, AIVEH_HELO_DEAD};
constexpr AivehKindStates kAivehGroundStates{AIVEH_GROUND_PRETTY, AIVEH_GROUND_EVADE, AIVEH_GROUND_DYING,
                                             AIVEH_GROUND_DEAD};

const AIVehStateHandlers& aivehHandlers(int32_t state) { return aiveh_GetStateHandlers(state); }

// Handles one class event: refreshes the unarmed and alert words, acts on the event, then carries
// out whatever state change was requested. Event 0 is the periodic decision, event 1 a hit, and
// event 4 is acted on by a client alone. The result is 0 in every case.
int32_t aivehThink(DCB* v, int32_t event, const AivehKindStates& k) {
    AIVehicleBlock* b = aivehBlockOf(v);
    if (!b) return 0;
    const AIParams* p = b->params;
    // Rounds are compared with 0 exactly because a negative count never runs out: rounds of 0 and
    // -1 still leave the vehicle armed if either weapon names ammunition. A vehicle carrying guns
    // is not marked even when its own weapons are empty.
    if (((b->rounds[0] == 0 && b->rounds[1] == 0) || (!p->weapons[0].ammo && !p->weapons[1].ammo)) && b->gunCount == 0)
        b->unarmed = 1;
    // A difference between the two levels asks for EVADE, unless the parameters forbid action or
    // the vehicle is in its PRETTY state; the current level becomes 2 in either case.
    if (b->requestedAlert != b->alert) {
        if (!(p->evadeFlags & AIVEH_NO_ACTION) && b->state != k.pretty) b->nextState = k.evade;
        b->alert = 2;
    }
    const int32_t index = aiveh_BlockIndex(b);
    if (event == 0) {
        // The state's update runs on the host alone, while the counter and the wait until the next
        // decision are renewed everywhere.
        if (class_IsHost()) aivehHandlers(b->state).update(v);
        ++b->decisions;
        // Written after the update, so a period the handler has just changed already sets the next
        // wait.
        v->class_state.decide_steps = b->period;
    } else if (event == 1) {
        // The shooter of the current hit record; a hit dealt outside a round (a blast, a script) names
        // the object's last attacker.
        const HitRecord* hit = round_GetHitInfo();
        // The hit record is tested for null and for a missing shooter before the fallback is
        // taken.
        DCB* attacker = hit && hit->shooter ? hit->shooter : v->last_attacker;
        // The attacker travels as a handle and the delay is 0, so the hit is not handled inside
        // this call but by a following pump.
        AIVehMessage m{AIVEH_MSG_HIT, 9, static_cast<uint16_t>(index), 0.0f, dcb_Handle(attacker), 0};
        aiveh_PostMessage(&m);
    } else if (event == 4 && server_IsClient()) {
        // Hit points are cleared before the update runs, so the state's handler already sees a
        // destroyed vehicle.
        v->hit_points = 0;
        aivehHandlers(b->state).update(v);
        AIVehMessage m{AIVEH_MSG_CLIENT_DIED, 9, static_cast<uint16_t>(index), 0.0f, 0, 0};
        aiveh_PostMessage(&m);
    }
    // A handler may have freed the block (the vehicle deleted); then there is nothing to change.
    if (v->vehicle_ai != b) return 0;
    // A client enters only the dying and dead states from here; any other request stays in
    // nextState without running an exit or enter handler.
    if (server_IsClient() && b->nextState != k.dying && b->nextState != k.dead) return 0;
    aiveh_ChangeState(v);
    return 0;
}

void aivehSendTargetEvent(DCB* v) {
    if (server_IsNetworked() && server_IsHost() && aiveh_State.hooks.sendTargetEvent)
        aiveh_State.hooks.sendTargetEvent(v);
}

}  // namespace

namespace {

// The last entry, with number -1, ends the search in aiveh_StateByName. States 1 to 5 have no name
// and cannot be reached by one.
const AIVehStateDef g_aivehStateNames[21] = {{"NULL", 0},
                                             {"HELO_LAND", 6},
                                             {"HELO_FOLLOWWP", 7},
                                             {"HELO_COMBAT", 8},
                                             {"HELO_HUNT", 9},
                                             {"HELO_EVADE", 10},
                                             {"HELO_FORMATION", 11},
                                             {"HELO_RETURNTOBASE", 12},
                                             {"HELO_DYING", 13},
                                             {"HELO_PRETTY", 14},
                                             {"HELO_DEAD", 15},
                                             {"HELO_WINGMAN", 16},
                                             {"GROUND_FOLLOWWP", 17},
                                             {"GROUND_COMBAT", 18},
                                             {"GROUND_EVADE", 19},
                                             {"GROUND_FORMATION", 20},
                                             {"GROUND_RETURNTOBASE", 21},
                                             {"GROUND_DYING", 22},
                                             {"GROUND_PRETTY", 23},
                                             {"GROUND_DEAD", 24},
                                             {"STATE_END_OF_LIST", -1}};

// clang-format off
const AIVehStateHandlers g_aivehStateHandlers[AIVEH_STATE_COUNT] = {
    {aivehNone, aivehNone, aivehNone, aivehDefaultMessage},        // 0 NULL
    {aivehNone, aivehNone, aivehNone, aivehDefaultMessage},        // 1
    {aivehNone, aivehNone, aivehNone, aivehDefaultMessage},        // 2
    {aivehNone, aivehNone, aivehNone, aivehDefaultMessage},        // 3
    {aivehNone, aivehNone, aivehNone, aivehDefaultMessage},        // 4
    {aivehNone, aivehNone, aivehNone, aivehDefaultMessage},        // 5
    {aiveh_HeloLandEnter, aiveh_HeloLandUpdate, aivehNone, aivehLandMessage},  // 6 HELO_LAND
    {aiveh_HeloFollowEnter, aiveh_HeloFollowUpdate, aivehNone, aivehHeloCommon},  // 7 HELO_FOLLOWWP
    {aiveh_HeloCombatEnter, aiveh_HeloCombatUpdate, aiveh_HeloCombatExit, aivehHeloCommon},  // 8 HELO_COMBAT
    {aivehNone, aivehNone, aivehNone, aivehDefaultMessage},        // 9 HELO_HUNT
    {aiveh_HeloEvadeEnter, aiveh_HeloEvadeUpdate, aiveh_HeloEvadeExit, aivehHeloCommon},  // 10 HELO_EVADE
    {aiveh_HeloFormationEnter, aiveh_HeloFollowUpdate, aivehNone, aivehHeloCommon},  // 11 HELO_FORMATION
    {aivehNone, aivehNone, aivehNone, aivehDefaultMessage},        // 12 HELO_RETURNTOBASE
    {aiveh_HeloDyingEnter, aiveh_HeloDyingUpdate, aivehNone, aivehHeloDyingMessage},  // 13 HELO_DYING
    {aiveh_HeloPrettyEnter, aiveh_HeloPrettyUpdate, aivehNone, aivehHeloPrettyMessage},  // 14 HELO_PRETTY
    {aiveh_HeloDeadEnter, aivehNone, aivehNone, aivehAcceptAll},  // 15 HELO_DEAD
    {aiveh_HeloWingmanEnter, aiveh_HeloWingmanUpdate, aivehNone, aivehHeloCommon},  // 16 HELO_WINGMAN
    {aiveh_GroundFollowEnter, aiveh_GroundFollowUpdate, aivehNone, aivehGroundCommon},      // 17 GROUND_FOLLOWWP
    {aiveh_GroundCombatEnter, aiveh_GroundCombatUpdate, aiveh_GroundCombatExit, aivehGroundCommon},  // 18
    {aiveh_GroundEvadeEnter, aiveh_GroundEvadeUpdate, aivehNone, aivehGroundCommon},        // 19 GROUND_EVADE
    {aiveh_GroundFormationEnter, aiveh_GroundFollowUpdate, aivehNone, aivehGroundCommon},   // 20 GROUND_FORMATION
    {aivehNone, aivehNone, aivehNone, aivehDefaultMessage},                                 // 21 GROUND_RETURNTOBASE
    {aiveh_GroundDyingEnter, aiveh_GroundDyingUpdate, aivehNone, aivehGroundDyingMessage},  // 22 GROUND_DYING
    {aiveh_GroundPrettyEnter, aiveh_GroundPrettyUpdate, aivehNone, aivehGroundPrettyMessage},  // 23 GROUND_PRETTY
    {aiveh_GroundDeadEnter, aivehNone, aivehNone, aivehAcceptAll},                          // 24 GROUND_DEAD
};
// clang-format on

}  // namespace

const AIVehStateHandlers& aiveh_GetStateHandlers(int32_t state) {
    // Falling back to state 0 gives callers a complete set of empty handlers, so an odd state
    // number costs nothing worse than an idle vehicle.
    return g_aivehStateHandlers[state >= 0 && state < AIVEH_STATE_COUNT ? state : 0];
}

int32_t aiveh_StateByName(const char* name) {
    if (!name) return 0;
    for (const AIVehStateDef& d : g_aivehStateNames) {
        // Stops before the names are compared, so the end marker's own name yields 0 and not -1.
        if (d.number < 0) break;
        if (strcasecmp(d.name, name) == 0) return d.number;
    }
    return 0;
}

// Hooks and seams are saved in locals, the record is wiped in pieces, then they are put back.
// DCB::vehicle_ai is not touched here: a vehicle still holding its pointer would be passed over by
// aivehInitVehicle, which skips objects that already have a block.
void aiveh_ClearAll() {
    // The hooks belong to the tool or test that installed them, not to the mission.
    const auto trace = aiveh_State.trace;
    const auto floorProbe = aiveh_State.floorProbe;
    const AivehHooks hooks = aiveh_State.hooks;
    const auto launch = aiveh_State.launch;
    const auto wreckGround = aiveh_State.wreckGround;
    // The pool is most of the record's 450 KB and a mission uses a few blocks of it: the blocks
    // ever taken, then everything after the pool.
    AivehState& s = aiveh_State;
    // The clamp keeps the two wipes inside their arrays whatever the counter holds.
    const size_t taken = static_cast<size_t>(std::clamp(s.blocksTaken, 0, kAivehBlocks));
    std::memset(static_cast<void*>(s.blocks), 0, sizeof s.blocks[0] * taken);
    std::memset(static_cast<void*>(s.sides), 0, sizeof s.sides[0] * taken);
    // Wipes from blocksTaken to the end of the record. This relies on blocks and sides being the
    // first two members and blocksTaken the third: a member placed before blocksTaken would escape
    // the clear.
    char* rest = reinterpret_cast<char*>(&s.blocksTaken);
    std::memset(static_cast<void*>(rest), 0, static_cast<size_t>(reinterpret_cast<char*>(&s + 1) - rest));
    aiveh_State.trace = trace;
    aiveh_State.floorProbe = floorProbe;
    aiveh_State.hooks = hooks;
    aiveh_State.launch = launch;
    aiveh_State.wreckGround = wreckGround;
}

void aiveh_Reset() {
    aiveh_State.trace = nullptr;
    aiveh_State.floorProbe = nullptr;
    aiveh_State.launch = nullptr;
    aiveh_State.wreckGround = nullptr;
    // Comes after the pointers are nulled: aiveh_ClearAll puts back whatever it finds installed,
    // which is now null for these four, while the hooks keep their values.
    aiveh_ClearAll();
}

int32_t aiveh_BlockIndex(const AIVehicleBlock* block) {
    const AIVehicleBlock* first = aiveh_State.blocks;
    // The range test makes -1 the answer for null and for pointers outside the pool; a valid
    // index, 0 to 255, fits the 16-bit block field of a message.
    if (!block || block < first || block >= first + kAivehBlocks) return -1;
    return static_cast<int32_t>(block - first);
}

int32_t aiveh_IsHelo(const AIVehicleBlock* block) {
    return block && block->params && block->params->type == AIVEH_TYPE_HELO ? 1 : 0;
}

int32_t aiveh_KmhToSpeed(int32_t kmh) {
    // The factor 4.4444446e-6 is 0.016 / 3600, so km/h times 1000 times the factor gives metres
    // per 0.016 s tick, then scaled to 16.16. Example: 90 km/h is 25 m/s, or 0.4 m per tick, which
    // gives 26214.
    const float v = static_cast<float>(kmh) * 1000.0f * 4.4444446e-6f * 65536.0f;
    // Converting a float outside the int32 range is undefined in C++, so both ends are clamped
    // first. 2147483520 is the largest float below 2^31.
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The order matters: find a slot, drop its old messages, wipe it, link it both ways, then fill it
// from the parameters. The state's enter handler is not run here; aivehFinishSetup does that.
AIVehicleBlock* aiveh_AllocBlock(DCB* vehicle, const char* paramFile) {
    if (!vehicle) return nullptr;
    AivehState& s = aiveh_State;
    int32_t i = 0;
    while (i < kAivehBlocks && s.blocks[i].owner) ++i;
    if (i == kAivehBlocks) {
        util_ErrLog("AI vehicle blocks exhausted: the vehicle runs without AI");
        return nullptr;
    }
    // Messages still queued for the block's previous owner must not reach the new one.
    for (int32_t k = 0; k < s.queueCount;) {
        if (s.queue[k].block != i) {
            ++k;
            continue;
        }
        // The last message fills the gap and k stays put, so the moved one is tested too. Its mark
        // moves with it: a vehicle may be created by a handler while the pump is running, and the
        // pump must still know which messages it has to examine.
        const int32_t last = --s.queueCount;
        s.queue[k] = s.queue[last];
        g_aivehMarked[k] = g_aivehMarked[last];
        g_aivehMarked[last] = false;
    }
    AIVehicleBlock* b = &s.blocks[i];
    // A high-water mark that never falls when a block is freed, so aiveh_ClearAll reaches every
    // slot used since the last clear.
    s.blocksTaken = std::max(s.blocksTaken, i + 1);
    *b = AIVehicleBlock{};
    // The side record has the same index as the block and is wiped with it, so no manoeuvre of a
    // previous owner carries over.
    s.sides[i] = AIVehSideRecord{};
    b->owner = vehicle;
    vehicle->vehicle_ai = b;
    b->side = &s.sides[i];
    // Never null, even for a name that cannot be cached, so the fields are read without a test.
    const AIParams* p = aiveh_LoadParams(paramFile);
    b->params = p;
    // With all three equal, aiveh_ChangeState sees nothing to do until a handler or message asks
    // for a different state.
    b->state = b->nextState = b->homeState = p->defaultState;
    b->aimSkill = p->aimSkill;
    b->driveSkill = p->driveSkill;
    b->alert = p->alert;
    b->useWaypointZ = p->useWaypointZ;
    b->burstOffset = kAivehBurstStart;
    if (p->type == AIVEH_TYPE_HELO || p->type == AIVEH_TYPE_GROUND) b->weaponPitch = p->weapons[0].pitch;
    // The movement parameters are a union, so the type decides which view is read: the word
    // holding the ground patrolSpeed is huntFlags in the helicopter view. For other types both
    // speeds keep the 0 of the fresh block.
    if (p->type == AIVEH_TYPE_HELO) {
        b->combatSpeed = p->helo.combatSpeed;
        b->patrolSpeed = p->helo.patrolSpeed;
    } else if (p->type == AIVEH_TYPE_GROUND) {
        b->combatSpeed = p->ground.combatSpeed;
        b->patrolSpeed = p->ground.patrolSpeed;
    }
    b->rounds[0] = p->weapons[0].count;
    b->rounds[1] = p->weapons[1].count;
    // Position fills words 0 to 2 and the angles words 3 to 5, so the network goal starts at the
    // vehicle's own pose and not at the map origin.
    std::memcpy(b->netGoal, vehicle->pos, sizeof vehicle->pos);
    b->netGoal[3] = vehicle->yaw;
    b->netGoal[4] = vehicle->pitch;
    b->netGoal[5] = vehicle->roll;
    // Without a model of its own the vehicle uses the first model of its item type; with neither,
    // the mount counts stay 0.
    aivehCollectMounts(b, vehicle->model ? vehicle->model : (vehicle->def ? vehicle->def->models[0] : nullptr));
    return b;
}

void ai_ReleaseVehicleBlock(AIVehicleBlock* block) {
    // Clearing the owner is enough to free the block: the pump discards messages for a block
    // without an owner, and aiveh_AllocBlock wipes the remaining fields before reuse.
    if (block) block->owner = nullptr;
}

int32_t aiveh_PostMessage(const AIVehMessage* message) {
    AivehState& s = aiveh_State;
    // A null message or a full queue leaves the count unchanged, so a caller can recognise a
    // dropped message only by comparing counts.
    if (!message || s.queueCount >= kAivehQueue) return s.queueCount;
    s.queue[s.queueCount] = *message;
    s.queue[s.queueCount].reserved = 0;
    // Left unmarked, so a pump already running passes over it without ageing it.
    g_aivehMarked[s.queueCount] = false;
    ++s.queueCount;
    aivehTrace(message, 0);
    return s.queueCount;
}

int32_t aiveh_Post(DCB* vehicle, int32_t kind, float delay, int32_t argument) {
    const int32_t index = aiveh_BlockIndex(aivehBlockOf(vehicle));
    // Also 0 for a null vehicle, since the block lookup and the index both pass null through.
    if (index < 0) return 0;
    const AIVehMessage m{kind, 0, static_cast<uint16_t>(index), delay, argument, 0};
    return aiveh_PostMessage(&m);
}

// Both handlers run while state still holds the old number and nextState the new one, so an enter
// handler can see where the vehicle came from. If enter itself writes nextState, that state is
// adopted without its own enter handler being run.
void aiveh_ChangeState(DCB* vehicle) {
    AIVehicleBlock* b = aivehBlockOf(vehicle);
    if (!b || b->nextState == b->state) return;
    aivehHandlers(b->state).exit(vehicle);
    aivehHandlers(b->nextState).enter(vehicle);
    // The enter handler may have deleted the vehicle; writing on would change a block that is
    // already free or belongs to another vehicle.
    if (vehicle->vehicle_ai != b) return;
    // A number outside the table becomes 0, matching the handlers aiveh_GetStateHandlers has just
    // supplied for it.
    b->state = b->nextState >= 0 && b->nextState < AIVEH_STATE_COUNT ? b->nextState : 0;
    b->nextState = b->state;
}

// Delivery order is not posting order. With A, B and C all due, A is removed and C moves into its
// slot, so they are delivered as A, C, B. Code that needs an order between messages must use
// delays that fall in different pumps.
void aiveh_PumpMessages() {
    AivehState& s = aiveh_State;
    ++s.pumps;
    for (int32_t i = 0; i < s.queueCount; ++i) g_aivehMarked[i] = true;
    int32_t i = 0;
    while (i < s.queueCount) {
        if (!g_aivehMarked[i]) {
            ++i;
            continue;
        }
        AIVehMessage& m = s.queue[i];
        // Each pump takes off 0.016 s. A delay of 0 falls due in the first pump that examines it;
        // a delay of 1 second in the 63rd, since 62 pumps take off only 0.992.
        m.delay -= 0.016f;
        // A NaN delay never counts down: it is delivered at once rather than kept forever.
        if (m.delay > 0.0f) {
            // Removing the mark records that this message has been aged, so it cannot be aged
            // twice in one pump.
            g_aivehMarked[i] = false;
            ++i;
            continue;
        }
        // A copy is needed because m refers to a queue slot that is about to be overwritten by the
        // last message.
        const AIVehMessage copy = m;
        // Remove first, so that a handler that posts sees a consistent queue.
        const int32_t last = --s.queueCount;
        // i is not advanced after this: the slot now holds the former last message, which is
        // examined next if marked and skipped if it was posted during this pump. When the removed
        // message was itself the last, the mark is cleared just below.
        s.queue[i] = s.queue[last];
        g_aivehMarked[i] = g_aivehMarked[last];
        g_aivehMarked[last] = false;
        aivehTrace(&copy, 1);
        if (copy.block < kAivehBlocks) {
            AIVehicleBlock* b = &s.blocks[copy.block];
            // The block may have been freed while the message waited; without an owner the message
            // is dropped.
            if (DCB* owner = b->owner) {
                aivehHandlers(b->state).message(owner, &copy);
                // The change is made after each message and not at the end of the pump, so a
                // second message to the same vehicle is handled by its new state. The test skips a
                // vehicle its handler has deleted.
                if (owner->vehicle_ai == b) aiveh_ChangeState(owner);
            }
        }
    }
    for (int32_t k = 0; k < s.queueCount; ++k) g_aivehMarked[k] = false;
}

int32_t aiveh_HeloThink(DCB* object, int32_t event, int32_t) { return aivehThink(object, event, kAivehHeloStates); }
int32_t aiveh_GroundThink(DCB* object, int32_t event, int32_t) { return aivehThink(object, event, kAivehGroundStates); }
// Boats share the ground states and planes the helicopter states; what sets them apart is left to
// the subtype in their parameters.
int32_t aiveh_BoatThink(DCB* object, int32_t event, int32_t param) { return aiveh_GroundThink(object, event, param); }
int32_t aiveh_PlaneThink(DCB* object, int32_t event, int32_t param) { return aiveh_HeloThink(object, event, param); }

// The result is 0 with or without a target, so the caller must look at *target, which is set to
// null when there is none. pose needs room for six words and is left untouched without a target.
int32_t aiveh_GetTarget(DCB* object, int32_t, int32_t* pose, DCB** target) {
    AIVehicleBlock* b = aivehBlockOf(object);
    DCB* t = b ? b->target : nullptr;
    if (pose && t) {
        std::memcpy(pose, t->pos, sizeof t->pos);
        pose[3] = t->yaw;
        pose[4] = t->pitch;
        pose[5] = t->roll;
    }
    if (target) *target = t;
    return 0;
}

void aiveh_SetTarget(DCB* vehicle, DCB* target) {
    AIVehicleBlock* b = aivehBlockOf(vehicle);
    // Setting the same target again returns here, so its attacker count is not raised twice and no
    // event is sent. A vehicle without a person extension cannot take a target through this
    // function.
    if (!b || !vehicle->person_ext || target == b->target) return;
    if (DCB* old = b->target) {
        // Each target counts the vehicles aiming at it: moving from A to B takes one from A and
        // adds one to B. The floor of 0 and the ceiling of INT16_MAX keep the 16-bit count from
        // wrapping.
        old->attacker_count = static_cast<int16_t>(std::max(0, old->attacker_count - 1));
    }
    b->target = target;
    // The block and the person extension each hold the target, and both must change together.
    vehicle->person_ext->target = target;
    if (target && target->attacker_count < INT16_MAX) ++target->attacker_count;
    aivehSendTargetEvent(vehicle);
}

DCB* aiveh_KeepTarget(DCB* v, void (*followRoute)(DCB*, AIVehicleBlock*), DCB* (*choose)(DCB*)) {
    AIVehicleBlock* b = v->vehicle_ai;
    DCB* t = b->target;
    if (!t) return nullptr;
    // A target at zero hit points is given up through aiveh_SetTarget, so its attacker count and
    // the person extension are updated too.
    if (t->hit_points <= 0) {
        aiveh_SetTarget(v, nullptr);
        return nullptr;
    }
    // The countdown is only read here; it has to be run down elsewhere before the vehicle may
    // engage.
    if (b->reactCountdown > 0) {
        if (b->params->combatFlags & AIVEH_FOLLOW_WP) followRoute(v, b);
        return nullptr;
    }
    // 248 ticks are 4 seconds at 62 per second. The timer is reset before choosing, so a search
    // that finds nothing also waits a full interval before the next.
    if (b->reviewTimer > 248) {
        b->reviewTimer = 0;
        DCB* chosen = choose(v);
        aiveh_SetTarget(v, chosen);
        if (chosen) t = chosen;
    }
    return t;
}

int32_t aiveh_WithinHalfCone(const DCB* v, uint32_t bearing) {
    // Works in 256ths of a turn, using the top byte of the difference, then folds it to 0..128 so
    // left and right count alike: 200 becomes 56. The vehicle must have a block.
    uint32_t off = ((bearing - static_cast<uint32_t>(v->yaw)) >> 24) & 0xFF;
    if (off > 128) off = 256 - off;
    // The two OR operations keep the half cone at 1 or more, so a cone of 0 still accepts about
    // 1.4 degrees. Example: a 90-degree cone has top byte 0x40, which gives 0x41, then 0x20, then
    // 0x21, or 33 units (about 46 degrees).
    const uint32_t half = ((((v->vehicle_ai->params->viewCone >> 24) | 1) >> 1) | 1);
    return off <= half ? 1 : 0;
}

// Clears the references to an object held by blocks in use and by the wingman record. It must run
// while the object is still intact, because aiveh_SetTarget writes to the attacker count of the
// target it drops.
void aiveh_ForgetTarget(const DCB* object) {
    if (!object) return;
    for (AIVehicleBlock& b : aiveh_State.blocks) {
        if (!b.owner) continue;
        // Goes through aiveh_SetTarget first for the count, the person extension and the event.
        // That call does nothing for an owner without a person extension, hence the direct clear
        // after it.
        if (b.target == object) aiveh_SetTarget(b.owner, nullptr);
        // A vehicle must not keep a pointer to a slot that may be reused.
        if (b.target == object) b.target = nullptr;
        if (b.commandedTarget == object) b.commandedTarget = nullptr;
        if (b.lastAttacker == object) b.lastAttacker = nullptr;
        if (b.route.waypoint == object) b.route.waypoint = nullptr;
        for (int32_t g = 0; g < b.gunCount; ++g)
            if (b.guns[g].gun == object) b.guns[g].gun = nullptr;
    }
    if (aiveh_State.wingman.escorted == object) aiveh_State.wingman.escorted = nullptr;
    if (aiveh_State.wingmanObject == object) aiveh_State.wingmanObject = nullptr;
}

int32_t aiveh_IsAirborne(DCB* vehicle) {
    const AIVehicleBlock* b = aivehBlockOf(vehicle);
    if (!b) return 0;
    // These states count as on the ground whatever the height, which also saves the floor query.
    switch (b->state) {
    case 3:
    case AIVEH_HELO_PRETTY:
    case AIVEH_HELO_DEAD:
    case AIVEH_GROUND_PRETTY:
    case AIVEH_GROUND_DEAD: return 0;
    default: break;
    }
    const int32_t floor = world_GetFloorHeight(vehicle->pos, vehicle, nullptr, 0);
    // Airborne means 4 metres or more above the floor, since 0x40000 is 4.0 in 16.16 and the test
    // is against one less. The difference is taken in 64 bits so that extreme heights cannot
    // overflow.
    return static_cast<int64_t>(vehicle->pos[2]) - floor > 0x3FFFF ? 1 : 0;
}

// Handles the kinds that mean the same in the live states. Returns 1 when the message is used up,
// and also for a vehicle without a block, so that callers stop before touching one; 0 lets the
// caller try its own kinds.
int32_t aiveh_HandleCommonMessage(DCB* vehicle, const AIVehMessage* m) {
    AIVehicleBlock* b = aivehBlockOf(vehicle);
    if (!b) return 1;
    const AIParams* p = b->params;
    const bool helo = aiveh_IsHelo(b);
    const bool noAction = (p->evadeFlags & AIVEH_NO_ACTION) != 0;
    auto requestEvade = [&] {
        if (helo) {
            // A helicopter in LAND stays there, as does any vehicle in its PRETTY state or with
            // the no-action flag.
            if (!noAction && b->state != AIVEH_HELO_PRETTY && b->state != AIVEH_HELO_LAND)
                b->nextState = AIVEH_HELO_EVADE;
        } else if (!noAction && b->state != AIVEH_GROUND_PRETTY) {
            b->nextState = AIVEH_GROUND_EVADE;
        }
    };
    switch (m->kind) {
    case AIVEH_MSG_ALERT: {
        // A level different from the current one is stored as full alert: 1 sent to a vehicle at 0
        // requests EVADE and stores 2. Both alert words end up equal, so the next decision sees no
        // difference left to react to.
        int32_t level = std::clamp(m->argument, 0, 2);
        if (level != b->alert) {
            requestEvade();
            level = 2;
        }
        b->requestedAlert = b->alert = level;
        return 1;
    }
    case AIVEH_MSG_ORDER: aiveh_ApplyOrder(b, m->argument); return 1;
    case AIVEH_MSG_AIM_SKILL: b->aimSkill = std::clamp(m->argument, 0, 4); return 1;
    case AIVEH_MSG_DRIVE_SKILL: b->driveSkill = std::clamp(m->argument, 0, 4); return 1;
    case AIVEH_MSG_COMBAT_SPEED: b->combatSpeed = aiveh_KmhToSpeed(m->argument); return 1;
    case AIVEH_MSG_PATROL_SPEED: b->patrolSpeed = aiveh_KmhToSpeed(m->argument); return 1;
    case AIVEH_MSG_WEAPON_PITCH:
        // Converts degrees to an angle word with 2^32 / 360 cut to 11930464: 45 gives 0x1FFFFFE0,
        // just under an eighth of a turn. The product is 64-bit because 181 degrees would already
        // overflow int32; the cast then wraps negative angles.
        b->weaponPitch = static_cast<uint32_t>(static_cast<int64_t>(m->argument) * 11930464);
        return 1;
    case AIVEH_MSG_MISSILE_WARNING:
        // Without the COUNTER flag, or with no action allowed, the warning is used up and nothing
        // happens.
        if ((p->evadeFlags & AIVEH_COUNTER) && !noAction) {
            requestEvade();
            b->requestedAlert = b->alert = 2;
            world_SetGroupStatus2(vehicle->group);
            aiveh_AlarmNeighbours(vehicle);
            // 93 ticks are 1.5 seconds, the time during which aiveh_FlarePulse releases flares.
            b->flareCountdown = 93;
        }
        return 1;
    case AIVEH_MSG_RC_FIRE:
        // A nonzero argument moves the vehicle into its combat state and sets the switch. Zero
        // only clears the switch; leaving combat is up to the state itself.
        if (m->argument) {
            if (helo && b->state != AIVEH_HELO_COMBAT) b->nextState = AIVEH_HELO_COMBAT;
            else if (!helo && b->state != AIVEH_GROUND_COMBAT) b->nextState = AIVEH_GROUND_COMBAT;
            b->attackSwitch = 1;
        } else {
            b->attackSwitch = 0;
        }
        return 1;
    default: return 0;
    }
}

int32_t aiveh_HandleWingmanOrder(DCB* vehicle, const AIVehMessage* m) {
    AIVehicleBlock* b = aivehBlockOf(vehicle);
    if (!b) return 1;
    AIVehWingmanOrder* w = b->wingman;
    // Vehicles without a wingman record return 0 here, so for them these kinds count as unhandled.
    if (!w || m->kind < AIVEH_MSG_WING_FIRST || m->kind > AIVEH_MSG_WING_LAST) return 0;
    DCB* player = localperson_State.object;
    DCB* pick = nullptr;
    // pick stays null without a local player, and orders 16 and 17 below then change neither the
    // escort nor the target.
    if (player) gunship_Query(player, 0, nullptr, &pick);
    auto clear = [&] {
        b->commandedTarget = nullptr;
        w->escorted = nullptr;
    };
    // A case that ends in break goes on to request the WINGMAN state; one that returns leaves the
    // state as it is. Where a new order replaces the target it goes through aiveh_SetTarget, so
    // the attacker counts stay right.
    switch (m->kind) {
    case 13:
        w->type = 0;
        clear();
        return 1;
    case 14:
        w->type = 1;
        aiveh_SetTarget(vehicle, nullptr);
        clear();
        break;
    case 15:
        w->type = 3;
        // Already escorting the player: returning here keeps the current target from being dropped
        // by a repeated order.
        if (w->escorted == player) return 1;
        aiveh_SetTarget(vehicle, nullptr);
        w->escorted = player;
        b->commandedTarget = nullptr;
        break;
    case 16:
        w->type = 3;
        // Rejects a missing pick, the object already escorted, and the wingman itself, which
        // cannot escort itself.
        if (!pick || pick == w->escorted || pick == vehicle) return 1;
        aiveh_SetTarget(vehicle, nullptr);
        w->escorted = pick;
        b->commandedTarget = nullptr;
        break;
    case 17:
        w->type = 2;
        if (!pick || pick == b->commandedTarget || pick == vehicle) return 1;
        // The target is set at once and also kept as the commanded one. The escort is cleared, so
        // the two kinds of order do not overlap.
        aiveh_SetTarget(vehicle, pick);
        b->commandedTarget = pick;
        w->escorted = nullptr;
        break;
    case 18:
        w->type = 4;
        // The player's pose at the moment of the order becomes the hold pose; without a player the
        // previous hold pose stays.
        if (player) {
            std::memcpy(w->hold, player->pos, sizeof player->pos);
            w->hold[3] = player->yaw;
            w->hold[4] = player->pitch;
            w->hold[5] = player->roll;
        }
        clear();
        return 1;
    default:  // 19
        w->type = 4;
        // Sends the wingman back to the pose aiveh_SetWingman recorded when it was set up.
        std::memcpy(w->hold, w->start, sizeof w->hold);
        aiveh_SetTarget(vehicle, nullptr);
        clear();
        break;
    }
    if (b->state != AIVEH_HELO_WINGMAN) b->nextState = AIVEH_HELO_WINGMAN;
    return 1;
}

void aiveh_ApplyOrder(AIVehicleBlock* block, int32_t order) {
    if (!block || !block->params) return;
    // Indexed directly by the order number; entry 0 is only a filler for the unused order 0. A -1
    // means the kind of vehicle has no such order, so order 4, landing, is ignored by ground
    // vehicles.
    static constexpr int32_t kHelo[6] = {
        -1, AIVEH_HELO_FORMATION, AIVEH_HELO_RETURNTOBASE, AIVEH_HELO_PRETTY, AIVEH_HELO_LAND, AIVEH_HELO_FOLLOWWP};
    static constexpr int32_t kGround[6] = {-1, AIVEH_GROUND_FORMATION, AIVEH_GROUND_RETURNTOBASE, AIVEH_GROUND_PRETTY,
                                           -1, AIVEH_GROUND_FOLLOWWP};
    if (order < 1 || order > 5) return;
    int32_t state = -1;
    if (block->params->type == AIVEH_TYPE_HELO) state = kHelo[order];
    else if (block->params->type == AIVEH_TYPE_GROUND) state = kGround[order];
    if (state < 0) return;
    // The home state changes along with the next state, so the order replaces the state the
    // vehicle was set up with.
    block->nextState = block->homeState = state;
}

void aiveh_ClearCommandedTarget(AIVehicleBlock* block, int32_t value) {
    // Only a value of 0 clears the commanded target; any other value leaves it alone.
    if (block && value == 0) block->commandedTarget = nullptr;
}

void aiveh_SetWingman(DCB* vehicle) {
    AIVehicleBlock* b = aivehBlockOf(vehicle);
    if (!b) return;
    // There is a single wingman record. Setting it up again resets the orders to type 0, follow,
    // and overwrites the start pose that order 19 returns to.
    AIVehWingmanOrder& w = aiveh_State.wingman;
    w = AIVehWingmanOrder{};
    std::memcpy(w.start, vehicle->pos, sizeof vehicle->pos);
    w.start[3] = vehicle->yaw;
    w.start[4] = vehicle->pitch;
    w.start[5] = vehicle->roll;
    b->wingman = &w;
    aiveh_State.wingmanObject = vehicle;
}

namespace {

// How far a model reaches below its origin (16.16): the magnitude of its box's lowest height.
int32_t aivehModelClearance(const ModelNode* model) {
    if (!model) return 0;
    float lo[3] = {}, hi[3] = {};
    model_GetBounds(model, lo, hi);
    // Takes the size of the lowest height without its sign: a model reaching 1.5 m below its
    // origin gives 98304.
    return static_cast<int32_t>(std::fabs(lo[2]) * kFixOne);
}

// Sets a vehicle up: its block from the parameter file its mission record names ("XYZ.txt" when
// it names none), its first decision staggered over 16 steps, the path its orders name (path
// number and start point, as a person's) and the guns of its link group.
void aivehInitVehicle(DCB* object) {
    // An object that already has a block is left alone, so a second call cannot give it another
    // one or restart its orders.
    if (!object || object->vehicle_ai) return;
    // The mounts come from the model, which the item type loads on first use.
    if (!object->model && object->def && object->def->graphic[0]) dcb_EnableItemType(object->def_index);
    std::memcpy(object->prev_pos, object->pos, sizeof object->pos);
    object->prev_pos[3] = object->yaw;
    object->prev_pos[4] = object->pitch;
    object->prev_pos[5] = object->roll;
    // A vehicle without a person extension has no mission record for its AI: it gets none.
    if (!object->person_ext) return;
    char name[kAivehParamNameMax + 1];
    if (object->person_ext && object->person_ext->ai_name[0])
        str_Format(name, sizeof name, "%s.aip", object->person_ext->ai_name);
    else str_Copy(name, sizeof name, "XYZ.txt");
    AIVehicleBlock* b = aiveh_AllocBlock(object, name);
    // With the pool exhausted the object stays in the world without AI, and the setup below, which
    // needs a block, is skipped.
    if (!b) return;
    // Boats other than helicopter types keep both clearances at 0. The wreck's value comes from
    // the final husk model, or from the dead model when there is no husk.
    if (aiveh_IsHelo(b) || b->params->subtype != AIVEH_SUB_BOAT) {
        b->intactClearance = aivehModelClearance(object->model);
        b->wreckClearance =
            aivehModelClearance(object->model_husk_final ? object->model_husk_final : object->model_dead);
    }
    object->class_state.decide_steps = aiveh_State.stagger;
    // Runs 0 to 15 and starts over, matching the decision period of 16, so vehicles created
    // together spread their decisions over different steps. The seventeenth shares its step with
    // the first.
    aiveh_State.stagger = (aiveh_State.stagger + 1) & 15;
    // Paths are numbered from 1, so a value of 0 or less means no route. A negative start point
    // becomes 0.
    if (const PersonExt* ext = object->person_ext; ext && ext->order_switch && ext->order_value1 > 0) {
        b->route.kind = AIVEH_ROUTE_PATH;
        b->route.path = ext->order_value1;
        b->route.point = std::max(ext->order_value2, 0);
    }
    // Comes after the block exists, since the guns are recorded in it.
    if (object->link_group) aiveh_SetupGun(object);
    if (b->params->defaultState == AIVEH_HELO_WINGMAN) aiveh_SetWingman(object);
}

// The rest of the setup, once the helicopter's altitude offset is drawn: the previous position, the
// turret at rest on its weapon's facing, the decision period and the start state's enter handler.
void aivehFinishSetup(DCB* object) {
    AIVehicleBlock* b = aivehBlockOf(object);
    if (!b) return;
    std::memcpy(object->prev_pos, object->pos, sizeof object->pos);
    object->prev_pos[3] = object->yaw;
    object->prev_pos[4] = object->pitch;
    object->prev_pos[5] = object->roll;
    // The first weapon with the turret flag decides, so the primary wins when both have it.
    // Setting the pending aim to the same yaw keeps the turret from starting with a turn.
    for (const AIWeaponParams& w : b->params->weapons) {
        if (!(w.flags & AIVEH_WEAPON_TURRET)) continue;
        b->aim[3] = b->pendingAim[3] = static_cast<int32_t>(w.facing);
        break;
    }
    // Set before the enter handler runs, so a state that wants another period can replace it. 16
    // steps are about a quarter of a second.
    b->period = 16;
    // Called directly because state and nextState are equal at this point, and aiveh_ChangeState
    // would do nothing.
    aivehHandlers(b->state).enter(object);
}

}  // namespace

void aiveh_HeloInit(DCB* object) {
    aivehInitVehicle(object);
    // A whole number of metres below 20, shifted into 16.16. It is drawn between the two halves of
    // the setup so that the start state's enter handler already finds it, and only when a block
    // was obtained.
    if (AIVehicleBlock* b = aivehBlockOf(object)) b->altitudeOffset = static_cast<int32_t>(math_Rand3() % 20) << 16;
    aivehFinishSetup(object);
}
void aiveh_GroundInit(DCB* object) {
    aivehInitVehicle(object);
    aivehFinishSetup(object);
}
// Boats and trains set up as ground vehicles, planes as helicopters.
void aiveh_BoatInit(DCB* object) { aiveh_GroundInit(object); }
void aiveh_PlaneInit(DCB* object) { aiveh_HeloInit(object); }

void aiveh_DigestWords(const AIVehicleBlock& b, int32_t out[kAivehDigestWords]) {
    // Order and number of the words are part of the digest: moving, adding or removing one changes
    // the result for the same state. Objects appear as person indices because their addresses
    // differ from run to run.
    const int32_t words[] = {b.state,
                             b.nextState,
                             b.homeState,
                             b.period,
                             b.stepAccum,
                             b.flareCountdown,
                             b.nextFlare,
                             b.decisions,
                             b.blindTime,
                             b.reactCountdown,
                             b.reviewTimer,
                             b.aimSkill,
                             b.driveSkill,
                             b.circleDir,
                             b.requestedAlert,
                             b.alert,
                             b.unarmed,
                             b.combatSpeed,
                             b.patrolSpeed,
                             b.altitudeOffset,
                             static_cast<int32_t>(b.readiness),
                             b.rounds[0],
                             b.rounds[1],
                             b.mountCount[0],
                             b.mountCount[1],
                             b.flareCount,
                             b.lastWeapon,
                             static_cast<int32_t>(b.mountCycle),
                             b.route.kind,
                             b.route.path,
                             b.route.point,
                             b.goal.x,
                             b.goal.y,
                             b.goal.altitude,
                             b.goal.heading,
                             b.goalSpeed,
                             b.climbLimit,
                             b.gunCount,
                             b.burstOffset,
                             b.burstTimer,
                             int32_t{b.lastFired},
                             int32_t{b.attackSwitch},
                             dcb_PersonIndex(b.target),
                             dcb_PersonIndex(b.commandedTarget),
                             dcb_PersonIndex(b.lastAttacker)};
    static_assert(sizeof words / sizeof words[0] == kAivehDigestWords);
    std::memcpy(out, words, sizeof words);
}

uint32_t aiveh_Digest() {
    const AivehState& s = aiveh_State;
    uint32_t crc = 0;
    uint8_t word[4];
    // Each value is folded in as four little-endian bytes, so the byte order of the machine does
    // not affect the digest.
    auto put = [&](int32_t v) {
        put_i32le(word, v);
        crc = util_Crc32Continue(word, 4, crc);
    };
    for (int32_t i = 0; i < kAivehBlocks; ++i) {
        const AIVehicleBlock& b = s.blocks[i];
        // Free blocks are skipped, as their old contents mean nothing; the index folded in next
        // records which slots are in use.
        if (!b.owner) continue;
        put(i);
        put(dcb_PersonIndex(b.owner));
        put(b.params ? static_cast<int32_t>(b.params - s.cache) : -1);
        int32_t words[kAivehDigestWords];
        aiveh_DigestWords(b, words);
        for (int32_t v : words) put(v);
        for (int32_t v : s.sides[i].words) put(v);
    }
    put(s.queueCount);
    for (int32_t i = 0; i < s.queueCount; ++i) {
        const AIVehMessage& m = s.queue[i];
        int32_t bits;
        // The delay is folded in by its bit pattern, so even the smallest difference between two
        // runs shows.
        std::memcpy(&bits, &m.delay, sizeof bits);
        for (int32_t v : {m.kind, static_cast<int32_t>(m.code), static_cast<int32_t>(m.block), bits, m.argument})
            put(v);
    }
    put(s.cacheCount);
    for (int32_t i = 0; i < s.cacheCount; ++i) {
        const AIParams& p = s.cache[i];
        // Only the characters up to the terminator count, so whatever follows it in the name field
        // has no effect.
        crc = util_Crc32Continue(p.name, static_cast<int32_t>(std::strlen(p.name)), crc);
        for (int32_t v : {p.type, p.subtype, p.defaultState, p.aimSkill, p.driveSkill, p.alert, p.searchOrder[0],
                          p.searchOrder[1], p.searchOrder[2], p.searchOrder[3], static_cast<int32_t>(p.evadeFlags),
                          static_cast<int32_t>(p.combatFlags), p.weapons[0].ammo, p.weapons[1].ammo})
            put(v);
    }
    return crc;
}
