// Helicopter wrecks and debris: the destruction's effects by where the helicopter dies, the falling
// wreck's one splash and capped sinking, the landing on the hull's ground and the settle to the
// slope, the debris piece step and the ended-effect callback that only clears its own slot.
#include <string>
#include <vector>

#include "ai/aiveh_draw_link.h"
#include "ai/debris_move.h"
#include "aiveh_fixture.h"
#include "particles/pfx.h"
#include "terrain/env.h"
#include "world/debris.h"
#include "world/destroy.h"

namespace {

using aivehtest::AivehWorld;

std::vector<std::string> g_wreckEvents;
int32_t g_wreckSlope = 0;  // ground rise per unit of x (16.16), for the hull ground seam

constexpr int32_t kDeg = 11930465;

struct AivehWreck : AivehWorld {
    DCB* h = nullptr;
    int32_t oldWater = 0;
    void SetUp() override {
        AivehWorld::SetUp();
        g_wreckEvents.clear();
        g_wreckSlope = 0;
        oldWater = env_State.waterHeight;
        env_State.waterHeight = -100 * 65536;
        debris_State.outputs.playNamed = [](const char* name, const int32_t*, const DCB*) {
            g_wreckEvents.push_back(std::string("sound ") + name);
        };
        debris_State.outputs.spawn = [](const EffectSpawn* r, const SegmentQuery*) -> ParticleSystem* {
            g_wreckEvents.push_back(std::string("effect ") + (r->name ? r->name : ""));
            return nullptr;
        };
        debris_State.outputs.scorch = [](int32_t, int32_t, int32_t kind) {
            g_wreckEvents.push_back("scorch " + std::to_string(kind));
        };
        destroy_State.outputs.queueBlast = [](const AmmoDef*, const int32_t*, DCB*, int32_t, float) {
            g_wreckEvents.push_back("blast");
        };
        aiveh_State.wreckGround = [](int32_t x, int32_t) {
            return static_cast<int32_t>((int64_t(x) * g_wreckSlope) >> 16);
        };
        h = vehicle(3, "h.aip", aivehtest::aivehHelo());
        h->pos[2] = 30 * 65536;
    }
    void TearDown() override {
        env_State.waterHeight = oldWater;
        debris_Reset();
        destroy_Reset();
        AivehWorld::TearDown();
    }
    int count(const std::string& what) const {
        int n = 0;
        for (const std::string& e : g_wreckEvents) n += e == what;
        return n;
    }
};

TEST_F(AivehWreck, DestructionByPlace) {
    struct Case {
        int32_t falling, cause, z, water;
        const char* effect;  // null: none
        const char* sound;
    };
    const Case cases[] = {
        {1, 0, 30, -100, nullptr, nullptr},                                       // in the air: it falls
        {0, 0, 0, -100, "effect Effect_HeloGroundHit", "sound EXPLO_HELO_LAND"},  // on land
        {0, 0, -5, 0, "effect Effect_MedSplash", "sound EXPLO_HELO_WATER"},       // in the water
        {0, 1, 0, -100, nullptr, nullptr},                                        // silent (saved game)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        g_wreckEvents.clear();
        h->flags = 0;
        h->think = nullptr;
        h->pos[2] = c.z * 65536;
        env_State.waterHeight = c.water * 65536;
        EXPECT_EQ(1, aiveh_DestroyHelicopter(h, c.falling, c.cause));
        EXPECT_EQ(DCB_DESTROYED | DCB_SHOW_DEAD, h->flags & (DCB_DESTROYED | DCB_SHOW_DEAD));
        EXPECT_EQ(c.falling ? aiveh_CrashThink : nullptr, h->think);
        EXPECT_EQ(c.effect ? 1 : 0, count("effect Effect_HeloGroundHit") + count("effect Effect_MedSplash"));
        if (c.effect) {
            EXPECT_EQ(1, count(c.effect));
        }
        if (c.sound) {
            EXPECT_EQ(1, count(c.sound));
        }
        // Tumble: roll 0.45..0.65 degrees a step, pitch the other way by 0.15..0.35.
        EXPECT_GE(h->spin[2], kDeg * 45 / 100 - 1);
        EXPECT_LE(h->spin[2], kDeg * 65 / 100 + 1);
        EXPECT_LE(h->spin[1], -(kDeg * 15 / 100 - 1));
        EXPECT_GE(h->spin[1], -(kDeg * 35 / 100 + 1));
    }
    EXPECT_EQ(0, aiveh_DestroyHelicopter(nullptr, 1, 0));
}

TEST_F(AivehWreck, WaterWreckSplashesOnceAndSinksCapped) {
    env_State.waterHeight = 0;
    aiveh_State.wreckGround = [](int32_t, int32_t) { return -50 * 65536; };
    h->pos[2] = 2 * 65536;
    h->vel[0] = 4096;
    aiveh_DestroyHelicopter(h, 1, 0);
    int32_t steps = 0;
    while (h->pos[2] >= 0 && steps < 200) {
        aiveh_CrashThink(h);
        ++steps;
    }
    ASSERT_LT(steps, 200);
    std::vector<int32_t> sinking;
    for (int i = 0; i < 14; ++i) {
        aiveh_CrashThink(h);
        sinking.push_back(h->vel[2]);
    }
    EXPECT_EQ(1, count("effect Effect_MedSplash"));
    EXPECT_EQ(1, count("sound EXPLO_HELO_WATER"));
    EXPECT_EQ(0, h->spin[1]);
    EXPECT_EQ(0, h->spin[2]);
    EXPECT_EQ(-2, sinking[0]);  // -1 on entry, doubled in that same step and every one after
    EXPECT_EQ(-2048, sinking.back());
    for (int32_t v : sinking) EXPECT_GE(v, -2048);
    EXPECT_EQ(aiveh_CrashThink, h->think);
    // It comes to rest on the bottom (-50 m) without the landing's effects.
    for (int i = 0; i < 2000 && h->think; ++i) aiveh_CrashThink(h);
    EXPECT_EQ(nullptr, h->think);
    EXPECT_EQ(-50 * 65536, h->pos[2]);
    EXPECT_EQ(0, count("scorch 7"));
}

TEST_F(AivehWreck, SlopeWreckLandsSettlesAndRests) {
    g_wreckSlope = 65536 / 4;  // the ground rises a quarter metre a metre along x
    h->yaw = 0;
    h->radius = 4 * 65536;
    aiveh_DestroyHelicopter(h, 1, 0);
    int32_t steps = 0;
    while (h->think == aiveh_CrashThink && steps < 500) {
        aiveh_CrashThink(h);
        ++steps;
    }
    ASSERT_EQ(aiveh_WreckSettleThink, h->think);
    EXPECT_EQ(1, count("scorch 7"));
    EXPECT_EQ(1, count("sound EXPLO_VEHCL_LG"));
    EXPECT_EQ(1, count("effect Effect_HeloGroundHit"));
    const int32_t settle = h->spin[0];
    EXPECT_NEAR(14.04 * kDeg, settle, kDeg / 10);  // atan(1/4)
    // The pitch moves 2 degrees a step while more than 4 degrees away, then straight to the slope.
    int32_t settleSteps = 0;
    while (h->think && settleSteps < 400) {
        const int32_t before = h->pitch;
        aiveh_WreckSettleThink(h);
        const int32_t moved = static_cast<int32_t>(static_cast<uint32_t>(h->pitch) - static_cast<uint32_t>(before));
        if (h->think && h->pitch != settle) {
            EXPECT_EQ(23860928, std::abs(moved));
        }
        ++settleSteps;
    }
    EXPECT_LT(settleSteps, 400);
    EXPECT_EQ(settle, h->pitch);
    EXPECT_EQ(nullptr, h->think);
}

TEST_F(AivehWreck, DebrisPieceStep) {
    struct Case {
        int32_t z, vel[3], water;
        int32_t wantVel[3];
    };
    const Case cases[] = {
        {10, {1000, -1000, 0}, 0, {1000, -1000, -334}},   // in the air: gravity
        {-10, {1000, -1001, 50}, 0, {500, -500, -4096}},  // under water: drag and a fixed sink
    };
    for (const Case& c : cases) {
        DebrisPiece p{};
        p.pos[2] = c.z;
        for (int i = 0; i < 3; ++i) p.vel[i] = c.vel[i];
        p.spin[0] = 7;
        env_State.waterHeight = c.water;
        debris_MovePiece(&p);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(c.wantVel[i], p.vel[i]);
        EXPECT_EQ(c.z + c.wantVel[2], p.pos[2]);
        EXPECT_EQ(7, p.angles[0]);
    }
    debris_MovePiece(nullptr);
}

TEST_F(AivehWreck, EndedEffectClearsOnlyItsOwnSlot) {
    auto* mine = reinterpret_cast<ParticleSystem*>(0x1000);
    auto* other = reinterpret_cast<ParticleSystem*>(0x2000);
    ParticleSystem* slot = mine;
    debris_EffectEnded(mine, &slot);
    EXPECT_EQ(nullptr, slot);
    slot = other;  // the slot already took another effect: left alone
    debris_EffectEnded(mine, &slot);
    EXPECT_EQ(other, slot);
    debris_EffectEnded(mine, nullptr);
}

}  // namespace
