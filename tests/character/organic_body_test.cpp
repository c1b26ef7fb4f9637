// The body motion of AI people: standing still, falling off a ledge and landing, falling into
// water, footsteps in water and firing with one or two rocket ammunitions.
#include "ai_fixture.h"
#include "model_seed.h"

namespace aitest {
namespace {

struct BodyTest : AiTest {
    int32_t countSound(int32_t set) const {
        int32_t n = 0;
        for (const Played& s : sounds) n += s.set == fakeSet(set);
        return n;
    }
};

TEST_F(BodyTest, StandingStillOnFlatGroundKeepsItsHeight) {
    writeMap({"anim_idle"});
    DCB* p = addPerson(1, 0, 0);
    for (int32_t s = 1; s <= 64; ++s) {
        run(p, s, s);
        ASSERT_EQ(0, p->pos[2]) << s;
    }
    EXPECT_FALSE(p->flags & PERSON_AIRBORNE);
}

TEST_F(BodyTest, LedgeFallPlaysTheJumpLoopAndLandsWithASound) {
    writeMap({"anim_idle", "anim_jump_loop"});
    DCB* p = addPerson(1, 0, 0, 3 * U);
    run(p, 1, 4);
    EXPECT_TRUE(p->flags & PERSON_AIRBORNE);
    EXPECT_EQ(ACT_JUMP_LOOP, p->goal_id);
    EXPECT_EQ(0, countSound(SND_FALL_ALIVE));
    run(p, 5, 200);
    EXPECT_FALSE(p->flags & PERSON_AIRBORNE);
    EXPECT_EQ(1, countSound(SND_FALL_ALIVE));
    EXPECT_EQ(0, countSound(SND_FALL_DEAD));
    EXPECT_LT(std::abs(p->pos[2]), 0x1000);
}

TEST_F(BodyTest, FallIntoWaterSplashesOnceAndBobs) {
    writeMap({"anim_idle"});
    server_SetNetworked(1);
    server_SetHost(1);
    env_State.waterHeight = 3 * U;  // deeper than the body is tall
    DCB* p = addPerson(1, 0, 0, 6 * U);
    run(p, 1, 300);
    EXPECT_TRUE(p->flags & PERSON_IN_WATER);
    ASSERT_EQ(1u, effects.size());
    EXPECT_EQ("Effect_SmlSplash", effects[0]);
    // The sound event's record and the message 0x31 that tells the players.
    ASSERT_EQ(2, events_Count());
    EXPECT_EQ(WEV_SOUND, events_At(0)->kind);
    EXPECT_STREQ("BODYWATER1", events_At(0)->name);
    EXPECT_EQ(WEV_BROADCAST, events_At(1)->kind);
    EXPECT_EQ(0x31, events_At(1)->values[0]);
    EXPECT_GT(p->pos[2], 3 * U / 2);  // floating with the head near the surface, not on the bottom
    EXPECT_LT(p->pos[2], 3 * U);
}

TEST_F(BodyTest, LeftFootInWaterSoundsWet) {
    writeMap({"anim_idle"}, 0x1);
    for (bool wet : {false, true}) {
        SCOPED_TRACE(wet);
        sounds.clear();
        dcb_Arrays.peopleCount = 0;
        env_State.waterHeight = wet ? U / 2 : -100 * U;
        DCB* p = addPerson(1, 0, 0);
        run(p, 1, 8);
        EXPECT_GT(countSound(wet ? SND_FOOT_WATER : SND_LFOOT_GND), 0);
        EXPECT_EQ(0, countSound(wet ? SND_LFOOT_GND : SND_FOOT_WATER));
        EXPECT_EQ(0, countSound(SND_RFOOT_GND));
    }
}

TEST_F(BodyTest, RocketAmmunitionsFireOnceOrTwice) {
    writeMap({"anim_idle"}, 0x8);
    const struct {
        int32_t first, second;
        std::vector<int32_t> rounds;
    } cases[] = {{5, 5, {5}}, {5, 6, {5, 6}}, {5, 0, {5}}, {0, 6, {6}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "/" << c.second);
        launches.clear();
        dcb_Arrays.peopleCount = 0;
        DCB* p = addPerson(1, 0, 0);
        p->fire_ammo = c.first;
        p->fire_ammo2 = c.second;
        p->clip_rounds = 10;
        run(p, 1, 1);  // one odd step: one fire event
        EXPECT_EQ(c.rounds, launches);
        EXPECT_EQ(c.first ? 9 : 10, p->clip_rounds);
        EXPECT_EQ(!c.rounds.empty(), (p->flags & PERSON_FIRED) != 0);
        run(p, 2, 2);  // events on even steps are dropped
        EXPECT_EQ(c.rounds, launches);
    }
}

TEST_F(BodyTest, PlatformCarriesAndTurnsItsRider) {
    writeMap({"anim_idle"});
    DCB* deck = &dcb_Arrays.items[0];
    deck->def_index = 1;
    deck->pos[0] = 10 * U;
    std::memcpy(deck->prev_pos, deck->pos, sizeof deck->pos);
    dcb_Arrays.itemCount = 1;
    DCB* p = addPerson(1, 12 * U, 0);
    p->parent = deck;
    // The deck moves 1.0 along y and turns a quarter.
    deck->pos[1] = U;
    deck->yaw = 0x40000000;
    run(p, 1, 1);
    EXPECT_NEAR(10 * U, p->pos[0], 0x100);
    EXPECT_NEAR(3 * U, p->pos[1], 0x100);
    EXPECT_NEAR(0x40000000, p->heading, 0x1000);
    EXPECT_NEAR(0x40000000, p->prev_pos[3], 0x1000);
}

TEST_F(BodyTest, RopeHoldsTheRiderUnderItsAttachPoint) {
    writeMap({"anim_idle", "anim_hold_rope"});
    model_SeedClear();
    ModelSeed seed{};
    std::strcpy(seed.name, "ROPEHELO");
    seed.pointCount = 1;
    seed.points[0] = {{0, 0, 6 * U}, {U, 0, 0}, 0, 0, "attach"};
    model_SeedAdd(seed);
    int32_t loaded = 0;
    DCB* helo = &dcb_Arrays.items[0];
    helo->def_index = 1;
    helo->def = soldier;  // any definition without "FastRope": the rope ends at the point
    helo->yaw = 0x20000000;
    helo->model = model_Load("ROPEHELO", &loaded);
    ASSERT_NE(nullptr, helo->model);
    model_SetMatricesFn(helo->model, matricesAtObject);
    dcb_Arrays.itemCount = 1;
    server_SetHost(1);
    DCB* p = addPerson(0, U / 2, 0);
    p->attach_to = helo;
    p->attach_point = 1;
    run(p, 1, 80);
    EXPECT_EQ(0, p->pos[0]);  // pulled under the point
    EXPECT_EQ(0, p->pos[1]);
    EXPECT_GT(p->pos[2], 5 * U);  // climbed to the rope's end
    EXPECT_EQ(ACT_HOLD_ROPE, p->goal_id);
    EXPECT_EQ(0x20000000, p->heading);  // faces as the helicopter does
    model_SeedClear();
}

}  // namespace
}  // namespace aitest
