// The 3D HUD model and the powerup models read back as GL pixels: the HUD model hangs in front of
// the eye at the middle of the view, each shown powerup draws in its own cell (the first four
// tenths below the top, in the first column), and a powerup that is not held leaves its cell clear.
#include <gtest/gtest.h>

#include <vector>

#include "character/cmdact.h"
#include "character/player.h"
#include "gfx/canvas.h"
#include "gfx/ghw.h"
#include "gfx/r3d.h"
#include "gfx/translucent.h"
#include "hud/hud.h"
#include "hud/hud_readouts.h"
#include "hud/hud_state.h"
#include "model_shot.h"
#include "model_writer.h"
#include "shot_scene.h"
#include "terrain/view.h"
#include "weapons/ammopool.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/world_state.h"

namespace {

constexpr int32_t kHmW = 160, kHmH = 120;
constexpr uint32_t kHmClear = 0x000000FFu;  // blue, as the snapshot words read it

class HudModelsGl : public ::testing::Test {
protected:
    void SetUp() override {
        hud_ResetState();
        def.category = ITEM_PERSON;
        person.def = &def;
        person.def_index = 1;
        person.hit_points = 100;
        localperson_State.object = &person;
        slot.def = &weapon;
        hud_Status.slot = &slot;
        cmdact_State.viewWord = 1;
        world_State.stepCount = 0;
        ViewFrustum& f = view_State.current;
        f.left = f.top = 0, f.width = kHmW, f.height = kHmH;
    }
    void TearDown() override {
        localperson_State.object = nullptr;
        hud_Status = HudStatus{};
        cmdact_State.viewWord = 0;
        for (int32_t& p : wpn_State.localPools.pools) p = 0;
        view_State.current = ViewFrustum{};
        hud_ResetState();
    }
    // One frame of the 3D HUD over a blue background, read back.
    std::vector<uint32_t> Frame() {
        EXPECT_EQ(0, ghw_BeginScene());
        ghw_SetClearColor(0xFF0000FFu);
        ghw_Clear(nullptr, 3);
        drawn = hud_Draw3DHud(&person);
        r3d_FlushTranslucent();
        ghw_EndScene();
        std::vector<uint32_t> px(size_t(kHmW) * kHmH, 0xDEADBEEF);
        EXPECT_EQ(0, ghw_GetSnapshot(nullptr, px.data(), int32_t(px.size()), 1));
        return px;
    }
    static bool Painted(const std::vector<uint32_t>& px, int32_t x, int32_t y) {
        return (px[size_t(y) * kHmW + size_t(x)] & 0xFFFFFFu) != kHmClear;
    }
    ItemDef def{};
    DCB person{};
    WeaponDef weapon{};
    InventorySlot slot{};
    int32_t drawn = 0;
};

TEST_F(HudModelsGl, TheHudModelFillsTheMiddleAndEachPowerupItsCell) {
    fixtures::ShotDevice device(GFX_BACKEND_GL, kHmW, kHmH);
    if (!device.ok()) GTEST_SKIP() << "no GL device";
    const std::vector<uint8_t> bytes = fixtures::mdl_Write(fixtures::mdl_SampleBox(0.25f, "SAMPLEBOX.TGA"));
    ModelNode* box = fixtures::shot_LoadModel(&bytes, kHmW, kHmH, 6.0f);
    ASSERT_NE(nullptr, box);
    hud_State.model[0] = box;
    hud_State.model[1] = box;
    // The first cell: a tenth of the view wide and high, four tenths below the top.
    const int32_t cellX = kHmW / 20, cellY = 4 * kHmH / 10 + kHmH / 20;

    std::vector<uint32_t> px = Frame();
    EXPECT_EQ(1, drawn);
    EXPECT_TRUE(Painted(px, kHmW / 2, kHmH / 2)) << "the HUD model in the middle";
    EXPECT_FALSE(Painted(px, 2, 2));
    EXPECT_FALSE(Painted(px, cellX, cellY)) << "no powerup held";

    wpn_State.localPools.pools[22] = 40;  // powerup 1 held: its model takes the first cell
    px = Frame();
    EXPECT_EQ(2, drawn);
    EXPECT_TRUE(Painted(px, cellX, cellY));
    EXPECT_FALSE(Painted(px, cellX, 4 * kHmH / 10 - 3)) << "the cell above stays clear";
    EXPECT_TRUE(Painted(px, kHmW / 2, kHmH / 2));

    cmdact_State.viewWord = 0;  // the view word's bit 0 off: nothing
    px = Frame();
    EXPECT_EQ(0, drawn);
    EXPECT_FALSE(Painted(px, kHmW / 2, kHmH / 2));
    EXPECT_FALSE(Painted(px, cellX, cellY));
    hud_State.model[0] = hud_State.model[1] = nullptr;
    fixtures::shot_FreeModels();  // before the device goes
}

}  // namespace
