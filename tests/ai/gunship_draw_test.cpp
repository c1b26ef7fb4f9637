// Gunship drawing on the null device: the outside view draws the body and the munitions of loaded
// stations, the pilot's view only the cockpit while its view bit is set, a wreck as an AI helicopter's.
#include <vector>

#include "character/cmdact.h"
#include "gunship_fixture.h"
#include "model_shot.h"
#include "model_writer.h"
#include "shot_scene.h"

namespace {

using gunshiptest::GunshipTest;

constexpr int32_t kDrawW = 64, kDrawH = 48;
std::vector<uint8_t> g_gunshipModelBytes;

struct GunshipDraw : GunshipTest {
    int32_t draws(const std::function<void()>& draw) {
        return fixtures::shot_DrawFrame(false, kDrawW, kDrawH, draw).draws;
    }
};

TEST_F(GunshipDraw, ViewsStationsAndWreck) {
    fixtures::ShotDevice device(GFX_BACKEND_NULL, kDrawW, kDrawH);
    ASSERT_TRUE(device.ok());
    g_gunshipModelBytes = fixtures::mdl_Write(fixtures::mdl_SampleBox(0.5f, "SAMPLEBOX.TGA"));
    ModelNode* node = fixtures::shot_LoadModel(&g_gunshipModelBytes, kDrawW, kDrawH, 6.0f);
    ASSERT_NE(nullptr, node);
    g->model = node;
    ItemDef* stinger = itemdef_Grow();
    stinger->id = 4503;
    stinger->models[0] = node;
    itemdef_Get(0)->virtualDisplayModel = node;
    auto draw = [&] { gunship_Draw(nullptr, nullptr, g, 0); };

    std::memset(st()->stations, 0, sizeof st()->stations);  // no munitions, no stores: the body alone
    st()->flags &= ~GS_STORES;
    const int32_t body = draws(draw);
    EXPECT_GT(body, 0);
    st()->stations[6] = 0x21;  // two Stingers under a stub wing: drawn only with the stores fitted
    EXPECT_EQ(body, draws(draw));
    st()->flags |= GS_STORES;
    const int32_t loaded = draws(draw);
    EXPECT_GT(loaded, body);

    cam_State.mode = kCamEye;  // the pilot's own view: the cockpit, only while its view bit is set
    cmdact_State.viewWord = 0;
    EXPECT_EQ(0, draws(draw));
    cmdact_State.viewWord = 1;
    EXPECT_GT(draws(draw), 0);
    cam_State.mode = kCamChase;
    cmdact_State.viewWord = 0;

    g->flags |= DCB_DESTROYED;  // a wreck is drawn by the AI helicopter drawing: the model, no munitions
    EXPECT_EQ(body, draws(draw));
    g->model = nullptr;
    itemdef_Get(0)->virtualDisplayModel = nullptr;
    fixtures::shot_FreeModels();
}

}  // namespace
