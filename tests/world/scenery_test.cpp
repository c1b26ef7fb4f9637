// Scenery classes: the host's and the client's destruction paths, the flag's return, the collapse
// of the large building and the crane pair.
#include "gfx/model.h"
#include "render/trn_draw.h"
#include "server/game_info.h"
#include "world/class_fns.h"
#include "world/class_scenery.h"
#include "world_fixture.h"

namespace {
using worldtest::WorldTest;

struct SceneryTest : WorldTest {
    ModelNode crane{}, crane2{}, block{};
    DCB* deco(int32_t i, int32_t x = 0x50000) {
        DCB* o = &dcb_Arrays.decorations[i];
        *o = DCB{};
        o->def_index = worldtest::kBarrel;
        o->def = itemdef_Get(worldtest::kBarrel);
        o->pos[0] = x, o->pos[1] = 0x60000;
        o->hit_points = 10;
        dcb_Arrays.decorationCount = std::max(dcb_Arrays.decorationCount, i + 1);
        return o;
    }
    void client() {
        server_SetNetworked(1);
        server_SetHost(0);
    }
};

TEST_F(SceneryTest, NullAndBuildingDecisions) {
    DCB* o = deco(0);
    class_null_event(o, 1, 0);
    EXPECT_EQ(0x1000000, o->class_state.decide_steps);
    o->class_state.decide_steps = -8;  // alive: called again at every visit
    class_bldg_event(o, 0, 0);
    EXPECT_EQ(-8, o->class_state.decide_steps);
    EXPECT_EQ(0u, o->flags & 0xC);
    o->hit_points = 0;
    class_bldg_event(o, 0, 0);
    EXPECT_EQ(0xCu, o->flags & 0xC);
    EXPECT_EQ(1024, o->class_state.decide_steps);
    client();
    DCB* c = deco(1);
    class_bldg_event(c, 0, 0);
    EXPECT_EQ(1024, c->class_state.decide_steps);
}

// The generic breakable and the smoke source break alike, each with its own waits: the host
// breaks the object, shows it on the next step, then only waits; a client waits for the server's
// word (event 4) and shows it destroyed at once.
TEST_F(SceneryTest, GenericBreakableAndSmokeSourceHostAndClient) {
    struct Step {
        int32_t event, hp;
        uint32_t flags;
        int32_t decide;
    };
    struct Kind {
        const char* name;
        int32_t (*event)(DCB*, int32_t, int32_t);
        int32_t alive, dying;
    } kinds[] = {{"gnrc", class_gnrc_event, 992, 4}, {"smok", class_smok_event, 1920, 32}};
    for (const Kind& k : kinds) {
        server_SetNetworked(0);  // a game of its own: the host's side
        DCB* o = deco(0);
        const Step host[] = {{0, 10, 0, k.alive}, {1, 0, 0x4, k.dying}, {0, 0, 0xC, 32}, {0, 0, 0xC, 1024}};
        for (const Step& s : host) {
            o->hit_points = int16_t(s.hp);
            k.event(o, s.event, 0);
            EXPECT_EQ(s.flags, o->flags & 0xC) << k.name << " " << s.decide;
            EXPECT_EQ(s.decide, o->class_state.decide_steps) << k.name;
        }
        client();
        DCB* c = deco(1);
        c->hit_points = 0;
        c->class_state.decide_steps = 5;
        k.event(c, 0, 0);  // a client waits for the server's word
        EXPECT_EQ(0u, c->flags & 0xC) << k.name;
        EXPECT_EQ(5, c->class_state.decide_steps) << k.name;
        k.event(c, 4, 0);
        EXPECT_EQ(0xCu, c->flags & 0xC) << k.name;
        EXPECT_EQ(1024, c->class_state.decide_steps) << k.name;
    }
}

TEST_F(SceneryTest, FlagLyingStillReturnsAfterTheSetting) {
    for (int32_t setting : {0, 4, 20}) {
        gameinfo_State.flagReturnTime = setting;
        DCB* f = deco(0);
        dcb_State.personExts[0] = PersonExt{};
        f->person_ext = &dcb_State.personExts[0];
        std::memcpy(f->person_ext->sync_pos, f->pos, sizeof f->pos);
        class_flag_event(f, 0, 0);  // at its base the count stays at the setting
        class_flag_event(f, 0, 0);
        EXPECT_EQ(setting < 5 ? 210 : setting, f->goal_ref);
        f->pos[0] += 0x100000;  // away from its base
        const int32_t expected = setting < 5 ? 210 : setting;
        f->orders = f->pos[0] - 1;  // moved since the last decision: the count restarts
        class_flag_event(f, 0, 0);
        EXPECT_EQ(expected, f->goal_ref);
        EXPECT_EQ(62, f->class_state.decide_steps);
        for (int32_t i = 0; i < expected - 1; ++i) class_flag_event(f, 0, 0);
        EXPECT_EQ(1, f->goal_ref) << setting;
        f->pos[1] += 1;  // a move restarts the count
        class_flag_event(f, 0, 0);
        EXPECT_EQ(expected, f->goal_ref);
    }
}

TEST_F(SceneryTest, ClientCollapseTakes64StepsOf8) {
    client();
    DCB* o = deco(0);
    o->model = &block;
    class_bld2_event(o, 4, 0);
    EXPECT_EQ(0xCu, o->flags & 0xC);
    EXPECT_EQ(0, o->hit_points);
    EXPECT_EQ(1, o->orders);
    // The collapse's last step leaves one scorch the object's size where it stood.
    trn_ResetDecals();
    o->pos[0] = 40 << 16, o->pos[1] = -8 << 16;
    o->bounds_radius = 6 << 16;
    for (int32_t step = 1; step < 64; ++step) {
        ASSERT_EQ(0, trndraw_State.decalCount) << step;
        class_bld2_event(o, 0, 0);
        ASSERT_EQ(8, o->class_state.decide_steps);
    }
    EXPECT_EQ(64, o->orders);
    ASSERT_EQ(1, trndraw_State.decalCount);
    const TerrainDecal& d = trndraw_State.decals[0];
    EXPECT_EQ((std::vector<int32_t>{34 << 16, -14 << 16, 46 << 16, -2 << 16}),
              (std::vector<int32_t>{d.lowX, d.lowY, d.highX, d.highY}));
    class_bld2_event(o, 0, 0);
    EXPECT_EQ(64, o->class_state.decide_steps);
    EXPECT_EQ(1, trndraw_State.decalCount);
    trn_ResetDecals();
    DCB* none = deco(1);  // without a model nothing happens
    none->class_state.decide_steps = 7;
    class_bld2_event(none, 4, 0);
    EXPECT_EQ(0u, none->flags & 0xC);
    EXPECT_EQ(7, none->class_state.decide_steps);
}

TEST_F(SceneryTest, CraneHalvesLinkOnlyAtTheSamePoint) {
    std::strcpy(crane.name, "scrane");
    std::strcpy(crane2.name, "scrane2");
    for (int32_t offset : {0, 1}) {
        DCB* a = deco(0);
        DCB* b = deco(1, 0x50000 + offset);
        a->model = &crane, b->model = &crane2;
        a->hit_points = 0;
        class_cran_event(a, 0, 0);
        EXPECT_EQ(0xCu, a->flags & 0xC);
        EXPECT_EQ(offset == 0 ? b : nullptr, a->seat_link);
        EXPECT_EQ(offset == 0, b->think == class_CranePieceFall) << offset;
    }
}
}  // namespace
