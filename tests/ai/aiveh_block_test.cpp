// AI vehicle blocks: allocation and mounts, the message queue and its pump, the decision call, the
// shared message handling, orders and targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ai/ai.h"
#include "aiveh_fixture.h"
#include "character/player.h"
#include "platform/bytes.h"
#include "world/dcb_handle.h"
#include "world/local_person.h"

namespace {

using aivehtest::aivehGround;
using aivehtest::aivehHelo;
// Drives AI vehicle blocks through the calls the game makes and checks the fields they leave
// behind. The fixture builds a vehicle from an .aip description, which gives it a block from the
// pool in aiveh_State. Messages then either wait in the shared queue until aiveh_PumpMessages
// delivers them, or go straight to a handler. Handlers and orders mostly write a request into
// nextState, and a think call or a pump turns it into state. Tests that watch delivery install a
// trace hook that fills g_blockDelivered, so they clear that list first.
struct AivehBlockTest : aivehtest::AivehWorld {};

std::vector<std::pair<int32_t, uint32_t>> g_blockDelivered;
// Keeps only calls with delivered set, as pairs of argument and pump number, so a test can give
// each message its own argument and read back when it arrived.
void blockTestTrace(const AIVehMessage* m, int32_t delivered, uint32_t pump) {
    if (delivered) g_blockDelivered.push_back({m->argument, pump});
}

TEST_F(AivehBlockTest, AllocTakesParametersMountsAndBurstStart) {
    // The point names decide the counts below: prim1 and primx make two primary mounts, SEC makes
    // one secondary although it is in capitals, flare_l is the one flare point, and door counts as
    // nothing.
    setPoints({{"prim1", {1, 0, 0}}, {"SEC", {0, 1, 0}}, {"primx", {2, 0, 0}}, {"flare_l", {0, 0, 1}}, {"door", {}}});
    fixtures::AipFile f = aivehHelo();
    f.add("aim_skill", "3").add("alert", "YELLOW").add("primary_pitch", "-10").add("primary_ammo", "-1");
    DCB* v = vehicle(0, "h.aip", f, true);
    AIVehicleBlock* b = v->vehicle_ai;
    EXPECT_EQ(v, b->owner);
    EXPECT_EQ(0, aiveh_BlockIndex(b));
    EXPECT_EQ(AIVEH_HELO_FOLLOWWP, b->state);
    EXPECT_EQ(AIVEH_HELO_FOLLOWWP, b->homeState);
    EXPECT_EQ(3, b->aimSkill);
    EXPECT_EQ(0, b->requestedAlert);
    EXPECT_EQ(1, b->alert);
    EXPECT_EQ(kAivehBurstStart, b->burstOffset);
    // Angles are unsigned with a full turn at 2^32, so a degree is 11930464 (2^32 / 360 rounded
    // down). Minus 10 degrees is -119304640, which wraps to 4175662656.
    EXPECT_EQ(static_cast<uint32_t>(static_cast<int64_t>(-10) * 11930464), b->weaponPitch);
    EXPECT_EQ(2, b->mountCount[0]);
    EXPECT_EQ(1, b->mountCount[1]);
    EXPECT_EQ(1, b->flareCount);
    EXPECT_EQ(-1, b->rounds[0]);
    // The pool runs out: no block, no AI.
    for (int32_t i = 1; i < kAivehBlocks; ++i) ASSERT_NE(nullptr, aiveh_AllocBlock(item(i, 0, 0, 0), "h.aip"));
    EXPECT_EQ(nullptr, aiveh_AllocBlock(item(kAivehBlocks, 0, 0, 0), "h.aip"));
}

TEST_F(AivehBlockTest, PumpDeliversOnTimeAndDropsBeyondTheQueue) {
    DCB* v = vehicle(0, "h.aip", aivehHelo());
    g_blockDelivered.clear();
    aiveh_State.trace = blockTestTrace;
    aiveh_Post(v, AIVEH_MSG_AIM_SKILL, 0.0f, 0);
    // Each pump takes 0.016 s off the delay before testing it. A delay of 1.0 needs 62.5 steps and
    // so arrives at pump 63, 2.0 needs 125, and 0 arrives at the first pump; 130 pumps cover all
    // three.
    aiveh_Post(v, AIVEH_MSG_AIM_SKILL, 1.0f, 1);
    aiveh_Post(v, AIVEH_MSG_AIM_SKILL, 2.0f, 2);
    for (int i = 0; i < 130; ++i) aiveh_PumpMessages();
    EXPECT_EQ((std::vector<std::pair<int32_t, uint32_t>>{{0, 1}, {1, 63}, {2, 125}}), g_blockDelivered);
    EXPECT_EQ(0, aiveh_State.queueCount);
    for (int i = 0; i < kAivehQueue; ++i) aiveh_Post(v, AIVEH_MSG_AIM_SKILL, 5.0f, 0);
    // On a full queue the post returns kAivehQueue and the count stays as it was: the new message
    // is dropped and no waiting one makes room for it.
    EXPECT_EQ(kAivehQueue, aiveh_Post(v, AIVEH_MSG_AIM_SKILL, 5.0f, 9));
    EXPECT_EQ(kAivehQueue, aiveh_State.queueCount);
}

// Looks at raw bytes, so every field and any padding must be zero, and a field added to the block
// later is covered without a change here.
bool blockTestAllZero(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return std::all_of(b, b + n, [](uint8_t v) { return v == 0; });
}

// A clear empties every block ever taken, however far into the pool, and the queue; the trace hook
// stays. The second mission takes fewer blocks than the first: the first's others are gone too.
TEST_F(AivehBlockTest, ClearEmptiesEveryBlockTakenAndKeepsTheHooks) {
    aiveh_State.trace = blockTestTrace;
    for (const int32_t taken : {kAivehBlocks, 3}) {
        DCB* v = vehicle(0, "h.aip", aivehHelo());
        for (int32_t i = 1; i < taken; ++i) ASSERT_NE(nullptr, aiveh_AllocBlock(item(i, 0, 0, 0), "h.aip"));
        aiveh_Post(v, AIVEH_MSG_AIM_SKILL, 1.0f, 1);
        ASSERT_EQ(1, aiveh_State.queueCount);
        aiveh_ClearAll();
        for (int32_t i = 0; i < kAivehBlocks; ++i) {
            ASSERT_TRUE(blockTestAllZero(&aiveh_State.blocks[i], sizeof aiveh_State.blocks[i])) << taken << " " << i;
            ASSERT_TRUE(blockTestAllZero(&aiveh_State.sides[i], sizeof aiveh_State.sides[i])) << taken << " " << i;
        }
        EXPECT_EQ(0, aiveh_State.queueCount);
        EXPECT_EQ(0, aiveh_State.cacheCount);
        EXPECT_EQ(blockTestTrace, aiveh_State.trace);
        // The objects must go as well, because the next round puts its own into the same slots,
        // from 0 up.
        dcb_ClearAll();
    }
    // The pool is whole again: a new vehicle takes the first block.
    EXPECT_EQ(0, aiveh_BlockIndex(vehicle(0, "h.aip", aivehHelo())->vehicle_ai));
}

// Posts a follow-up for every message delivered, from inside the pump.
void blockTestRepost(const AIVehMessage* m, int32_t delivered, uint32_t pump) {
    if (delivered) {
        g_blockDelivered.push_back({m->argument, pump});
        // The limit ends the chain: arguments 0, 1 and 2 each post one more message, 3 posts none,
        // and the waiting message with argument 10 would post none either.
        if (m->argument < 3) {
            AIVehMessage next = *m;
            next.argument += 1;
            aiveh_PostMessage(&next);
        }
    }
}

TEST_F(AivehBlockTest, MessagesPostedDuringAPumpWaitForTheNext) {
    DCB* v = vehicle(0, "h.aip", aivehHelo());
    g_blockDelivered.clear();
    aiveh_State.trace = blockTestRepost;
    aiveh_Post(v, AIVEH_MSG_AIM_SKILL, 0.0f, 0);
    aiveh_Post(v, AIVEH_MSG_AIM_SKILL, 0.5f, 10);  // moved into the freed slot, aged once a pump
    for (int i = 0; i < 4; ++i) aiveh_PumpMessages();
    // One link of the chain arrives per pump. If a pump also handled what was posted while it ran,
    // all four would carry pump number 1. The waiting message must lose exactly four steps, 0.5 -
    // 0.064 = 0.436, even though it changes slots when the first one leaves.
    EXPECT_EQ((std::vector<std::pair<int32_t, uint32_t>>{{0, 1}, {1, 2}, {2, 3}, {3, 4}}), g_blockDelivered);
    EXPECT_FLOAT_EQ(0.5f - 4 * 0.016f, aiveh_State.queue[0].delay);
}

TEST_F(AivehBlockTest, DecisionCallAlertAndClientRule) {
    fixtures::AipFile red = aivehHelo();
    red.add("alert", "RED");
    DCB* v = vehicle(0, "r.aip", red);
    AIVehicleBlock* b = v->vehicle_ai;
    // The think call hands the block's period on to the object as decide_steps, hence the 16
    // below.
    b->period = 16;
    aiveh_HeloThink(v, 0, 0);
    EXPECT_EQ(AIVEH_HELO_EVADE, b->state);
    EXPECT_EQ(2, b->alert);
    EXPECT_EQ(1, b->decisions);
    EXPECT_EQ(16, v->class_state.decide_steps);
    DCB* calm = vehicle(1, "h.aip", aivehHelo());
    aiveh_HeloThink(calm, 0, 0);
    EXPECT_EQ(AIVEH_HELO_FOLLOWWP, calm->vehicle_ai->state);
    // A client applies only dying and dead.
    server_SetNetworked(1);
    server_SetHost(0);
    calm->vehicle_ai->nextState = AIVEH_HELO_COMBAT;
    aiveh_HeloThink(calm, 0, 0);
    EXPECT_EQ(AIVEH_HELO_FOLLOWWP, calm->vehicle_ai->state);
    calm->vehicle_ai->nextState = AIVEH_HELO_DYING;
    aiveh_HeloThink(calm, 0, 0);
    EXPECT_EQ(AIVEH_HELO_DYING, calm->vehicle_ai->state);
}

TEST_F(AivehBlockTest, CommonMessagesAndOrders) {
    DCB* h = vehicle(0, "h.aip", aivehHelo());
    DCB* g = vehicle(1, "g.aip", aivehGround());
    AIVehicleBlock* hb = h->vehicle_ai;
    AIVehicleBlock* gb = g->vehicle_ai;
    // Each row is a message kind, its argument and the expected return: 0 means the shared handler
    // leaves the kind to others. Arguments out of range are accepted and clamped, so 9 ends as
    // aimSkill 4 and -3 as driveSkill 0.
    const struct {
        int32_t kind, argument;
        int32_t handled;
    } kinds[] = {{1, 0, 0}, {3, 0, 0},  {4, 0, 0},    {5, 0, 0},  {13, 0, 0}, {20, 0, 0}, {6, 0, 1},
                 {8, 9, 1}, {9, -3, 1}, {10, 225, 1}, {11, 0, 1}, {12, 0, 1}, {21, 0, 1}, {22, 10, 1}};
    for (const auto& k : kinds) {
        const AIVehMessage m{k.kind, 0, 0, 0.0f, k.argument, 0};
        EXPECT_EQ(k.handled, aiveh_HandleCommonMessage(h, &m)) << k.kind;
    }
    EXPECT_EQ(4, hb->aimSkill);
    EXPECT_EQ(0, hb->driveSkill);
    EXPECT_EQ(65536, hb->combatSpeed);
    EXPECT_EQ(static_cast<uint32_t>(10 * 11930464), hb->weaponPitch);
    // Kind 12 without COUNTER did nothing.
    EXPECT_EQ(0, hb->flareCountdown);
    // An order number is turned into a state of the vehicle's own class, helicopter or ground, and
    // written to both nextState and homeState.
    aiveh_ApplyOrder(hb, 3);
    EXPECT_EQ(AIVEH_HELO_PRETTY, hb->nextState);
    EXPECT_EQ(AIVEH_HELO_PRETTY, hb->homeState);
    aiveh_ApplyOrder(gb, 4);
    EXPECT_EQ(AIVEH_GROUND_FOLLOWWP, gb->nextState);
    EXPECT_EQ(AIVEH_GROUND_FOLLOWWP, gb->homeState);
    aiveh_ApplyOrder(gb, 1);
    EXPECT_EQ(AIVEH_GROUND_FORMATION, gb->homeState);
    // Kind 6 at the current level changes nothing; another level requests evade and sets 2.
    const AIVehMessage calm{AIVEH_MSG_ALERT, 0, 1, 0.0f, 0, 0};
    // Clears the request the orders above left in nextState; otherwise it would hide whether the
    // calm message asked for anything.
    gb->nextState = gb->state;
    aiveh_HandleCommonMessage(g, &calm);
    EXPECT_EQ(gb->state, gb->nextState);
    const AIVehMessage up{AIVEH_MSG_ALERT, 0, 1, 0.0f, 1, 0};
    aiveh_HandleCommonMessage(g, &up);
    EXPECT_EQ(AIVEH_GROUND_EVADE, gb->nextState);
    EXPECT_EQ(2, gb->alert);
    EXPECT_EQ(2, gb->requestedAlert);
}

TEST_F(AivehBlockTest, TargetsCountAttackersAndHitsUseHandles) {
    DCB* v = vehicle(0, "h.aip", aivehHelo());
    DCB* w = vehicle(1, "h.aip", aivehHelo());
    DCB* t = person(0, 50, 0, 0);
    aiveh_SetTarget(v, t);
    // Setting the same target again must not count the attacker twice.
    aiveh_SetTarget(v, t);
    EXPECT_EQ(1, t->attacker_count);
    aiveh_SetTarget(w, t);
    EXPECT_EQ(2, t->attacker_count);
    // Forces the count out of step with the real attackers: dropping the target must then stop at
    // 0 and not go to -1.
    t->attacker_count = 0;
    aiveh_SetTarget(w, nullptr);
    EXPECT_EQ(0, t->attacker_count);
    DCB* got = nullptr;
    int32_t pose[6] = {};
    aiveh_GetTarget(v, 0, pose, &got);
    EXPECT_EQ(t, got);
    EXPECT_EQ(50 * 65536, pose[0]);
    // A hit message names the attacker by handle: once the attacker's slot is deleted it names none.
    const int32_t handle = dcb_Handle(t);
    aiveh_Post(v, AIVEH_MSG_HIT, 0.0f, handle);
    aiveh_PumpMessages();
    EXPECT_EQ(t, v->vehicle_ai->lastAttacker);
    EXPECT_EQ(AIVEH_HELO_EVADE, v->vehicle_ai->state);
    dcb_Delete(t);
    EXPECT_EQ(nullptr, v->vehicle_ai->target);
    EXPECT_EQ(nullptr, v->vehicle_ai->lastAttacker);
    EXPECT_EQ(nullptr, dcb_FromHandle(handle));
    aiveh_Post(w, AIVEH_MSG_HIT, 0.0f, handle);
    aiveh_PumpMessages();
    EXPECT_EQ(nullptr, w->vehicle_ai->lastAttacker);
    // A block freed and taken again drops what was still queued for its previous owner.
    aiveh_Post(w, AIVEH_MSG_AIM_SKILL, 1.0f, 0);
    ASSERT_EQ(1, aiveh_State.queueCount);
    DCB* third = vehicle(2, "h.aip", aivehHelo());
    EXPECT_EQ(1, aiveh_State.queueCount);  // block 2 is a new one
    dcb_Delete(w);
    DCB* fourth = vehicle(3, "h.aip", aivehHelo());
    EXPECT_EQ(1, aiveh_BlockIndex(fourth->vehicle_ai));
    EXPECT_EQ(0, aiveh_State.queueCount);
    EXPECT_NE(nullptr, third->vehicle_ai);
}

}  // namespace

namespace {

TEST_F(AivehBlockTest, WingmanOrders) {
    DCB* v = vehicle(0, "h.aip", aivehHelo());
    DCB* other = vehicle(1, "h.aip", aivehHelo());
    AIVehicleBlock* b = v->vehicle_ai;
    const AIVehMessage follow{14, 0, 0, 0.0f, 0, 0};
    EXPECT_EQ(0, aiveh_HandleWingmanOrder(other, &follow));  // no wingman record
    // Gives the home order at the end something to show: hold[0] must come back to 7 * 65536 after
    // the hold order has put the player's 30 * 65536 there.
    v->pos[0] = 7 * 65536;
    aiveh_SetWingman(v);
    DCB* player = person(0, 30, 40, 5, 1);
    // The escort and hold orders take the player from this global, so it must be set before them
    // and is reset at the end, before the object goes away.
    localperson_State.object = player;
    const AIVehMessage cancel{13, 0, 0, 0.0f, 0, 0};
    EXPECT_EQ(1, aiveh_HandleWingmanOrder(v, &cancel));
    EXPECT_EQ(0, aiveh_State.wingman.type);
    EXPECT_EQ(AIVEH_HELO_FOLLOWWP, b->nextState);
    const AIVehMessage escort{15, 0, 0, 0.0f, 0, 0};
    EXPECT_EQ(1, aiveh_HandleWingmanOrder(v, &escort));
    EXPECT_EQ(player, aiveh_State.wingman.escorted);
    EXPECT_EQ(AIVEH_HELO_WINGMAN, b->nextState);
    // Puts the request back to the current state, so that a repeated escort order can be seen to
    // ask for nothing new.
    b->nextState = b->state;
    EXPECT_EQ(1, aiveh_HandleWingmanOrder(v, &escort));  // already escorting the player
    EXPECT_EQ(b->state, b->nextState);
    const AIVehMessage attack{17, 0, 0, 0.0f, 0, 0};  // nothing designated
    EXPECT_EQ(1, aiveh_HandleWingmanOrder(v, &attack));
    EXPECT_EQ(2, aiveh_State.wingman.type);
    EXPECT_EQ(b->state, b->nextState);
    const AIVehMessage hold{18, 0, 0, 0.0f, 0, 0};
    aiveh_HandleWingmanOrder(v, &hold);
    EXPECT_EQ(30 * 65536, aiveh_State.wingman.hold[0]);
    EXPECT_EQ(nullptr, aiveh_State.wingman.escorted);
    const AIVehMessage home{19, 0, 0, 0.0f, 0, 0};
    aiveh_HandleWingmanOrder(v, &home);
    EXPECT_EQ(7 * 65536, aiveh_State.wingman.hold[0]);
    EXPECT_EQ(AIVEH_HELO_WINGMAN, b->nextState);
    // The two handlers divide the kinds between them: 12 is refused here and taken by the shared
    // handler, while 13 is the reverse.
    const AIVehMessage other12{12, 0, 0, 0.0f, 0, 0};
    EXPECT_EQ(0, aiveh_HandleWingmanOrder(v, &other12));
    localperson_State.object = nullptr;
}

TEST_F(AivehBlockTest, MissileWarningWithCounter) {
    fixtures::AipFile f = aivehGround();
    f.add("EVADE_FLAGS", "COUNTER");
    DCB* v = vehicle(0, "c.aip", f);
    fixtures::AipFile n = aivehGround();
    n.add("EVADE_FLAGS", "COUNTER NO_ACTION");
    DCB* calm = vehicle(1, "n.aip", n);
    const AIVehMessage warn{AIVEH_MSG_MISSILE_WARNING, 0, 0, 0.0f, 0, 0};
    EXPECT_EQ(1, aiveh_HandleCommonMessage(v, &warn));
    EXPECT_EQ(93, v->vehicle_ai->flareCountdown);
    EXPECT_EQ(AIVEH_GROUND_EVADE, v->vehicle_ai->nextState);
    EXPECT_EQ(2, v->vehicle_ai->alert);
    EXPECT_EQ(2, calm->vehicle_ai->requestedAlert);  // alarmed as a neighbour
    // NO_ACTION wins over COUNTER: the warning is still reported as handled, but no flare
    // countdown starts.
    EXPECT_EQ(1, aiveh_HandleCommonMessage(calm, &warn));
    EXPECT_EQ(0, calm->vehicle_ai->flareCountdown);
}

TEST_F(AivehBlockTest, SetupNeedsAPersonExtensionAndTakesClearancesFromTheModels) {
    DCB* bare = item(4, 0, 0, 0);  // no mission record for its AI: no block
    aiveh_GroundInit(bare);
    EXPECT_EQ(nullptr, bare->vehicle_ai);

    ASSERT_TRUE(fixtures::writeAip("XYZ.txt", aivehHelo()));
    // Models whose collision box reaches 1.5 m and 0.25 m below the origin.
    CollisionModel low{}, shallow{};
    // Writes the box's lower bound into the raw header as little-endian 16.16: -98304 is -1.5 and
    // -16384 is -0.25. The clearances expected below are these values with the sign turned, the
    // first from model and the second from model_dead.
    put_i32le(low.head + 24 + 16, -3 * 65536 / 2);
    put_i32le(shallow.head + 24 + 16, -65536 / 4);
    ModelNode intact{}, wreck{};
    intact.collision = &low;
    wreck.collision = &shallow;
    DCB* v = item(5, 0, 0, 0);
    // Must come before aiveh_HeloInit: without the extension the init leaves vehicle_ai null, as
    // it did for the bare item above.
    dcb_AttachPersonExt(v);
    v->model = &intact;
    v->model_dead = &wreck;
    aiveh_HeloInit(v);
    ASSERT_NE(nullptr, v->vehicle_ai);
    EXPECT_EQ(3 * 65536 / 2, v->vehicle_ai->intactClearance);
    EXPECT_EQ(65536 / 4, v->vehicle_ai->wreckClearance);
    // Both models are locals of this test, so the object must let go of them before they go out of
    // scope and the fixture tears the world down.
    v->model = v->model_dead = nullptr;
}

}  // namespace
