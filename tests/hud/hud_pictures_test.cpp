// The HUD's pictures loaded from files the HUD writer makes, and the crosshair with its target
// marker and ally mark read back as pixels from the headless GL device.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../gfx/objects_fixture.h"
#include "character/player.h"
#include "client/client_handlers.h"
#include "client/client_hud_marks.h"
#include "engine/file.h"
#include "gfx/canvas.h"
#include "gfx/image.h"
#include "gfx/material.h"
#include "hud/hud.h"
#include "hud/hud_draw.h"
#include "hud/hud_marks.h"
#include "hud/hud_state.h"
#include "hud/keyhelp.h"
#include "hud_writer.h"
#include "net/netmode.h"
#include "render_textures.h"
#include "weapons/weapondef.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

using HudFileList = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Loads pictures through the file layer from bytes held in memory. It uses the GL backend, and the
// tests hand over a few files at a time and then look at the slots in hud_State.
class HudPictureLoad : public gfxtest::LayerTest {
protected:
    // Holds names and bytes of the provided files until TearDown withdraws them. The data pointers
    // given to the file layer stay valid while this list grows, because a moved vector keeps its
    // buffer.
    HudFileList files_;
    void SetUp() override {
        Start(GFX_BACKEND_GL, 64, 48);
        hud_ResetState();
    }
    void TearDown() override {
        for (const auto& f : files_) file_SetMemoryFile(f.first.c_str(), nullptr, 0);
        // Textures go before the base class ends the layer they were made on.
        hud_FreeTextures();
        hud_ResetState();
        gfxtest::LayerTest::TearDown();
    }
    // Puts the files in the file layer; a file given again replaces the earlier one.
    void Provide(HudFileList files) {
        for (auto& f : files) {
            files_.push_back(std::move(f));
            const auto& b = files_.back();
            // A failed ASSERT here leaves only this helper; the calling test goes on.
            ASSERT_TRUE(file_SetMemoryFile(b.first.c_str(), b.second.data(), int32_t(b.second.size())));
        }
    }
    // The layout's picture names as the sample "hudpos.def" gives them.
    static void LayoutNames() {
        // The order matters: the load test expects stancePicture[1] to be found as "crouch.tga".
        HudLayout& l = hud_State.layout;
        const char* stances[kHudStances] = {"stand.tga", "crouch.tga", "prone.tga", "guard.tga", "ride.tga"};
        for (int i = 0; i < kHudStances; ++i) std::snprintf(l.stance[i].name, kHudPictureName, "%s", stances[i]);
        for (int i = 0; i < kHudStatePlates; ++i)
            std::snprintf(l.statePlate[i].name, kHudPictureName, "plate%d.tga", i);
        std::snprintf(l.horizonFront, kHudHorizonName, "ahzfrnt.tga");
        std::snprintf(l.horizonBack, kHudHorizonName, "ahzback.tga");
    }
};

}  // namespace

TEST_F(HudPictureLoad, EveryPictureOfTheTableAndTheLayoutLoadsWithItsSize) {
    // The file layer holds eight memory files at a time: the pictures go in by groups.
    HudFileList all = fixtures::hudPictureFiles();
    // Swaps the provided files for the named ones. The old group has to be withdrawn first, or the
    // limit of eight would be passed on the second call.
    const auto group = [&](const std::vector<std::string>& names) {
        for (const auto& f : files_) file_SetMemoryFile(f.first.c_str(), nullptr, 0);
        files_.clear();
        HudFileList picked;
        for (const auto& f : all)
            for (const std::string& n : names)
                if (f.first == n) picked.push_back(f);
        // Catches a name the writer does not make, or makes twice, before a missing file could be
        // mistaken for a loading fault. It leaves only the lambda.
        ASSERT_EQ(names.size(), picked.size());
        Provide(std::move(picked));
    };
    LayoutNames();
    std::vector<std::string> named(kHudPictureFiles, kHudPictureFiles + kHudPictures);
    group(named);
    for (int32_t i = 0; i < kHudPictures; ++i) {
        EXPECT_EQ(1, hud_LoadPicture(kHudPictureFiles[i], &hud_State.picture[i]));
        // The compass ring is drawn large over the map, so the sample gives it a finer picture.
        const int32_t side = i == HUDPIC_COMPASS ? 128 : 32;
        EXPECT_TRUE(hud_State.picture[i].material && hud_State.picture[i].width == side) << kHudPictureFiles[i];
    }
    // Exactly eight files, so the plates, the back horizon and the waypoint picture have to wait
    // for later groups.
    group({"stand.tga", "crouch.tga", "prone.tga", "guard.tga", "ride.tga", "ahzfrnt.tga", "MFD1.PCX", "TSDicon.tga"});
    // Layout pictures whose files are not provided are passed over with their slots empty, so one
    // call can be repeated for each group.
    hud_LoadLayoutPictures();
    for (const HudPictureSlot& s : hud_State.stancePicture) EXPECT_TRUE(s.material && s.width == 16 && s.height == 32);
    // Drawing finds the loaded pictures by file name, in any case; other names find nothing.
    EXPECT_EQ(&hud_State.picture[HUDPIC_ROOM], hud_FindPicture("h_ROOMTD.tga"));
    EXPECT_EQ(&hud_State.stancePicture[1], hud_FindPicture("crouch.tga"));
    EXPECT_EQ(nullptr, hud_FindPicture("plate0.tga"));  // named by the layout, not loaded yet
    EXPECT_EQ(nullptr, hud_FindPicture("nothing.tga"));
    EXPECT_EQ(nullptr, hud_FindPicture(nullptr));
    EXPECT_NE(nullptr, hud_State.horizonFront.material);
    EXPECT_NE(nullptr, hud_State.mfdPicture.material);
    // The atlas: 19 square cells of 16, the legend's icon picture.
    GImage* icons = hud_GetIconImage();
    ASSERT_NE(nullptr, icons);
    EXPECT_EQ(16, icons->cellHeight);
    EXPECT_EQ(16 * fixtures::kHudIconCells, icons->height);
    hud_FreeImages();
    // The atlas file is still provided at this point, so the null shows that the getter does not
    // load it again by itself.
    EXPECT_EQ(nullptr, hud_GetIconImage());
    group({"plate0.tga", "plate1.tga", "plate2.tga", "plate3.tga", "plate4.tga", "plate5.tga", "plate6.tga",
           "plate7.tga"});
    hud_LoadLayoutPictures();
    for (const HudPictureSlot& s : hud_State.platePicture) EXPECT_TRUE(s.material && s.width == 32 && s.height == 16);
    // A reload does not keep earlier pictures: the stances loaded two groups ago are emptied
    // because their files were withdrawn.
    for (const HudPictureSlot& s : hud_State.stancePicture) EXPECT_EQ(nullptr, s.material);  // gone from the pack
    group({"WPIndctr.tga", "ahzback.tga"});
    hud_LoadLayoutPictures();
    ASSERT_NE(nullptr, hud_GetWaypointImage());
    EXPECT_EQ(48, hud_GetWaypointImage()->height);
    EXPECT_EQ(128, hud_State.horizonBack.width);
    EXPECT_NE(nullptr, hud_State.horizonBack.material);
}

TEST_F(HudPictureLoad, MissingBrokenAndOddPicturesLeaveTheirSlotsEmpty) {
    // An MFD picture of 24 x 32 keeps its size but no material; a broken atlas gives no picture.
    Provide({{"MFD1.PCX", fixtures::makePcx8(24, 32, std::vector<uint8_t>(24 * 32, 9), fixtures::greyPalette())},
             {"TSDicon.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0x7f, 0xff, 0x7f, 32, 0}},
             {"odd.bmp", {'B', 'M', 0, 0}}});
    // The slot starts with made-up values, so the checks below prove that a failed load clears it.
    // The pointer is not a real material and must not be used as one.
    HudPicture slot{reinterpret_cast<GMaterial*>(1), 5, 5};
    EXPECT_EQ(0, hud_LoadPicture("nothere.tga", &slot));
    EXPECT_EQ(nullptr, slot.material);
    EXPECT_EQ(0, slot.width);
    EXPECT_EQ(0, hud_LoadPicture("odd.bmp", &slot));
    EXPECT_EQ(0, hud_LoadPicture(nullptr, &slot));
    EXPECT_EQ(0, hud_LoadPicture("odd.bmp", nullptr));
    EXPECT_EQ(nullptr, hud_LoadImage("test", "TSDicon.tga", 0x4000, 0));
    EXPECT_EQ(nullptr, hud_LoadImage("test", "nothere.pcx", 0x4000, 0x200000));
    // With the names set, the empty slots after hud_LoadTextures come from the missing files and
    // not from empty names.
    LayoutNames();  // names given, files missing
    hud_LoadTextures();
    EXPECT_EQ(24, hud_State.mfdPicture.width);
    EXPECT_EQ(nullptr, hud_State.mfdPicture.material);
    EXPECT_EQ(nullptr, hud_GetIconImage());
    for (const HudPictureSlot& s : hud_State.stancePicture) EXPECT_EQ(nullptr, s.material);
    EXPECT_EQ(nullptr, hud_State.horizonBack.material);
    for (const HudPictureSlot& s : hud_State.picture) EXPECT_EQ(nullptr, s.material);
}

namespace {

constexpr int CW = 512, CH = 384;  // half the canvas: one pixel for two canvas units

// Draws the crosshair with a camera at the origin looking along +x and one other person in view,
// then reads the pixels back. hud_Status points at members of this fixture and at dcb_Arrays, so
// TearDown resets it first.
class HudCrosshair : public gfxtest::LayerTest {
protected:
    WeaponDef weapon_{};
    ItemDef personDef_{};
    DCB* self_ = nullptr;
    DCB* other_ = nullptr;
    void SetUp() override {
        Start(GFX_BACKEND_GL, CW, CH);
        hud_ResetState();
        draw2d_State.screen = Canvas2D{CW, CH, 0, 0, CW - 1, CH - 1};
        HudView& v = hud_State.view;
        // The matrix has 22 fractional bits, so 1 << 22 is one and the diagonal makes the
        // identity: world axes are camera axes.
        for (int i = 0; i < 3; ++i) v.worldToCamera.m[i][i] = 1 << 22;
        // Centre and focal length are 16.16 pixels. A focal length of half the width gives a view
        // 90 degrees wide.
        v.cx = (CW / 2) << 16, v.cy = (CH / 2) << 16, v.focal = (CW / 2) << 16;
        v.nearDepth = 1 << 14;
        // This switch gates the whole crosshair; with it at 0 hud_DrawCrosshair draws nothing and
        // returns 0.
        hud_State.declutterSwitch[HDG_XHAIRS] = 1;
        ASSERT_TRUE(dcb_AllocArrays());
        dcb_ClearAll();
        self_ = &dcb_Arrays.people[0];
        other_ = &dcb_Arrays.people[1];
        self_->def_index = other_->def_index = 1;
        personDef_.category = ITEM_PERSON;
        other_->def = &personDef_;
        other_->pos[0] = 10 << 16, other_->pos[1] = 2 << 16;  // ahead, a little to the left
        self_->side = 1;
        // A built-in material stands for the weapon's picture, so no file has to be loaded.
        weapon_.crosshair = HudPicture{ghw_GetSysMaterial(2), 8, 8};
        hud_Status = HudStatus{};
        hud_Status.weapon = &weapon_;
        hud_Status.shownObject = other_;
    }
    void TearDown() override {
        hud_Status = HudStatus{};
        dcb_ClearAll();
        hud_ResetState();
        draw2d_Reset();
        gfxtest::LayerTest::TearDown();
    }
    // Drops the top byte, so the comparisons look at colour only.
    static uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[size_t(y) * CW + x] & 0xffffff; }
};

}  // namespace

TEST(HudCrosshairRules, FriendlinessAndTheAllyOption) {
    DCB player{}, target{};
    player.side = 1;
    struct Case {
        uint8_t side;
        bool networked;
        int32_t gameType;
        bool friendly;
    };
    // The player is on side 1. Off the network, sides 0 and 7 count as friendly along with the
    // player's own. On the network only game type 1 knows friends, and then the same side is
    // needed.
    const Case cases[] = {{1, false, 0, true}, {2, false, 0, false}, {0, false, 0, true},
                          {7, false, 0, true}, {1, true, 0, false},  {1, true, 4, false},
                          {1, true, 9, false}, {1, true, 1, true},   {2, true, 1, false}};
    ASSERT_TRUE(dcb_AllocArrays());
    // The target has to be an entry of the people array; a person on the stack is refused further
    // down, even with the same side.
    DCB* person = &dcb_Arrays.people[3];
    for (const Case& c : cases) {
        person->side = c.side;
        EXPECT_EQ(c.friendly, hud_TargetFriendly(person, &player, c.networked, c.gameType)) << int(c.side);
    }
    target.side = 1;  // not one of the people: never friendly
    EXPECT_FALSE(hud_TargetFriendly(&target, &player, false, 0));
    EXPECT_FALSE(hud_TargetFriendly(nullptr, &player, false, 0));
    // Bit 0x8 turns the mark off when the second argument is true and has no effect when it is
    // false; bit 0x100 turns it off when it is false.
    EXPECT_TRUE(hud_AllyMarkOption(0, true));
    EXPECT_FALSE(hud_AllyMarkOption(0x8, true));
    EXPECT_TRUE(hud_AllyMarkOption(0x8, false));
    EXPECT_FALSE(hud_AllyMarkOption(0x100, false));
    // The array is shared with other tests, so the side set by the loop is taken back.
    person->side = 0;
}

TEST_F(HudCrosshair, AFriendlyPersonTurnsTheCrosshairRedAndDrawsTheAllyMark) {
    other_->side = 1;
    BeginCleared();
    // The result is a set of bits, as the three tests together show: 1 for the target marker, 2
    // for the crosshair, 4 for the ally mark. No target is set here, so 2 + 4 = 6.
    EXPECT_EQ(6, hud_DrawCrosshair(self_));
    const std::vector<uint32_t> px = EndAndSnapshot();
    const int cx = CW / 2, cy = CH / 2;
    // The ally mark's arms stop 3 canvas units short of the centre, so this pixel shows the
    // crosshair's own colour.
    EXPECT_EQ(0xff0101u, At(px, cx, cy));
    // The four arms run from 13 to 3 canvas units off the centre on the diagonals.
    for (const auto& d : {std::pair{-4, -4}, std::pair{4, -4}, std::pair{-4, 4}, std::pair{4, 4}}) {
        // Four pixels out is 8 canvas units, the middle of an arm. Three neighbouring pixels are
        // tried because a thin diagonal line may round to either side; one hit is enough.
        int red = 0;
        for (int e = -1; e <= 1; ++e) red += At(px, cx + d.first + e, cy + d.second) == 0xff0101u;
        EXPECT_GE(red, 1) << d.first << "," << d.second;
    }
    // Five pixels straight up is 10 canvas units, within the arms' reach but between them, so it
    // stays clear.
    EXPECT_EQ(0u, At(px, cx, cy - 5));
}

TEST_F(HudCrosshair, AnEnemyTargetGetsTheLockMarkerAndAWhiteCrosshair) {
    other_->side = 2;
    hud_State.picture[HUDPIC_TARGET] = HudPictureSlot{ghw_GetSysMaterial(2), 16, 16};
    hud_Status.hasTarget = 1;
    BeginCleared();
    // Marker and crosshair, 1 + 2; an enemy gets no ally mark.
    EXPECT_EQ(3, hud_DrawCrosshair(self_));
    const std::vector<uint32_t> px = EndAndSnapshot();
    // 2 m left at 10 m: 0.2 x the focal length left of the centre.
    EXPECT_EQ(0x6f6f6fu, At(px, CW / 2 - 51, CH / 2));
    EXPECT_EQ(0xffffffu, At(px, CW / 2, CH / 2));
}

TEST_F(HudCrosshair, OwnSideTargetMarkerIsRedAndGatesHideEverything) {
    other_->side = 1;
    hud_State.picture[HUDPIC_TARGET] = HudPictureSlot{ghw_GetSysMaterial(2), 16, 16};
    hud_State.picture[HUDPIC_TARGET_OWN] = HudPictureSlot{ghw_GetSysMaterial(2), 28, 28};
    hud_Status.hasTarget = 1;
    hud_Status.aiFlag = 1;
    BeginCleared();
    EXPECT_EQ(7, hud_DrawCrosshair(self_));
    const std::vector<uint32_t> px = EndAndSnapshot();
    EXPECT_EQ(0xff0101u, At(px, CW / 2 - 51, CH / 2));      // the own-side marker in red
    // At two canvas units a pixel, a picture 28 wide reaches 7 pixels to each side and one 16 wide
    // only 4. Offset 6 is therefore painted only by the own-side picture.
    EXPECT_EQ(0xff0101u, At(px, CW / 2 - 51 + 6, CH / 2));  // its own picture, 28 wide
    hud_State.declutterSwitch[HDG_XHAIRS] = 0;
    EXPECT_EQ(0, hud_DrawCrosshair(self_));
    // The switch goes back on so that the next 0 comes from the missing weapon alone.
    hud_State.declutterSwitch[HDG_XHAIRS] = 1;
    hud_Status.weapon = nullptr;
    EXPECT_EQ(0, hud_DrawCrosshair(self_));
    EXPECT_EQ(0, hud_DrawCrosshair(nullptr));
}

TEST(HudClientTable, MessagesSixtyOneAndFiftyNineReachTheMarksThroughTheClientTable) {
    const MsgHandler** index = nullptr;
    int length = 0;
    // Builds a lookup by message number from the client's handler table. Its length is checked
    // before the entries are read, since a number past the end has no entry.
    ASSERT_EQ(0, msg_BuildHandlerIndex(&index, &length, client_HandlerTable()));
    ASSERT_GT(length, WIRE_HUD_MARK);
    ASSERT_TRUE(index[WIRE_HUD_MARK] && index[WIRE_HUD_CLEAR_MARKS]);
    ASSERT_TRUE(dcb_AllocArrays());
    dcb_ClearAll();
    hud_ResetState();
    // A mark for an unused slot is ignored, so person 5 needs a definition index first.
    dcb_Arrays.people[5].def_index = 1;
    // Object 5 with the low byte first, then icon 3, colour code 5 and flags 0x10, which choose
    // the second table; its entries start at 256.
    const uint8_t mark[5] = {5, 0, 3, 5, 0x10};
    index[WIRE_HUD_MARK]->handler(nullptr, mark, 5);  // no hooks yet: nothing changes
    EXPECT_EQ(-1, hud_MarkerAt(256)->object);
    // The table's handlers reach the HUD only through these hooks, so the same message now has an
    // effect.
    hud_InstallClientHooks();
    index[WIRE_HUD_MARK]->handler(nullptr, mark, 5);
    EXPECT_EQ(5, hud_MarkerAt(256)->object);
    EXPECT_EQ(0xff802020u, hud_MarkerAt(256)->color);
    index[WIRE_HUD_MARK]->handler(nullptr, mark, 4);  // short: refused
    index[WIRE_HUD_CLEAR_MARKS]->handler(nullptr, nullptr, 0);
    EXPECT_EQ(-1, hud_MarkerAt(256)->object);
    // The hooks are global, and the first check of this test only holds when none are installed,
    // so they are removed again.
    client_SetHudMarkHooks(nullptr);
    msg_BuildHandlerIndex(&index, &length, nullptr);
    dcb_ClearAll();
    hud_ResetState();
}
