// The net-lag icon read from "neticon1.tga" and drawn on the offscreen GL device: the cell of the
// trouble bits shows in the icon's rectangle while it blinks on, cell 0 in its last frames; a
// missing picture leaves no icon.
#include "../gfx/objects_fixture.h"
#include "client/client.h"
#include "gfx/display.h"
#include "net/netmode.h"

#include "neticon_writer.h"
#include "write_bytes.h"

#include <gtest/gtest.h>

namespace {

class ClientIconPixels : public gfxtest::LayerTest {
protected:
    void TearDown() override {
        client_FreeNetIcon(&icon);
        main_Display().width = keptWidth;
        main_Display().height = keptHeight;
        client_State.notInGame = 1;
        netmode_Reset();
        gfxtest::LayerTest::TearDown();
    }
    // The centre of the icon's rectangle (10, 20)-(35, 32) on a 640 x 480 screen.
    uint32_t DrawnCentre() {
        BeginCleared();
        client_DrawNetIcon(&icon);
        const std::vector<uint32_t> px = EndAndSnapshot();
        return px[size_t(26) * 640 + 22] & 0xFFFFFF;
    }
    NetIconState icon{};
    int32_t keptWidth = main_Display().width, keptHeight = main_Display().height;
};

TEST_F(ClientIconPixels, TroubleCellThenQuietCell) {
    Start(GFX_BACKEND_GL, 640, 480);
    main_Display().width = 640;
    main_Display().height = 480;
    server_SetNetworked(1);
    server_SetHost(0);
    client_State.notInGame = 0;
    client_LoadNetIcon(&icon, 0xFFFFFFFF);
    EXPECT_EQ(0, icon.loaded);  // no picture yet
    ASSERT_TRUE(fixtures::writeBytes("neticon1.tga", fixtures::netIconPicture()));
    client_LoadNetIcon(&icon, 0xFFFFFFFF);
    ASSERT_EQ(1, icon.loaded);
    EXPECT_EQ(16, icon.cellHeight);
    icon.trouble = CLIENT_ICON_GAP;
    icon.countdown = 155;
    icon.alpha = 255;
    icon.blinkPhase = 0;
    // The picture material doubles the colour: the cell shows by its strongest channel.
    uint32_t c = DrawnCentre();
    EXPECT_TRUE((c >> 16) > 0xC0 && ((c >> 8) & 0xFF) < 0x60) << std::hex << c;  // red: packets lost
    icon.countdown = 61;                                                         // the last frames show the quiet cell
    c = DrawnCentre();
    EXPECT_TRUE(((c >> 8) & 0xFF) > 0xC0 && (c >> 16) < 0x60) << std::hex << c;  // green
    icon.alpha = 0;                                                              // faded out: nothing drawn
    EXPECT_EQ(0u, DrawnCentre());
}

}  // namespace
