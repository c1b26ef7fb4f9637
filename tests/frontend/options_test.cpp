/*
 * Tests the options-screen callbacks by calling them and checking the settings, pilot record and
 * widget state they leave behind. Some tests build a small menu file in memory and reach the
 * callbacks through the loaded buttons and sliders; others hand a zeroed button or scroll bar
 * straight to the callback. Throughout, a button callback given 0 refreshes the widget from the
 * stored setting, while a non-zero argument is a press that changes the setting. The settings,
 * pilot, menu and input state are globals shared by all the tests, so the fixture resets them
 * around each one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "character/cmd.h"
#include "engine/audio.h"
#include "engine/file.h"
#include "engine/input.h"
#include "frontend/cfg.h"
#include "frontend/fe.h"
#include "frontend/menu.h"
#include "frontend/options.h"
#include "frontend/profile.h"
#include "menu_writer.h"

namespace {

// Global so that the buffer whose pointer is handed to file_SetMemoryFile outlives the load() call
// that built it.
std::string g_optMenuText;
// Collects the delays requested through options_State.sleepMs. It is a global because the hook is
// a lambda that captures nothing.
std::vector<int32_t> g_optSleeps;

using fixtures::MenuFileBlock;

// Builds a 20 by 20 button in window "W". An empty p1 or p2 leaves its PARAM pair out of the file
// altogether instead of writing an empty value.
MenuFileBlock optButtonBlock(const char* name, const char* cb, int x, int y, const char* p1 = "", const char* p2 = "") {
    MenuFileBlock b{"BUTTON",
                    name,
                    {{"WND", "W"},
                     {"CALLBACK", cb},
                     {"X", std::to_string(x)},
                     {"Y", std::to_string(y)},
                     {"WIDTH", "20"},
                     {"HEIGHT", "20"}}};
    if (p1[0]) b.pairs.push_back({"PARAM1", p1});
    if (p2[0]) b.pairs.push_back({"PARAM2", p2});
    return b;
}

// Fixture that puts the shared globals into a known state and can load a one-window menu. In the
// checks below, button state 0 is the ordinary look, 2 the chosen one and 3 the disabled one.
class Options : public ::testing::Test {
protected:
    void SetUp() override {
        menu_Reset();
        menu_State.draw = 0;
        options_Reset();
        // Installed after options_Reset so that the reset cannot replace it. Recording the delay
        // instead of waiting keeps the tests fast and lets them check the requested times.
        options_State.sleepMs = [](int32_t ms) { g_optSleeps.push_back(ms); };
        g_optSleeps.clear();
        cfg_SetDefaults();
        cfg_Reset();
        profile_Reset();
        profile_SetDefaults(&profile_State.pilots[0]);
        // The current pilot is the first slot, so a test may write through profile_State.current
        // or pilots[0] and reach the same record.
        profile_State.current = &profile_State.pilots[0];
        input_State.selected = InputSelection{};
        menu_Init(800, 600);
        // Set a second time so that the value holds whatever menu_Init does to it.
        menu_State.draw = 0;
    }
    void TearDown() override {
        // The sound output switch restarts the output and the menu music: leave neither running.
        fe_StopMenuMusic();
        audio_Stop();
        menu_Reset();
        // Replaces the registration with a null pointer and zero length, so that no later test
        // finds this test's menu text under the same name.
        file_SetMemoryFile("opt.mnu", nullptr, 0);
        options_Reset();
        input_State.selected = InputSelection{};
        profile_Reset();
    }
    // A window with the given blocks and a screen "S" showing it, activated.
    void load(std::vector<MenuFileBlock> blocks, std::vector<std::pair<std::string, std::string>> screen = {}) {
        // The window goes in front because the blocks that follow refer to it by name, and the
        // screen goes last because its pairs name the window and the scroll bars.
        blocks.insert(blocks.begin(), MenuFileBlock{"WND", "W", {{"X", "0"}, {"Y", "0"}}});
        screen.insert(screen.begin(), {"WND", "W"});
        blocks.push_back({"SCREEN", "S", screen});
        g_optMenuText = fixtures::buildMenuFile(blocks);
        file_SetMemoryFile("opt.mnu", g_optMenuText.data(), static_cast<int32_t>(g_optMenuText.size()));
        // ASSERT leaves only load() when it fails; the calling test carries on, which is why some
        // callers check the widget they look up for null.
        ASSERT_EQ(1, menu_LoadFile("opt.mnu"));
        // Binding comes before activation, so the callbacks named in the file are already
        // connected when the screen comes up.
        menu_BindCallbacks(menu_CallbackTable());
        menu_ActivateScreen("S", 0);
    }
    static MenuButton* button(const char* name) { return menu_FindButton(name); }
    static bool checked(const MenuButton* b) { return (b->input & MENU_IN_CHECKED) != 0; }
};

// A volume slider between two arrows, as the sound screen has them.
std::vector<MenuFileBlock> optSliderBlocks(const char* slider, const char* arrows) {
    // The arrow callbacks share a prefix: "Main_Vol" gives "Main_Volup" and "Main_Voldn", and
    // "MSense_" gives "MSense_up" and "MSense_dn".
    std::string up = std::string(arrows) + "up", dn = std::string(arrows) + "dn";
    return {optButtonBlock("dn", dn.c_str(), 0, 100, "-1"),
            optButtonBlock("up", up.c_str(), 300, 100, "1"),
            {"TEXT", "thumb", {{"WND", "W"}, {"X", "0"}, {"Y", "200"}, {"WIDTH", "60"}}},
            {"SCROLL",
             "bar",
             {{"UP_BTN", "up"}, {"DN_BTN", "dn"}, {"BUTTON", "thumb"}, {"ITEMS", "1"}, {"CALLBACK", slider}}}};
}

TEST_F(Options, VolumeSlidersAnswer255PositionsAndTopAt254) {
    // The volume sliders answer 255: with one item shown the positions run 0..254, and a stored
    // 255 shows at the top.
    const struct { int32_t stored, position; } cases[] = {{0, 0}, {1, 1}, {128, 128}, {254, 254}, {255, 254}};
    // The menu is loaded again for each stored value, because the position is checked as loading
    // and activation leave it, without a direct call to the slider.
    for (const auto& c : cases) {
        cfg_Settings.windows_volume = c.stored;
        load(optSliderBlocks("MainVol_slider", "Main_Vol"), {{"SCROLL", "bar"}});
        MenuScrollBar* bar = menu_FindScrollBar("bar");
        ASSERT_NE(nullptr, bar);
        EXPECT_EQ(254, bar->maximum);
        EXPECT_EQ(c.position, bar->position) << c.stored;
    }
    // The arrows move the slider by their PARAM1 and take its position; the ends hold.
    cfg_Settings.windows_volume = 253;
    load(optSliderBlocks("MainVol_slider", "Main_Vol"), {{"SCROLL", "bar"}});
    button("up")->activate(button("up"), 1);
    EXPECT_EQ(254, cfg_Settings.windows_volume);
    button("up")->activate(button("up"), 1);
    EXPECT_EQ(254, cfg_Settings.windows_volume);
    // The argument here is -1 and so is PARAM1, yet the volume drops from 254 to 253: the step
    // comes from PARAM1 alone and is not multiplied by the argument.
    button("dn")->activate(button("dn"), -1);
    EXPECT_EQ(253, cfg_Settings.windows_volume);
}

TEST_F(Options, SliderLabelsAndOffsets) {
    // Mouse sensitivity runs 4..510 over 507 positions and labels the setting.
    profile_State.current->mouse_sensitivity = 128;
    load(optSliderBlocks("MSense_slider", "MSense_"), {{"SCROLL", "bar"}});
    char label[8] = {};
    // Binds the thumb's text to a local buffer, so the label a slider writes can be read back. It
    // must be bound before the slider is called.
    menu_BindTextField("thumb", label, sizeof label, nullptr, nullptr);
    MenuScrollBar* bar = menu_FindScrollBar("bar");
    ASSERT_NE(nullptr, bar);
    // The position is the setting less its minimum: 128 - 4 = 124, and the last position is 510 -
    // 4 = 506. In reverse, position 0 stores 4.
    EXPECT_EQ(124, bar->position);
    EXPECT_EQ(506, bar->maximum);
    MSense_slider(bar, 0);
    EXPECT_EQ(4, profile_State.current->mouse_sensitivity);
    // Labels are padded on the left to three characters.
    EXPECT_STREQ("  4", label);

    // The rotor slider labels 255 - position.
    cfg_Settings.rotor_volume = 10;
    // The setting stores the position itself, 200, and only the label is turned round: 255 - 200 =
    // 55. The bar and label are those loaded for the mouse slider.
    RotorVol_slider(bar, 200);
    EXPECT_EQ(200, cfg_Settings.rotor_volume);
    EXPECT_STREQ(" 55", label);
}

// Steps from the current code in the direction of PARAM1 until an allowed code turns up, wrapping
// at both ends. Going down from 0 with 4 and 5 allowed meets 5 first; going up from 10 with only 3
// allowed wraps round to 3. With nothing allowed the setting stays at 6, and a step of 1000000
// still has to end on an allowed code.
TEST_F(Options, ResolutionStepsWrapToTheNextAllowedCode) {
    struct Case {
        int32_t start, step;
        std::vector<int32_t> allowed;
        int32_t expected;
    } cases[] = {
        {0, -1, {10}, 10}, {0, -1, {4, 5}, 5}, {10, 1, {3}, 3}, {6, 1, {}, 6}, {4, 1, {4}, 4}, {5, 1000000, {0}, 0},
    };
    for (const Case& c : cases) {
        // Run for each case so that codes allowed by the previous one do not carry over.
        cfg_Reset();
        for (int32_t code : c.allowed) cfg_State.allowedRes[code] = 1;
        cfg_Settings.game_res = c.start;
        MenuButton b{};
        std::snprintf(b.param1, sizeof b.param1, "%d", c.step);
        CB_Resolution(&b, 1);
        EXPECT_EQ(c.expected, cfg_Settings.game_res) << c.start << " by " << c.step;
        EXPECT_EQ(c.expected, b.value);
    }
}

// Each stepper wraps inside its own range: bit depth 2 to 3, terrain 0 to 3, water 1 to 3,
// difficulty -1 to 1. A bit depth of 1 lies below its range and steps up to 2. A PARAM1 that is
// not a number counts as a step of 0, so "junk" leaves the difficulty alone.
TEST_F(Options, SteppersWrapWithinTheirRanges) {
    struct Case {
        MenuFn fn;
        int32_t* setting;
        int32_t start;
        const char* step;
        int32_t expected;
    } cases[] = {
        {CB_BitDepth, &cfg_Settings.bit_depth, 1, "1", 2},
        {CB_BitDepth, &cfg_Settings.bit_depth, 3, "1", 2},
        {CB_BitDepth, &cfg_Settings.bit_depth, 2, "-1", 3},
        {CB_TerrainDetail, &cfg_Settings.detail.terrain_detail, 0, "-1", 3},
        {CB_TerrainDetail, &cfg_Settings.detail.terrain_detail, 3, "1", 0},
        {CB_WaterQuality, &cfg_Settings.detail.water_quality, 1, "-1", 3},
        {CB_WaterQuality, &cfg_Settings.detail.water_quality, 3, "1", 1},
        {CB_TextureQuality, &cfg_Settings.detail.texture_res, 1, "-1", 2},
        {CB_TextureQuality, &cfg_Settings.detail.texture_res, 2, "1", 1},
        {difficulty, &profile_State.pilots[0].game_difficulty, 1, "1", -1},
        {difficulty, &profile_State.pilots[0].game_difficulty, -1, "-1", 1},
        {difficulty, &profile_State.pilots[0].game_difficulty, 0, "junk", 0},
    };
    // Supplies the lower end of the texture range, so 1 stepped down wraps to 2 and 2 stepped up
    // wraps to 1.
    options_State.limits.textureMin = 1;
    for (const Case& c : cases) {
        *c.setting = c.start;
        MenuButton b{};
        std::snprintf(b.param1, sizeof b.param1, "%s", c.step);
        c.fn(&b, 1);
        EXPECT_EQ(c.expected, *c.setting) << c.start << " by " << c.step;
        // The button's value must mirror the new setting after a press, without a separate
        // refresh.
        EXPECT_EQ(c.expected, b.value);
    }
    // A slider bound to a button's callback is no button: nothing is read past the scroll bar.
    load({optButtonBlock("dn", "Main_Voldn", 0, 100, "-1"),
          optButtonBlock("up", "Main_Volup", 300, 100, "1"),
          {"SCROLL", "bar", {{"UP_BTN", "up"}, {"DN_BTN", "dn"}, {"ITEMS", "1"}, {"CALLBACK", "CB_Resolution"}}}},
         {{"SCROLL", "bar"}});
    EXPECT_EQ(0, CB_Resolution(menu_FindScrollBar("bar"), 1));
    // A matched depth buffer fixes the depth: its button is disabled.
    cfg_Settings.hw3d_matchz = 1;
    MenuButton b{};
    CB_BitDepth(&b, 0);
    EXPECT_EQ(3, b.state);
}

TEST_F(Options, AntiAliasFollowsTheSupportedLevels) {
    OptionsLimits& l = options_State.limits;
    l.antialiasSupported = 1;
    // Bit n of the mask stands for level n, so levels 2 and 4 are offered and 3 is not.
    l.antialiasMask = (1u << 2) | (1u << 4);
    l.antialiasHighest = 4;
    cfg_Settings.game_res = 5;
    cfg_Settings.detail.antialias_mode = 2;
    MenuButton b{};
    std::snprintf(b.param1, sizeof b.param1, "1");
    // From 2 the next level is 3, whose bit is clear, so the step goes on to 4.
    CB_FSAntiAlias(&b, 1);
    EXPECT_EQ(4, cfg_Settings.detail.antialias_mode);
    CB_FSAntiAlias(&b, 1);  // past the highest: from 1, the first supported is 2
    EXPECT_EQ(2, cfg_Settings.detail.antialias_mode);
    CB_FSAntiAlias(&b, 0);
    EXPECT_EQ(0, b.state);
    EXPECT_EQ(2, b.value);
    cfg_Settings.game_res = 7;  // no anti-aliasing at the large sizes
    CB_FSAntiAlias(&b, 0);
    EXPECT_EQ(3, b.state);
    // While disabled the button shows 1 in place of the stored mode.
    EXPECT_EQ(1, b.value);
}

// Sixteen positions cover gamma 0.5 to 2.0 in steps of 0.1, so 0.8 sits at (0.8 - 0.5) / 0.1 = 3
// and position 15 gives 2.0. An argument of -1 asks for the number of positions and places the
// bar; 0 or more stores a new gamma. Where gamma is not supported the count is 0 and the bar goes
// inactive.
TEST_F(Options, GammaSliderPositions) {
    cfg_Settings.gamma = 0.8f;
    MenuScrollBar bar{};
    EXPECT_EQ(16, Gamma_slider(&bar, -1));
    EXPECT_EQ(3, bar.position);
    Gamma_slider(&bar, 15);
    EXPECT_FLOAT_EQ(2.0f, cfg_Settings.gamma);
    Gamma_slider(&bar, 0);
    EXPECT_FLOAT_EQ(0.5f, cfg_Settings.gamma);
    options_State.limits.gammaSupported = 0;
    EXPECT_EQ(0, Gamma_slider(&bar, -1));
    EXPECT_EQ(1, bar.inactive);
}

// Starts from a pilot set up for joystick flying while SetUp has left no device selected.
// Refreshing the buttons must then correct the record as well as the looks: the scheme falls from
// 3 to 1, and the joystick, throttle and force feedback switches are cleared.
TEST_F(Options, WithoutAJoystickOnlyTheMouseSchemeIsOffered) {
    PilotRecord& p = *profile_State.current;
    p.control_scheme = 3;
    p.joystick_on = 1;
    p.throttle_on = 1;
    p.force_feedback = 1;
    // PARAM1 is the scheme a button stands for and PARAM2 names the text whose colour follows the
    // button's state. No "l1" text is loaded, so the first button names a label that does not
    // exist.
    load({optButtonBlock("s1", "flight_control", 0, 0, "1", "l1"),
          optButtonBlock("s2", "flight_control", 0, 30, "2", "l2"),
          optButtonBlock("s3", "flight_control", 0, 60, "3", "l3"),
          optButtonBlock("joy", "joystickonoff", 0, 90),
          optButtonBlock("thr", "throttleonoff", 0, 120),
          optButtonBlock("ffb", "joyforcefeedback", 0, 150),
          optButtonBlock("flip", "flipjoystick", 0, 180),
          optButtonBlock("mix", "mix_fantail", 0, 210, "1"),
          {"TEXT", "l2", {{"WND", "W"}, {"X", "100"}, {"Y", "30"}}},
          {"TEXT", "l3", {{"WND", "W"}, {"X", "100"}, {"Y", "60"}}}});
    for (const char* name : {"s1", "s2", "s3", "joy", "thr", "ffb", "flip", "mix"})
        button(name)->activate(button(name), 0);
    EXPECT_EQ(1, p.control_scheme);
    EXPECT_EQ(2, button("s1")->state);
    EXPECT_EQ(3, button("s2")->state);
    EXPECT_EQ(3, button("s3")->state);
    EXPECT_EQ(3, menu_FindText("l2")->colour);
    EXPECT_EQ(3, menu_FindText("l3")->colour);
    for (const char* name : {"joy", "thr", "ffb", "flip", "mix"}) EXPECT_EQ(3, button(name)->state) << name;
    EXPECT_EQ(0, p.joystick_on);
    EXPECT_EQ(0, p.throttle_on);
    EXPECT_EQ(0, p.force_feedback);

    // With a joystick the schemes are offered again and choosing 2 moves the devices with it.
    input_State.selected.usable = 1;
    input_State.selected.slider = 1;
    // A press on scheme 2 turns the mouse off and the joystick on, and sets the targeting device
    // and mode, all in one call.
    button("s2")->activate(button("s2"), 1);
    EXPECT_EQ(2, p.control_scheme);
    EXPECT_EQ(0, p.mouse_on);
    EXPECT_EQ(1, p.joystick_on);
    EXPECT_EQ(2, p.targeting_device);
    EXPECT_EQ(1, p.targeting_mode);
    // The other buttons take their new look only when refreshed, so each is activated with 0
    // before its state is checked.
    for (const char* name : {"s1", "s2", "s3", "thr"}) button(name)->activate(button(name), 0);
    EXPECT_EQ(0, button("s1")->state);
    EXPECT_EQ(2, button("s2")->state);
    EXPECT_EQ(0, menu_FindText("l3")->colour);
    EXPECT_EQ(0, button("thr")->state);
}

// Bit 0x1000 belongs to one command at a time: 267 while mixing is on, 269 while it is off. Moving
// it clears the bit and the joy value of any other binding that held it, here the unrelated
// command 12, but keeps the other flags.
TEST_F(Options, FantailBindingFollowsTheMixingSwitch) {
    PilotRecord& p = *profile_State.current;
    p.bindingCount = 3;
    p.bindings[0] = KeyBinding{};
    p.bindings[0].command = 267;
    p.bindings[1] = KeyBinding{};
    p.bindings[1].command = 269;
    p.bindings[1].flags = 0x1000 | 0x80;
    p.bindings[1].joy = 5;
    p.bindings[2] = KeyBinding{};
    p.bindings[2].command = 12;
    p.bindings[2].flags = 0x3FF000;
    p.bindings[2].joy = 7;
    p.control_scheme = 2;
    p.fantail_mixed = 0;
    MenuButton b{};
    std::snprintf(b.param1, sizeof b.param1, "1");
    mix_fantail(&b, 1);
    EXPECT_EQ(1, p.fantail_mixed);
    EXPECT_EQ(0x1000u, p.bindings[0].flags);
    // Only the moved bit goes: 0x1080 becomes 0x80. Likewise 0x3FF000 on the third binding becomes
    // 0x3FE000.
    EXPECT_EQ(0x80u, p.bindings[1].flags);
    EXPECT_EQ(0, p.bindings[1].joy);
    EXPECT_EQ(0x3FE000u, p.bindings[2].flags);
    EXPECT_EQ(0, p.bindings[2].joy);
    // Off again: the separate binding takes the axis.
    mix_fantail(&b, 1);
    EXPECT_EQ(0u, p.bindings[0].flags);
    EXPECT_EQ(0x1080u, p.bindings[1].flags);
    // Without the binding nothing moves.
    p.bindingCount = 1;
    p.bindings[0].command = 1;
    EXPECT_FALSE(opt_MoveFantailBinding(1));
}

// PARAM2 packs the campaign and the mission needed as campaign * 100 + mission, so "201" opens
// once campaign 2 has reached mission 1. Zero or text that is not a number means no condition.
// Negative values, campaign 33 and a number too large for 32 bits stay locked whatever the
// progress.
TEST_F(Options, MovieButtonsUnlockWithCampaignProgress) {
    struct Case {
        const char* param2;
        int32_t progress;  // campaign 2's highest mission
        bool locked;
    } cases[] = {
        {"201", 0, true},  {"201", 1, false},  {"0", 0, false},           {"junk", 0, false},
        {"-201", 5, true}, {"3301", 99, true}, {"99999999999", 99, true},
    };
    for (const Case& c : cases) {
        // Campaigns count from 1 and the array from 0, so campaign 2 is at index 1.
        profile_State.current->highestMission[1] = static_cast<uint8_t>(c.progress);
        MenuButton b{};
        std::snprintf(b.param1, sizeof b.param1, "intro.bik");
        std::snprintf(b.param2, sizeof b.param2, "%s", c.param2);
        std::snprintf(b.image, sizeof b.image, "moviepic");
        play_bink_now(&b, 0);
        EXPECT_EQ(c.locked ? 3 : 0, b.state) << c.param2 << " at " << c.progress;
        // A locked button loses its picture name as well as being disabled. The name is filled in
        // afresh for each case so that the clearing can be seen.
        EXPECT_EQ(c.locked, b.image[0] == '\0') << c.param2;
    }
}

// The switch flips between 2 and 6 channels, and the check mark stands for 6.
TEST_F(Options, SoundOutputSwitchRestartsTheOutput) {
    cfg_Settings.audio_channels = 2;
    MenuButton b{};
    wdmsound(&b, 1);
    EXPECT_EQ(6, cfg_Settings.audio_channels);
    // One press asks for two pauses of 100 ms. The extra parentheses keep the commas in the braces
    // from being read as separate macro arguments.
    EXPECT_EQ((std::vector<int32_t>{100, 100}), g_optSleeps);
    EXPECT_TRUE(checked(&b));
    wdmsound(&b, 1);
    EXPECT_EQ(2, cfg_Settings.audio_channels);
    EXPECT_FALSE(checked(&b));
}

TEST_F(Options, ToggleRefreshRules) {
    PilotRecord& p = *profile_State.current;
    p.control_scheme = 2;
    p.targeting_mode = 1;
    p.friendly_targeting = 1;
    MenuButton b{};
    // Targeting mode 1 rules the option out, so even a refresh clears the stored switch and
    // disables the button. Going back to mode 0 enables the button but does not bring the old
    // choice back; it takes a press.
    target_friendlies(&b, 0);
    EXPECT_EQ(0, p.friendly_targeting);
    EXPECT_EQ(3, b.state);
    p.targeting_mode = 0;
    target_friendlies(&b, 0);
    EXPECT_EQ(0, b.state);
    target_friendlies(&b, 1);
    target_friendlies(&b, 0);
    EXPECT_TRUE(checked(&b));

    // A plain switch pressed while off loses its check.
    MenuButton s{};
    // Starts with the chosen look and a check mark although the setting is off, to show that a
    // refresh removes both.
    s.state = 2;
    s.input = MENU_IN_CHECKED;
    p.slip_control_on = 0;
    slip_control(&s, 0);
    EXPECT_EQ(0, s.state);
    EXPECT_FALSE(checked(&s));
    slip_control(&s, 1);
    EXPECT_EQ(1, p.slip_control_on);
    EXPECT_EQ(1, s.value);

    // The view choice sets the flight setting with it.
    MenuButton v{};
    // A value beyond the view choices: the press stores view 2 and flight setting 3. The refresh
    // then leaves the button unchosen, as the stored 2 does not match its 9.
    std::snprintf(v.param1, sizeof v.param1, "9");
    view_set(&v, 1);
    EXPECT_EQ(2, p.view_mode);
    EXPECT_EQ(3, p.flight_setting);
    view_set(&v, 0);
    EXPECT_EQ(0, v.state);
}

// The preset is worked out from which commands hold joy values 129 to 132. Collective and turn on
// them give 1, collective and weapon cycling give 2, and anything else gives 0, as in the last
// case, where 131 appears twice and the second command lacks its 130.
TEST_F(Options, HatPresetComesFromTheBindings) {
    PilotRecord& p = *profile_State.current;
    const char* names[] = {"collective_inc", "collective_dec", "turn_left",
                           "turn_right",     "cycleweaponP",   "cycleweaponN"};
    const int32_t slots[] = {700, 701, 702, 703, 704, 705};
    // Bindings refer to commands by table index and the preset check goes by command name, so the
    // names are planted in chosen slots that the bindings below point to.
    for (int i = 0; i < 6; ++i) std::snprintf(cmd_State.table[slots[i]].name, 33, "%s", names[i]);
    struct Case {
        uint8_t joys[6];
        int32_t preset;
    } cases[] = {
        {{129, 130, 131, 132, 0, 0}, 1},
        {{129, 130, 0, 0, 131, 132}, 2},
        {{129, 131, 131, 132, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        p.bindingCount = 6;
        for (int i = 0; i < 6; ++i) {
            p.bindings[i] = KeyBinding{};
            p.bindings[i].index = slots[i];
            p.bindings[i].joy = c.joys[i];
        }
        p.flight_setting = 0;
        // Called with no button at all, so the work must not depend on one. It also changes the
        // flight setting from 0 to 2 in each case.
        init_controls(nullptr, 0);
        EXPECT_EQ(c.preset, options_State.hatPreset);
        EXPECT_EQ(2, p.flight_setting);
    }
    // The command table is global and the fixture does not reset it directly, so the planted names
    // are removed here to keep later tests from finding them.
    for (int slot : slots) cmd_State.table[slot].name[0] = '\0';
}

}  // namespace
