// Destruction and wrecks: the unit-type rows, silent destruction, the sinking boat, the falling
// wreck, the fires at the wreck's points, the explosion's debris rounds and the part-break sound.
#include "world/destroy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "ai/debris_move.h"
#include "particles/pfx.h"
#include "particles/ptlmgr.h"
#include "parts_model.h"
#include "terrain/env.h"
#include "units.h"
#include "world/debris.h"
#include "world/itemdef.h"
#include "world/services.h"
#include "world/world_state.h"
#include "world_fixture.h"

namespace {

// Objects are destroyed here with the debris and destruction outputs replaced by recorders that
// write to the global g_destroyWatch. place() builds one object in slot 0 with a chosen unit type,
// and destroy_Object breaks its model and may give it a think function. No world loop runs, so the
// tests call think themselves until it is null, meaning the wreck has come to rest, or def_index
// is 0, meaning the object was removed. Tests that loop over cases renew the record where they
// count sounds, effects or launches.
struct DestroyWatch {
    std::vector<std::string> effects, sounds;
    std::vector<int32_t> handles;                   // of every effect started
    std::vector<std::array<int32_t, 3>> effectsAt;  // where each started
    int32_t blasts = 0, launches = 0, trails = 0;
};
DestroyWatch g_destroyWatch;
uint8_t g_fakeEffect[8];

struct DestroyTest : worldtest::WorldTest {
    // Six parts, of which 1 to 5 can fly off, and two points whose names differ only in case. Both
    // must match, so a loud destruction starts the death effect twice.
    fixtures::PartsModel model{fixtures::spreadParts(6), {{"Dead", {0, 0, 2 * U}}, {"DEAD", {U, 0, U}}}};
    void SetUp() override {
        WorldTest::SetUp();
        g_destroyWatch = DestroyWatch{};
        debris_Clear();
        // Wreck states are kept apart from the objects and looked up with destroy_Wreck, so they
        // need their own clearing between tests.
        destroy_ClearStates();
        particle_SeedRandom(3);
        env_State.waterHeight = -1000 * U;
        debris_State.outputs.playSet = [](SndTrigSet*, const int32_t*, const DCB*) { return 1; };
        debris_State.outputs.playNamed = [](const char* name, const int32_t*, const DCB*) {
            g_destroyWatch.sounds.push_back(name);
        };
        // Name, handle and position are pushed together for every spawn, so one index reads the
        // same effect in all three lists. The fire test relies on that.
        debris_State.outputs.spawn = [](const EffectSpawn* r, const SegmentQuery*) -> ParticleSystem* {
            g_destroyWatch.effects.push_back(r->name ? r->name : "");
            g_destroyWatch.handles.push_back(r->handle);
            g_destroyWatch.effectsAt.push_back({r->pos[0], r->pos[1], r->pos[2]});
            // Trails are recognised by their callback, so they are counted whatever their effect
            // is called.
            g_destroyWatch.trails += r->release_callback == debris_TrailEnded;
            return reinterpret_cast<ParticleSystem*>(g_fakeEffect);
        };
        debris_State.outputs.stop = [](ParticleSystem*) {};
        debris_State.outputs.move = [](ParticleSystem*, const int32_t*, int32_t) {};
        debris_State.outputs.scorch = [](int32_t, int32_t, int32_t) {};
        destroy_State.outputs.queueBlast = [](const AmmoDef*, const int32_t*, DCB*, int32_t, float) {
            ++g_destroyWatch.blasts;
        };
        destroy_State.outputs.launchPreset = [](const PosRecord*, DCB*, int32_t) {
            ++g_destroyWatch.launches;
            return 0;
        };
        destroy_State.outputs.effectAtUserPoint = [](const AmmoDef*, DCB*, ModelNode*, const char*, int32_t) {
            return 0;
        };
    }
    void TearDown() override {
        debris_Clear();
        debris_Reset();
        destroy_Reset();
        env_State.waterHeight = 0;
        WorldTest::TearDown();
    }
    // Rebuilds slot 0 from scratch, so changes made to the object by an earlier case are gone. The
    // jeep definition is shared and only partly rewritten: a field not set here, such as
    // particlefire, keeps its value until someone clears it.
    DCB* place(int32_t unitType, int32_t z = 0) {
        ItemDef* def = itemdef_Get(worldtest::kJeep);
        def->unit_type = static_cast<uint8_t>(unitType);
        std::snprintf(def->sounddeath, sizeof def->sounddeath, "%s", "JEEP_DIES");
        std::snprintf(def->particledeath, sizeof def->particledeath, "%s", "Effect_Wreck");
        for (uint8_t& t : def->huskSubPartTypes) t = 2;  // CHUNK_S
        DCB* o = &dcb_Arrays.items[0];
        *o = DCB{};
        o->def_index = worldtest::kJeep;
        o->def = def;
        o->model = &model.node;
        // The dead model is the live one, so the wreck keeps the same parts and "Dead" points.
        o->model_dead = &model.node;
        o->pos[2] = z;
        // Set beforehand so that the row test can see which unit types clear it.
        o->flags = DCB_STATIC_MATRIX;
        dcb_Arrays.itemCount = 1;
        return o;
    }
    int32_t count(const std::vector<std::string>& v, const char* name) {
        int32_t n = 0;
        for (const std::string& s : v) n += s == name;
        return n;
    }
};

// Types 4 and 9 lose the static-matrix flag and get no think; type 11 also gets none but keeps the
// flag. The others keep the flag and get the think function of their row.
TEST_F(DestroyTest, UnitTypeChoosesTheRow) {
    struct Case {
        int32_t unitType;
        // Used as a mask as well as the expected value: bits outside it aren't looked at, so 0x4
        // for type 5 says nothing about bit 0x8.
        uint32_t flagsSet;
        ThinkFn think;
        bool staticKept;
    } cases[] = {
        {4, 0xC, nullptr, false},           {9, 0xC, nullptr, false},         {1, 0xC, destroy_WreckFall, true},
        {10, 0xC, destroy_WreckFall, true}, {3, 0xC, aiveh_CrashThink, true}, {5, 0x4, destroy_SinkType5, true},
        {11, 0xC, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unitType);
        // Without this the pieces of earlier cases would still be live and the count would exceed
        // five.
        debris_Clear();
        DCB* o = place(c.unitType, 10 * U);
        destroy_Object(o, 0);
        EXPECT_EQ(c.flagsSet, o->flags & c.flagsSet);
        EXPECT_EQ(c.staticKept, (o->flags & DCB_STATIC_MATRIX) != 0);
        EXPECT_EQ(c.think, o->think);
        EXPECT_EQ(5, debris_LiveCount());  // parts 1-5 fly off
        // 0x3E is bits 1 to 5, the parts that flew off. Part 0 stays with the wreck.
        EXPECT_EQ(0x3Eu, o->broken_parts2);
    }
    destroy_Object(nullptr, 0);  // ignored
}

// Silent mode still throws off the five parts, but without the death sound, the effects at the
// points or the trails behind the pieces.
TEST_F(DestroyTest, SilentBreaksTheModelWithoutSoundsOrEffects) {
    for (int32_t mode : {0, kDestroySilent}) {
        SCOPED_TRACE(mode);
        g_destroyWatch = DestroyWatch{};
        debris_Clear();
        DCB* o = place(4, 10 * U);
        destroy_Object(o, mode);
        EXPECT_EQ(5, debris_LiveCount());
        const bool loud = mode == 0;
        EXPECT_EQ(loud ? 1 : 0, count(g_destroyWatch.sounds, "JEEP_DIES"));
        EXPECT_EQ(loud ? 2 : 0, count(g_destroyWatch.effects, "Effect_Wreck"));  // at both "Dead" points
        EXPECT_EQ(loud ? 5 : 0, g_destroyWatch.trails);
    }
}

// The boat starts at the surface. In 8 units of water it comes to rest at height 0. In 30 it keeps
// going through height 0 and is removed only far below.
TEST_F(DestroyTest, ABoatRestsInShallowWaterAndIsRemovedInDeep) {
    struct Case {
        int32_t water;
        bool removed;
    } cases[] = {{8, false}, {30, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.water);
        env_State.waterHeight = c.water * U;
        DCB* o = place(5, c.water * U);
        destroy_Object(o, 0);
        ASSERT_EQ(destroy_SinkType5, o->think);
        int steps = 0;
        int32_t lowest = o->pos[2];
        while (o->def_index && o->think && steps < 5000) {
            o->think(o);
            // Tracked on every step, so the check doesn't rest on the position left in a removed
            // record.
            lowest = std::min(lowest, o->pos[2]);
            ++steps;
        }
        ASSERT_LT(steps, 5000);
        EXPECT_EQ(c.removed, o->def_index == 0);
        if (c.removed) EXPECT_LT(lowest, -24 * U);  // removed on the step that took it past 25 under
        else EXPECT_EQ(0, o->pos[2]);               // on the bottom
    }
}

// Unit type and depth together decide the end: type 6 is removed in 40 units of water but settles
// in 8, while type 8 settles even in 40. In every case the heel must finish, at least one periodic
// sound must start, and none may outlive the wreck.
TEST_F(DestroyTest, ShipsHeelThenSinkOrSettle) {
    struct Case {
        int32_t unitType;
        int32_t water;
        bool removed;
        const char* sound;  // played once on the way down
    } cases[] = {
        {6, 40, true, "SHSM_HEEL"}, {6, 8, false, nullptr}, {7, 40, true, "SHIP_HEEL"}, {8, 40, false, nullptr}};
    for (const Case& c : cases) {
        // Puts both values in one label: type 6 in 40 units reads 640, and in 8 units 608.
        SCOPED_TRACE(c.unitType * 100 + c.water);
        g_destroyWatch = DestroyWatch{};
        env_State.waterHeight = c.water * U;
        DCB* o = place(c.unitType, c.water * U);
        // place() resets the whole record, so the radius has to be set after it.
        o->radius = U;
        destroy_Object(o, 0);
        ASSERT_NE(nullptr, o->think);
        // destroy_Object leaves a nonzero value here, and the think steps bring it to 0 when the
        // heel is complete.
        const int32_t target = o->spin[2];
        EXPECT_NE(0, target);
        int steps = 0, mostSounds = 0;
        bool heeled = false;
        while (o->def_index && o->think && steps < 20000) {
            // The test has to advance the clock itself, as nothing else here runs the world.
            ++world_State.tickCount;  // the alarms of the large ships start after 496 steps
            o->think(o);
            // The peak is kept because the count is back at 0 by the end, which alone wouldn't
            // show that a sound had ever started.
            mostSounds = std::max(mostSounds, objsnd_Count(o));
            heeled |= o->spin[2] == 0;
            ++steps;
        }
        ASSERT_LT(steps, 20000);
        EXPECT_TRUE(heeled);
        EXPECT_GT(mostSounds, 0);
        EXPECT_EQ(c.removed, o->def_index == 0);
        EXPECT_EQ(0, objsnd_Count(o));  // every periodic sound went with the wreck
        if (c.sound) {
            EXPECT_GE(count(g_destroyWatch.sounds, c.sound), 1);
        }
    }
}

// The wreck falls from 12 units through a surface at 5. It must splash once on the way and then
// land at height 0, where its think is cleared and the loop ends.
TEST_F(DestroyTest, AFallingWreckSplashesOnceAndLandsOnTheFloor) {
    env_State.waterHeight = 5 * U;
    DCB* o = place(1, 12 * U);
    destroy_Object(o, 0);
    int steps = 0;
    while (o->think && steps < 2000) {
        o->think(o);
        ++steps;
    }
    ASSERT_LT(steps, 2000);
    EXPECT_EQ(1, count(g_destroyWatch.effects, "Effect_MedSplash"));
    EXPECT_EQ(1, count(g_destroyWatch.sounds, "IMP_VCL_DROP"));
    EXPECT_EQ(0, o->pos[2]);
    const int32_t z = o->pos[2];
    destroy_WreckFall(o);  // a landed wreck that is stepped again still does not sink through
    EXPECT_EQ(z, o->pos[2]);
}

TEST_F(DestroyTest, WreckFiresStartAtTheirPointsByTheirStockHandle) {
    // Two "FIRE" points in any case ("Fires" is another name), then a final husk with one.
    fixtures::PartsModel burning{fixtures::spreadParts(2),
                                 {{"Fire", {U, 0, U}}, {"Fires", {0, 0, 0}}, {"FIRE", {-U, 0, U}}}};
    fixtures::PartsModel husk{fixtures::spreadParts(2), {{"fire", {0, 3 * U, 0}}}};
    // The stock handles are global, so the real one is put back at the end. 77 is just a value
    // that can't be mistaken for the 0 expected of a non-stock effect.
    const int32_t saved = pfx_State.stockEffects.handle[PFX_VEXPM];
    pfx_State.stockEffects.handle[PFX_VEXPM] = 77;
    const struct {
        const char* fire;
        int32_t handle;  // a stock effect starts by its handle, any other by name alone
    } cases[] = {{"Effect_VexpM", 77}, {"Effect_OwnFire", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fire);
        g_destroyWatch = DestroyWatch{};
        DCB* o = place(1, 12 * U);
        o->flags = 0;
        o->model_dead = &burning.node;
        std::snprintf(o->def->particlefire, sizeof o->def->particlefire, "%s", c.fire);
        destroy_Object(o, 0);
        std::vector<std::array<int32_t, 3>> fires;
        for (size_t i = 0; i < g_destroyWatch.effects.size(); ++i) {
            // Destruction starts other effects too, so only those with the fire's name are
            // compared.
            if (g_destroyWatch.effects[i] != c.fire) continue;
            EXPECT_EQ(c.handle, g_destroyWatch.handles[i]);
            fires.push_back(g_destroyWatch.effectsAt[i]);
        }
        const int32_t z = o->pos[2];
        // The fires come in the order of the model's points, each raised by the wreck's own
        // height. "Fires" adds none, which shows that the whole name must match.
        EXPECT_EQ((std::vector<std::array<int32_t, 3>>{{U, 0, z + U}, {-U, 0, z + U}}), fires);

        // Once the fires are out and the final husk shows, the fire comes back at its one point.
        WreckState* s = destroy_Wreck(o);
        ASSERT_NE(nullptr, s);
        // Empties the fire slots, standing in for effects that have ended.
        for (ParticleSystem*& e : s->fire) e = nullptr;
        o->model_husk_final = &husk.node;
        g_destroyWatch = DestroyWatch{};
        destroy_StartPointEffects(o);
        ASSERT_EQ(1, count(g_destroyWatch.effects, c.fire));
        EXPECT_EQ((std::array<int32_t, 3>{0, 3 * U, o->pos[2]}), g_destroyWatch.effectsAt.back());
        // place() doesn't write this field, so a name left here would stay in the shared
        // definition and give later wrecks a fire.
        o->def->particlefire[0] = 0;
    }
    pfx_State.stockEffects.handle[PFX_VEXPM] = saved;
}

// An odd count loses one round: 5 launches 4, and 1 launches none. 20 is cut to 8. In a networked
// game no rounds are launched even on the host, but the blast and the air explosion still happen.
TEST_F(DestroyTest, ExplosionLaunchesAtMostEightRounds) {
    struct Case {
        int32_t count;
        int32_t networked;
        int32_t launches;
    } cases[] = {{1, 0, 0}, {2, 0, 2}, {5, 0, 4}, {20, 0, 8}, {20, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        g_destroyWatch = DestroyWatch{};
        server_SetNetworked(c.networked);
        server_SetHost(1);
        const PosRecord at{0, 0, 0, 0, 0, 0};
        dcb_Explode(nullptr, &at, c.count);
        EXPECT_EQ(c.launches, g_destroyWatch.launches);
        EXPECT_EQ(1, g_destroyWatch.blasts);
        EXPECT_EQ(1, count(g_destroyWatch.effects, "Effect_AirExp"));
    }
    // Networking is switched off again both for the spray below and because the setting is global.
    server_SetNetworked(0);
    g_destroyWatch = DestroyWatch{};
    const PosRecord at{0, 0, 0, 0, 0, 0};
    // The spray has the same cap of eight but shows the dirt effect instead of the air explosion.
    dcb_SprayDebris(nullptr, &at, 20);
    EXPECT_EQ(8, g_destroyWatch.launches);
    EXPECT_EQ(1, count(g_destroyWatch.effects, "Effect_DirtExp"));
}

// Part 0 makes no sound, part 2 is already marked broken, and 32 and -1 lie outside the 32-bit
// part mask. Only part 3 may be heard.
TEST_F(DestroyTest, BreakPartSoundsOnlyForAnUnbrokenPart) {
    DCB* o = place(4);
    o->broken_parts = 1u << 2;
    const int32_t hit[3] = {0, 0, 0};
    struct Case {
        int32_t part;
        int32_t sounds;
    } cases[] = {{0, 0}, {2, 0}, {3, 1}, {32, 0}, {-1, 0}};
    for (const Case& c : cases) {
        g_destroyWatch = DestroyWatch{};
        dcb_BreakPart(o, c.part, hit);
        EXPECT_EQ(c.sounds, count(g_destroyWatch.sounds, "GLASS_SMASH")) << c.part;
    }
    // An object without a definition is accepted and stays silent. The record needs no renewal, as
    // the last case left no sound in it.
    o->def = nullptr;
    dcb_BreakPart(o, 3, hit);
    EXPECT_EQ(0, count(g_destroyWatch.sounds, "GLASS_SMASH"));
}

}  // namespace
