// The bird flock, the searchlight, the diving animal and the underwater predator.
#include "character/person_state.h"
#include "terrain/env.h"
#include "weapons/round_hit.h"
#include "world/class_animal.h"
#include "world/class_fns.h"
#include "world_fixture.h"

namespace {
using worldtest::WorldTest;

struct AnimalTest : WorldTest {
    DCB* item(int32_t i, int32_t def) {
        DCB* o = &dcb_Arrays.items[i];
        *o = DCB{};
        o->def_index = def;
        o->def = itemdef_Get(def);
        o->hit_points = 10;
        dcb_Arrays.itemCount = std::max(dcb_Arrays.itemCount, i + 1);
        return o;
    }
    DCB* person(int32_t i, uint8_t side, int32_t x) {
        DCB* p = &dcb_Arrays.people[i];
        *p = DCB{};
        p->def_index = worldtest::kSoldier;
        p->def = itemdef_Get(worldtest::kSoldier);
        p->side = side;
        p->pos[0] = x, p->pos[2] = 0x20000;
        dcb_Arrays.peopleCount = std::max(dcb_Arrays.peopleCount, i + 1);
        return p;
    }
};

TEST_F(AnimalTest, FlockOfOneCirclesAt64) {
    DCB* bird = item(0, worldtest::kBarrel);
    bird->pos[2] = 0x400000;
    for (int32_t call = 1; call <= 3; ++call) {
        class_sgul_event(bird, 0, 0);
        EXPECT_EQ(call * 0x1000000, bird->heading);
        EXPECT_EQ(0x400000, bird->class_state.words[3]);
        EXPECT_EQ(0x30000, bird->ammo_kind);
        EXPECT_EQ(16, bird->class_state.decide_steps);
    }
    EXPECT_EQ(0x18000, bird->orders);  // speed toward the wanted one by 0x8000 a decision
    // A second bird of the same flock follows the first.
    DCB* follower = item(1, worldtest::kBarrel);
    class_sgul_event(follower, 0, 0);
    EXPECT_EQ(1, follower->class_state.words[5]);
    EXPECT_EQ(0x400000, follower->class_state.words[3]);
}

TEST_F(AnimalTest, SearchlightSkipsItsOwnSideAndClientsOnlyTurn) {
    DCB* light = item(0, worldtest::kBarrel);
    light->side = 1;
    light->pos[2] = 0x20000;
    person(0, 1, 0x100000);  // own side, straight ahead
    person(1, 0, 0x100000);  // side 0
    int32_t chance = 0;
    EXPECT_EQ(nullptr, class_slgt_FindTarget(light, &chance));
    EXPECT_EQ(0, chance);
    DCB* enemy = person(2, 2, 0x100000);
    EXPECT_EQ(enemy, class_slgt_FindTarget(light, &chance));
    EXPECT_GT(chance, 0);

    // First host decision: the sweep starts toward home + 45 degrees.
    class_slgt_event(light, 0, 0);
    EXPECT_EQ(1, light->class_state.words[0]);
    EXPECT_EQ(0x20000001, light->heading);

    server_SetNetworked(1);
    server_SetHost(0);
    DCB* remote = item(1, worldtest::kBarrel);
    remote->def->kind.timed.addTime = 0x100;
    remote->heading = 0x10000000;  // the host's heading
    class_slgt_event(remote, 0, 0);
    EXPECT_EQ(1024, remote->class_state.decide_steps);
    EXPECT_EQ(0x10000000, remote->heading);  // a client does not decide
    for (int step = 0; step < 64 && remote->yaw != remote->heading; ++step) class_slgt_think(remote);
    EXPECT_EQ(0x10000000, remote->yaw);
    EXPECT_EQ(0x10000000, remote->heading);  // and never reverses a sweep
    remote->def->kind.timed.addTime = 0;
}
}  // namespace

namespace {
TEST(Waddle, TriangleWaveOfTheSecondPhase) {
    struct Case {
        int32_t phaseHigh, roll;
    } cases[] = {{64, 0x4000000}, {192, 0}, {320, -0x4000000}, {448, 0}, {576, 0x4000000}, {321, -0x4000000 + 0x80000}};
    for (const Case& c : cases) EXPECT_EQ(c.roll, class_WaddleRoll(c.phaseHigh << 16)) << c.phaseHigh;
}

TEST_F(AnimalTest, DivingAnimalWalksIntoTheWaterAndDies) {
    env_State.waterHeight = 0x10000;  // terrain 0 lies below the water everywhere
    DCB* a = item(0, worldtest::kBarrel);
    class_peng_event(a, 0, 0);
    EXPECT_EQ(1, a->class_state.words[4]);  // walking -> diving
    EXPECT_EQ(4096, a->class_state.words[3]);
    EXPECT_EQ(8, a->class_state.decide_steps);
    a->hit_points = 0;
    class_peng_event(a, 0, 0);
    EXPECT_EQ(0xCu, a->flags & 0xC);
    for (int step = 0; step < 40; ++step) class_peng_think(a);
    EXPECT_EQ(0x40000000, a->roll);  // rolled onto its side
    env_State.waterHeight = 0;
}
}  // namespace

namespace {
TEST_F(AnimalTest, PredatorHuntsSwimmersOnlyNearTheWater) {
    env_State.waterHeight = 0x100000;  // 16.0
    DCB* fish = item(0, worldtest::kBarrel);
    fish->pos[2] = 0xC0000;  // 12.0, four below the surface
    ASSERT_NE(nullptr, dcb_AttachPersonExt(fish));
    fish->person_ext->alert = 1;
    struct Case {
        int32_t z;
        uint32_t flags;
        bool found;
    } cases[] = {{0x120000, 0, false},               // 2.0 above the water
                 {0x110000, 0, true},                // exactly 1.0 above: still hunted
                 {0xE0000, PERSON_IN_WATER, true}};  // swimming
    int32_t lastChance = 0;
    for (const Case& c : cases) {
        DCB* p = person(0, 2, 0x80000);
        p->pos[2] = c.z;
        p->flags = c.flags;
        int32_t chance = 0;
        EXPECT_EQ(c.found ? p : nullptr, class_prnh_FindTarget(fish, &chance)) << std::hex << c.z;
        EXPECT_EQ(c.found, chance > 0);
        if (c.found) {
            EXPECT_GT(chance, lastChance);  // a swimmer weighs far more
        }
        lastChance = chance;
    }
    person(0, 2, 0x80000)->side = 0;  // side 0 is never hunted
    int32_t chance = 0;
    EXPECT_EQ(nullptr, class_prnh_FindTarget(fish, &chance));
    env_State.waterHeight = 0;
}

TEST_F(AnimalTest, PredatorDepthKeeping) {
    DCB* fish = item(0, worldtest::kBarrel);
    struct Case {
        int32_t z, vspeed, fast, change;
    } cases[] = {{0, 0, 1, 64},         {0, 256, 1, 0},        {0x30000, 0, 1, -64},
                 {0x30000, -256, 1, 0}, {0x18000, 40, 1, -32}, {0x18000, -40, 1, 32},
                 {0x18000, 0, 1, 0},    {0, 0, 0, 8},          {0x30000, 0, 0, -8}};
    for (const Case& c : cases) {
        fish->pos[2] = c.z;
        fish->class_state.words[0] = c.vspeed;
        class_prnh_SetDepth(fish, 0x10000, 0x10000, c.fast);  // wanted 1.0, band up to 2.0
        EXPECT_EQ(c.change, fish->class_state.words[1]) << std::hex << c.z << " " << c.vspeed;
    }
    // The think applies the change and noses along the vertical speed.
    fish->pos[2] = 0;
    fish->class_state.words[0] = 64, fish->class_state.words[1] = 64;
    class_prnh_think(fish);
    EXPECT_EQ(64, fish->pos[2]);
    EXPECT_EQ(128, fish->class_state.words[0]);
    EXPECT_EQ(int32_t(uint32_t(-128) << 18), fish->pitch);
}
}  // namespace

namespace {
TEST_F(AnimalTest, PredatorBitesCloseSwimmersOneTimeInEight) {
    env_State.waterHeight = 0x100000;
    DCB* fish = item(0, worldtest::kBarrel);
    fish->pos[2] = 0xC0000;
    ASSERT_NE(nullptr, dcb_AttachPersonExt(fish));
    DCB* swimmer = person(0, 2, 0x8000);  // half a unit ahead
    swimmer->pos[2] = 0xC0000;
    swimmer->flags = PERSON_IN_WATER;
    fish->person_ext->target = swimmer;
    fish->person_ext->flags = 0x80;  // in sight: the last seen place follows the target
    int32_t bites = 0;
    constexpr int32_t kTries = 800;
    for (int32_t i = 0; i < kTries; ++i) {
        fish->person_ext->step_countdowns[1] = 0;  // the attack cooldown has run out
        fish->orders = 0;
        round_ClearBlasts();
        class_prnh_Chase(fish);
        bites += round_BlastCount();
        EXPECT_EQ(-0x40000, fish->orders);  // it backs off after every snap
    }
    EXPECT_GT(bites, kTries / 8 / 2);
    EXPECT_LT(bites, kTries / 8 * 2);
    // A bite sets the cooldown: the next close call does not snap.
    round_ClearBlasts();
    fish->person_ext->step_countdowns[1] = 248;
    fish->orders = 0;
    class_prnh_Chase(fish);
    EXPECT_EQ(0, round_BlastCount());
    EXPECT_EQ(0, fish->orders);
    round_ClearBlasts();
    env_State.waterHeight = 0;
}
}  // namespace
