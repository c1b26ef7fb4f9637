// The remapping screen's mouse, joystick and axis captures, driven as a player drives them: mouse
// messages through the capture's listener, buttons, hats and axes from a recorded controller.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "character/cmd.h"
#include "engine/input.h"
#include "engine/sys.h"
#include "frontend/cfg.h"
#include "frontend/keymap.h"
#include "frontend/menu.h"
#include "frontend/profile.h"
#include "pilot_writer.h"
#include "platform/joy_record.h"
#include "scratch.h"
#include "write_bytes.h"

namespace {

fixtures::BindingFixture captBinding(int16_t command, int32_t index, uint32_t flags, int16_t key) {
    fixtures::BindingFixture b;
    b.command = command;
    b.index = index;
    b.flags = flags;
    b.category = 1;
    b.key = key;
    b.description = "CAPT";
    return b;
}

class KeymapCapture : public ::testing::Test {
protected:
    void SetUp() override {
        keymap_Reset();
        profile_Reset();
        cmd_Reset();
        input_Reset();
        sys_SetMouseHandler(nullptr);
        cfg_Settings.player_index = 0;
        plat_JoyRecorder() = {};
        plat_JoyUse(plat_JoyBackendRecord());
        JoyRecordDevice stick;
        std::snprintf(stick.info.name, sizeof stick.info.name, "Capture Stick");
        stick.info.instanceId[0] = 7;
        stick.caps.attached = true;
        stick.caps.axisMask = 0xFF;
        stick.caps.hats = 1;
        stick.caps.buttons = 16;
        plat_JoyRecorder().devices.push_back(stick);
        ASSERT_EQ(0, input_InitDirectInput(nullptr, nullptr));
        ASSERT_NE(nullptr, input_State.selected.device);
        // Three remappable bindings and a fixed one, as the defaults and the pilot's bindings.
        const uint32_t remap = KEYF_REMAPPABLE | KEYF_DEFAULT;
        const std::vector<fixtures::BindingFixture> set = {
            captBinding(0x12, 3, remap, 0x41), captBinding(0x13, 4, remap, 0x42), captBinding(0x14, 5, remap, 0x43),
            captBinding(0x15, 6, KEYF_DEFAULT, 0x70)};
        ASSERT_TRUE(fixtures::writeBytes("def_keys.bin", fixtures::defKeysBytes(set)));
        ASSERT_TRUE(keymap_ReadDefaultsFile("def_keys.bin"));
        profile_Read();
        pilot = profile_State.current;
        ASSERT_NE(nullptr, pilot);
        ASSERT_EQ(3, keymap_BuildRows());
    }
    void TearDown() override {
        if (keymap_State.capturing) keymap_EndCapture();
        input_ReleaseDirectInput();
        plat_JoyUse(nullptr);
        sys_SetMouseHandler(nullptr);
        keymap_Reset();
        profile_Reset();
        cmd_Reset();
        input_FlushKeys();
    }
    // Starts a capture on the row with the callback's integer (1 on the page, 4-8 the others).
    void start(int32_t row, int32_t page, int32_t kind) {
        keymap_State.page = page;
        button.value = row;
        ASSERT_EQ(1, Input_remap(&button, kind));
        ASSERT_EQ(1, keymap_State.capturing);
    }
    PlatJoyReading& stick() { return plat_JoyRecorder().devices[0].reading; }
    testutil::ScratchDir dir;
    PilotRecord* pilot = nullptr;
    MenuButton button{};
};

TEST_F(KeymapCapture, MouseButtonsComeThroughTheListenerAndMoveBetweenBindings) {
    pilot->bindings[0].mouse = 2;  // FIRE holds the right button
    const int32_t reloadRow = 1;
    const int32_t reload = keymap_State.rows[reloadRow].binding;
    start(reloadRow, 1, 1);
    EXPECT_EQ(1, keymap_State.listenerInstalled);
    // A movement is caught but is no button: the capture goes on.
    sys_DispatchMouse(0, 0, MOUSEMSG_MOVE, 0);
    pumpctrlremap(nullptr, 0);
    EXPECT_EQ(1, keymap_State.capturing);
    sys_DispatchMouse(2, 0, MOUSEMSG_RBUTTONDOWN, 0);
    pumpctrlremap(nullptr, 0);
    EXPECT_EQ(0, keymap_State.capturing);
    EXPECT_EQ(0, keymap_State.listenerInstalled);
    EXPECT_EQ(2, pilot->bindings[reload].mouse);
    EXPECT_EQ(0, pilot->bindings[0].mouse);

    // A button a fixed binding holds alone is refused and forgotten; the next one is taken.
    pilot->bindings[3].mouse = 16;
    start(reloadRow, 1, 1);
    sys_DispatchMouse(0x10, 0, MOUSEMSG_MBUTTONDOWN, 0);
    pumpctrlremap(nullptr, 0);
    EXPECT_EQ(1, keymap_State.capturing);
    EXPECT_EQ(0u, keymap_State.mouseEvent);
    sys_DispatchMouse(1, 0, MOUSEMSG_LBUTTONDOWN, 0);
    pumpctrlremap(nullptr, 0);
    EXPECT_EQ(0, keymap_State.capturing);
    EXPECT_EQ(1, pilot->bindings[reload].mouse);

    // The modifier mouse button: set, the modifier joystick button cleared; Escape changes nothing.
    pilot->bindings[reload].modJoy = 3;
    start(reloadRow, 0, 5);
    sys_DispatchMouse(2, 0, MOUSEMSG_RBUTTONDOWN, 0);
    pumpctrlremap(nullptr, 0);
    EXPECT_EQ(2, pilot->bindings[reload].modMouse);
    EXPECT_EQ(0, pilot->bindings[reload].modJoy);
    const PilotRecord before = *pilot;
    start(reloadRow, 1, 1);
    input_OnKeyDown(27, 0);
    pumpctrlremap(nullptr, 0);
    EXPECT_EQ(0, keymap_State.capturing);
    EXPECT_EQ(0, std::memcmp(&before, pilot, sizeof before));
}

TEST_F(KeymapCapture, JoystickButtonsAndHatsAreTakenFromTheController) {
    const int32_t row = 2;
    const int32_t jump = keymap_State.rows[row].binding;
    pilot->bindings[0].joy = 4;  // FIRE holds button 4
    pilot->bindings[3].joy = 2;  // the fixed binding holds button 2 alone: never taken
    start(row, 2, 1);
    pumpctrlremap(nullptr, 0);  // nothing pressed
    EXPECT_EQ(1, keymap_State.capturing);
    stick().button[1] = true;  // button 2
    pumpctrlremap(nullptr, 0);
    EXPECT_EQ(1, keymap_State.capturing);
    stick().button[3] = true;  // and button 4 as well: the first free pressed button wins
    pumpctrlremap(nullptr, 0);
    EXPECT_EQ(0, keymap_State.capturing);
    EXPECT_EQ(4, pilot->bindings[jump].joy);
    EXPECT_EQ(0, pilot->bindings[0].joy);

    // Only the hat pushed left: hat direction 131 (up 129, down 130, left 131, right 132).
    stick().button[1] = stick().button[3] = false;
    stick().hat[0] = 27000;
    start(row, 0, 6);
    pumpctrlremap(nullptr, 0);
    EXPECT_EQ(0, keymap_State.capturing);
    EXPECT_EQ(131, pilot->bindings[jump].joy);

    // The modifier joystick button.
    stick().hat[0] = PLAT_HAT_CENTRED;
    stick().button[8] = true;
    start(row, 0, 7);
    pumpctrlremap(nullptr, 0);
    EXPECT_EQ(0, keymap_State.capturing);
    EXPECT_EQ(9, pilot->bindings[jump].modJoy);
}

TEST_F(KeymapCapture, AnAxisCaptureEndsUnchangedOnceAnAxisMovesFromItsSnapshot) {
    stick().axis[PLAT_AXIS_Y] = 0xE000;  // held forward when the capture starts
    const PilotRecord before = *pilot;
    start(0, 2, 8);
    EXPECT_EQ(int32_t(input_State.joy.axis[1]), keymap_State.axisSnapshot[1]);
    EXPECT_EQ(-1, keymap_State.movedAxis);
    const struct {
        int axis;
        int32_t value;
        bool ends;
    } steps[] = {
        {PLAT_AXIS_Y, 0xC000, false},           // back a little from the held position: within a quarter
        {PLAT_AXIS_X, 0x8000, false},           // centred, as it was
        {PLAT_AXIS_Z, 0x8000 + 0x3000, false},  // a raw axis: a small move
        {PLAT_AXIS_Y, 0x2000, true},            // all the way back
    };
    for (const auto& s : steps) {
        stick().axis[s.axis] = s.value;
        pumpctrlremap(nullptr, 0);
        EXPECT_EQ(s.ends ? 0 : 1, keymap_State.capturing) << s.axis << " " << s.value;
    }
    EXPECT_EQ(1, keymap_State.movedAxis);
    EXPECT_EQ(0, std::memcmp(&before, pilot, sizeof before));

    // A raw axis far from its snapshot ends it too; Escape ends one without a move.
    start(0, 2, 8);
    stick().axis[PLAT_AXIS_SLIDER1] = 0xF000;
    pumpctrlremap(nullptr, 0);
    EXPECT_EQ(0, keymap_State.capturing);
    EXPECT_EQ(7, keymap_State.movedAxis);
    start(0, 2, 8);
    input_OnKeyDown(27, 0);
    pumpctrlremap(nullptr, 0);
    EXPECT_EQ(0, keymap_State.capturing);
    EXPECT_EQ(-1, keymap_State.movedAxis);
    EXPECT_EQ(0, std::memcmp(&before, pilot, sizeof before));
}

// Without a gaming keyboard reporting its key set (none on this platform), "zboard.key" is never
// read, and the screen's button for it is disabled.
TEST_F(KeymapCapture, TheGamingKeyboardFileIsReadOnlyWhenTheKeyboardReported) {
    ASSERT_TRUE(
        testutil::writeFile("zboard.key", fixtures::keyFileText({{"0", "0x0012", "0x5a", "0", "0", "0", "0", "0"}})));
    keymap_Init(0);
    EXPECT_EQ(0x41, keymap_State.defaults[0].key);
    EXPECT_EQ(0, keymap_State.gamingKeyboard);
    MenuButton b{};
    std::snprintf(b.param2, sizeof b.param2, "zboard.key");
    Key_default(&b, 0);
    EXPECT_EQ(3, b.state);
    keymap_Init(1);
    EXPECT_EQ(0x5A, keymap_State.defaults[0].key);
    MenuButton enabled{};
    std::snprintf(enabled.param2, sizeof enabled.param2, "zboard.key");
    Key_default(&enabled, 0);
    EXPECT_EQ(0, enabled.state);
}

}  // namespace
