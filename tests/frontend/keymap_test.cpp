#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "character/cmd.h"
#include "engine/file.h"
#include "engine/pff.h"
#include "engine/sys.h"
#include "frontend/cfg.h"
#include "frontend/keymap.h"
#include "frontend/menu.h"
#include "frontend/profile.h"
#include "menu_writer.h"
#include "pff_writer.h"
#include "pilot_writer.h"
#include "scratch.h"
#include "write_bytes.h"

namespace {

fixtures::BindingFixture keymapTestBinding(int16_t command, int32_t index, uint32_t flags, int16_t key,
                                           const char* name) {
    fixtures::BindingFixture b;
    b.command = command;
    b.index = index;
    b.flags = flags;
    b.category = 1;
    b.key = key;
    b.description = name;
    return b;
}

class Keymap : public ::testing::Test {
protected:
    void SetUp() override {
        keymap_Reset();
        profile_Reset();
        cmd_Reset();
        cfg_Settings.player_index = 0;
    }
    void TearDown() override {
        keymap_Reset();
        profile_Reset();
        cmd_Reset();
        input_FlushKeys();
    }
    // Three remappable bindings (keys A, B, C) and a fixed one on F1, as the defaults and the
    // current pilot's bindings.
    void loadDefaults() {
        const uint32_t remap = KEYF_REMAPPABLE | KEYF_DEFAULT;
        const std::vector<fixtures::BindingFixture> set = {
            keymapTestBinding(0x12, 3, remap, 0x41, "FIRE"), keymapTestBinding(0x13, 4, remap, 0x42, "RELOAD"),
            keymapTestBinding(0x14, 5, remap, 0x43, "JUMP"), keymapTestBinding(0x15, 6, KEYF_DEFAULT, 0x70, "HELP")};
        ASSERT_TRUE(fixtures::writeBytes("def_keys.bin", fixtures::defKeysBytes(set)));
        ASSERT_TRUE(keymap_ReadDefaultsFile("def_keys.bin"));
        profile_Read();
    }
    testutil::ScratchDir dir;
};

TEST_F(Keymap, KeyListLineShowsNegativesAsEightDigits) {
    fixtures::BindingFixture b = keymapTestBinding(0x12, 3, KEYF_REMAPPABLE | KEYF_DEFAULT, 0x41, "NOKEY");
    b.mouse = 1;
    b.modMouse = -1;
    ASSERT_TRUE(fixtures::writeBytes("def_keys.bin", fixtures::defKeysBytes({b})));
    ASSERT_TRUE(keymap_ReadDefaultsFile("def_keys.bin"));
    std::snprintf(cmd_State.table[3].display, sizeof cmd_State.table[3].display, "Fire");
    cmd_State.table[3].key = 0;
    cmd_State.table[3].mouse = 0;
    cmd_State.table[3].flags = 0;
    EXPECT_EQ(keymap_WriteKeyList(), 0);
    const std::string text = testutil::readText("keylist.key");
    const std::string expected =
        "v-0x33333130  1 If the Version is out of sync, the CommandCodes may not work sync\r\n"
        "//Index ,    SEQ , Base Key,  Mod Key,  Mouse , MMouse,  Joy, MJoy,          Description\r\n"
        "   0,      0x0012,   0x0041,  0x0000,   0x0001, 0xffffffff, 0x00, 0x00,    3, **, " +
        std::string(23, ' ') + "Fire    ,     \r\n";
    EXPECT_EQ(text, expected);
    // The list reads back through the key-file reader: the same values.
    keymap_State.defaults[0].key = 0;
    keymap_State.defaults[0].mouse = 0;
    ASSERT_TRUE(keymap_ReadKeyFile("keylist.key"));
    EXPECT_EQ(keymap_State.defaults[0].key, 0x41);
    EXPECT_EQ(keymap_State.defaults[0].mouse, 1);
    EXPECT_EQ(keymap_State.defaults[0].modMouse, -1);
    // The list is written anew each time, not appended to an old one.
    keymap_WriteKeyList();
    EXPECT_EQ(testutil::readText("keylist.key"), expected);
}

TEST_F(Keymap, KeyFileLinesApplyOnlyToTheirCommand) {
    loadDefaults();
    const struct {
        fixtures::KeyLineFixture line;
        bool version;
        int32_t index;
        int16_t key;
    } cases[] = {
        {{"0", "0x0012", "1", "0", "0", "0", "0", "0"}, true, 0, 0},   // one character reads 0
        {{"0", "0x0012", "01", "0", "0", "0", "0", "0"}, true, 0, 1},  // a leading zero: its value
        {{"0", "0x0012", "0x5a", "0", "0", "0", "0", "0"}, true, 0, 0x5A},
        {{"0", "0x0012", "zz", "0", "0", "0", "0", "0"}, true, 0, 0},         // not hexadecimal
        {{"1", "0x0012", "0x5a", "0", "0", "0", "0", "0"}, true, 1, 0x42},    // another command: unchanged
        {{"2", "0x0014", "0x5b", "0", "0", "0", "0", "0"}, false, 2, 0x5B},   // no version line
        {{"190", "0x0012", "0x5a", "0", "0", "0", "0", "0"}, true, 0, 0x41},  // outside the set
        {{"-1", "0x0012", "0x5a", "0", "0", "0", "0", "0"}, true, 0, 0x41},
        {{"x", "0x0012", "0x5a", "0", "0", "0", "0", "0"}, true, 0, 0x41},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(keymap_ReadDefaultsFile("def_keys.bin"));
        ASSERT_TRUE(testutil::writeFile("userdef.key", fixtures::keyFileText({c.line}, c.version)));
        ASSERT_TRUE(keymap_ReadKeyFile("userdef.key"));
        EXPECT_EQ(keymap_State.defaults[c.index].key, c.key) << c.line.index << " " << c.line.key;
        EXPECT_EQ(keymap_State.versioned, 1);
    }
    EXPECT_FALSE(keymap_ReadKeyFile("missing.key"));
}

// A key file is the player's loose file: with a pack mounted and the packs searched alone (the
// program without "/D"), it is still found on disk, and the lookup order is restored after.
TEST_F(Keymap, KeyFileOnDiskIsReadWhileOnlyPacksAreSearched) {
    loadDefaults();
    ASSERT_TRUE(fixtures::pff_WriteFile(dir.file("keys.pff"), {{"other.txt", {'x'}, false}}));
    PffArchive* archive = pff_Open("keys.pff");
    ASSERT_NE(nullptr, archive);
    file_MountArchive(0, archive);
    const int previous = file_SetLooseFirst(0);
    ASSERT_TRUE(testutil::writeFile("userdef.key",
                                    fixtures::keyFileText({{"0", "0x0012", "0x5a", "0", "0", "0", "0", "0"}}, true)));
    EXPECT_TRUE(keymap_ReadKeyFile("userdef.key"));
    EXPECT_EQ(keymap_State.defaults[0].key, 0x5A);
    EXPECT_FALSE(keymap_ReadKeyFile("missing.key"));
    EXPECT_EQ(file_State.looseFirst, 0);
    file_SetLooseFirst(previous);
    file_MountArchive(0, nullptr);
    pff_Close(archive);
}

TEST_F(Keymap, DefaultsFileCountIsClampedAndShortFilesRefused) {
    const std::vector<fixtures::BindingFixture> one = {keymapTestBinding(0x12, 3, KEYF_DEFAULT, 0x41, "FIRE")};
    ASSERT_TRUE(fixtures::writeBytes("def_keys.bin", fixtures::defKeysBytes(one, 1000)));
    ASSERT_TRUE(keymap_ReadDefaultsFile("def_keys.bin"));
    EXPECT_EQ(keymap_State.defaultCount, 190);
    std::vector<uint8_t> bytes = fixtures::defKeysBytes(one);
    bytes.resize(bytes.size() - 1);
    ASSERT_TRUE(fixtures::writeBytes("def_keys.bin", bytes));
    EXPECT_FALSE(keymap_ReadDefaultsFile("def_keys.bin"));
    // Without the file the defaults come from the command table's default records.
    std::remove("def_keys.bin");
    cmd_LoadDefaultTable();
    keymap_Init(0);
    EXPECT_GT(keymap_State.defaultCount, 0);
    for (int32_t i = 0; i < keymap_State.defaultCount; ++i) {
        const KeyBinding& b = keymap_State.defaults[i];
        EXPECT_EQ(b.command, cmd_State.table[b.index].number);
        EXPECT_TRUE(b.flags & KEYF_DEFAULT);
    }
}

TEST_F(Keymap, BindingTextPutsTheModifiersBeforeTheKey) {
    const struct {
        uint32_t flags;
        int16_t modKey, key;
        const char* text;
    } cases[] = {{KEYF_CTRL | KEYF_ALT, 16, 0x41, "XXCtrl - XXAlt - XXShift - A"},
                 {KEYF_ALT, 0, 0x42, "XXAlt - B"},
                 {KEYF_CTRL, 16, 0, ""},
                 {0, 0, 0x70, "XXF1"}};
    for (const auto& c : cases) {
        KeyRemapRow row{};
        row.flags = c.flags;
        row.modKey = c.modKey;
        row.key = c.key;
        char text[128];
        keymap_BindingText(&row, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(Keymap, RowsListRemappableBindingsInCategoryOrder) {
    loadDefaults();
    PilotRecord& p = *profile_State.current;
    p.bindings[0].category = 2;
    p.bindings[1].order = 0;  // sorts last in its category
    p.bindings[2].order = 5;
    p.bindings[2].flags |= KEYF_HIDDEN;
    p.bindings[1].category = 1;
    p.bindings[0].flags |= KEYF_REMAPPABLE;
    p.bindings[1].flags |= KEYF_REMAPPABLE;
    ASSERT_EQ(keymap_BuildRows(), 2);
    EXPECT_EQ(keymap_State.rows[0].binding, 1);
    EXPECT_EQ(keymap_State.rows[1].binding, 0);
}

TEST_F(Keymap, CaptureMovesAKeyAndEscapeChangesNothing) {
    loadDefaults();
    PilotRecord& p = *profile_State.current;
    for (int32_t i = 0; i < 3; ++i) p.bindings[i].flags |= KEYF_REMAPPABLE;
    ASSERT_EQ(keymap_BuildRows(), 3);
    MenuButton row{};
    row.value = 1;  // the RELOAD row
    const PilotRecord before = p;
    ASSERT_EQ(Input_remap(&row, 1), 1);
    input_OnKeyDown(27, 0);
    pumpctrlremap(nullptr, 0);
    EXPECT_EQ(keymap_State.capturing, 0);
    EXPECT_EQ(std::memcmp(&before, &p, sizeof p), 0);

    // F1 belongs to a fixed command: refused, the capture waits; A moves from FIRE to RELOAD.
    ASSERT_EQ(Input_remap(&row, 1), 1);
    cmd_State.table[9].number = 99;
    cmd_State.table[9].key = 0x71;
    cmd_State.table[9].flags = 0;
    EXPECT_FALSE(keymap_KeyAllowed(0x71));
    input_OnKeyDown(0x71, 0);
    pumpctrlremap(nullptr, 0);
    EXPECT_EQ(keymap_State.capturing, 1);
    input_OnKeyDown(0x41, 0);
    pumpctrlremap(nullptr, 0);
    EXPECT_EQ(keymap_State.capturing, 0);
    EXPECT_EQ(p.bindings[1].key, 0x41);
    EXPECT_EQ(p.bindings[0].key, 0);
    EXPECT_STREQ(keymap_State.rows[1].bindingText, "A");

    // The player's bindings go into the command table.
    keymap_ApplyBindings();
    EXPECT_EQ(cmd_State.table[4].key, 0x41);
    EXPECT_EQ(cmd_State.table[3].key, 0);
}

TEST_F(Keymap, ModifierChecksStopAtTheFirstHolder) {
    loadDefaults();
    PilotRecord& p = *profile_State.current;
    p.bindings[3].mouse = 2;  // the fixed binding holds the right button
    EXPECT_FALSE(keymap_MouseModifierFree(2));
    p.bindings[0].modMouse = 2;  // an earlier binding already has it as modifier
    EXPECT_TRUE(keymap_MouseModifierFree(2));
    p.bindings[3].joy = 4;
    EXPECT_FALSE(keymap_JoyModifierFree(4));
    p.bindings[3].modJoy = 1;  // with a modifier of its own it does not block
    EXPECT_TRUE(keymap_JoyModifierFree(4));
    keymap_SetMouseModifier(&p.bindings[1], 16);
    EXPECT_EQ(p.bindings[1].modMouse, 16);
    keymap_MouseCaptureHandler(1, 5, 2);
    EXPECT_EQ(keymap_State.mouseEvent, 0x100000u);
    keymap_MouseCaptureHandler(1, 1, 2);
    EXPECT_EQ(keymap_State.mouseEvent, 0x200000u);
}

TEST_F(Keymap, DefaultsRestoreFromAKeyFileAndHiddenOnlyAfterOne) {
    loadDefaults();
    PilotRecord& p = *profile_State.current;
    keymap_State.defaults[2].flags |= KEYF_HIDDEN;
    p.bindings[0].key = 0x51;
    p.bindings[2].key = 0x52;
    MenuButton b{};
    std::snprintf(b.param2, sizeof b.param2, "missing.key");
    ASSERT_EQ(Key_default(&b, 1), 1);
    EXPECT_EQ(p.bindings[0].key, 0x41);  // from the default set
    EXPECT_EQ(p.bindings[2].key, 0x52);  // hidden: kept without a file read
    ASSERT_TRUE(
        testutil::writeFile("default.key", fixtures::keyFileText({{"0", "0x12", "0x5a", "0", "0", "0", "0", "0"}})));
    std::snprintf(b.param2, sizeof b.param2, "default.key");
    ASSERT_EQ(Key_default(&b, 1), 1);
    EXPECT_EQ(p.bindings[0].key, 0x5A);
    EXPECT_EQ(p.bindings[2].key, 0x43);
    // A user key file that is not on disk disables its button.
    std::snprintf(b.param2, sizeof b.param2, "userdef.key");
    Key_default(&b, 0);
    EXPECT_EQ(b.state, 3);
}

// The device page's list and the combined list scroll alike: set-up puts the bar and the top at 0,
// takes the bar's visible rows and fills them from the first row; a new position fills them from
// there, and a row past the last shows nothing. Set-up counts the page's rows, or every binding of
// the player for the combined list.
TEST_F(Keymap, BothRemapListsScrollAlike) {
    loadDefaults();
    PilotRecord& p = *profile_State.current;
    for (int32_t i = 0; i < 3; ++i) p.bindings[i].flags |= KEYF_REMAPPABLE;
    ASSERT_EQ(keymap_BuildRows(), 3);
    std::vector<fixtures::MenuFileBlock> blocks{{"WND", "W", {{"X", "0"}, {"Y", "0"}}}};
    for (const char* name : {"bK0", "bK1"})
        blocks.push_back({"BUTTON", name, {{"WND", "W"}, {"X", "0"}, {"Y", "0"}, {"WIDTH", "20"}, {"HEIGHT", "20"}}});
    blocks.push_back({"SCREEN", "S", {{"WND", "W"}}});
    const std::string text = fixtures::buildMenuFile(blocks);
    menu_Reset();
    menu_Init(800, 600);
    menu_State.draw = 0;
    file_SetMemoryFile("keys.mnu", text.data(), int32_t(text.size()));
    ASSERT_EQ(1, menu_LoadFile("keys.mnu"));
    std::strcpy(keymap_State.rowPrefix, "bK");
    const MenuButton* row0 = menu_FindButton("bK0");
    const MenuButton* row1 = menu_FindButton("bK1");
    ASSERT_TRUE(row0 && row1);
    struct Case {
        MenuFn scroll;
        int32_t count;
    } cases[] = {{keylist_scroll, 3}, {Maplist_scroll, p.bindingCount}};
    for (const Case& c : cases) {
        MenuScrollBar bar{};
        bar.items = 2;
        bar.position = 5;
        EXPECT_EQ(c.count, c.scroll(&bar, -1));
        EXPECT_EQ(0, bar.position);
        EXPECT_EQ(2, keymap_State.visibleRows);
        EXPECT_STREQ("A", row0->display);
        EXPECT_STREQ("B", row1->display);
        EXPECT_EQ(1, c.scroll(&bar, 2));
        EXPECT_EQ(2, keymap_State.listTop);
        EXPECT_STREQ("C", row0->display);
        EXPECT_EQ(2, row0->value);
        EXPECT_STREQ("", row1->display);
        EXPECT_EQ(3, row1->value);
    }
    menu_Reset();
    file_SetMemoryFile("keys.mnu", nullptr, 0);
}

// The gunship's keyboard flight (cyclic on W and S, like the soldier's Forward and Back) has rows of
// its own on the remapping screen, apart from the soldier's moves: a new key for either row moves
// that command alone, and the other keeps W.
TEST_F(Keymap, FlightKeysAndTheSoldiersMovesAreRemappedApart) {
    constexpr int32_t kForward = 46, kBack = 45, kCyclicForward = 150, kCyclicBack = 151;
    struct Case {
        int32_t remapped, kept;  // command-key records
        int16_t key;             // a key no default binding holds
    };
    for (const Case& c : {Case{kForward, kCyclicForward, 0x6F}, Case{kCyclicForward, kForward, 0x6A}}) {
        SCOPED_TRACE(c.remapped);
        keymap_Reset();
        profile_Reset();
        cmd_Reset();
        ASSERT_GT(keymap_BuildDefaultsFromTable(), 0);
        profile_Read();
        ASSERT_GT(keymap_BuildRows(), 0);
        int32_t rowOf[kKeyCommandRecords];
        std::fill(std::begin(rowOf), std::end(rowOf), -1);
        for (int32_t i = 0; i < keymap_State.rowCount; ++i) rowOf[keymap_State.rows[i].commandIndex] = i;
        for (const int32_t index : {kForward, kBack, kCyclicForward, kCyclicBack}) ASSERT_GE(rowOf[index], 0) << index;
        EXPECT_EQ(0x57, keymap_State.rows[rowOf[kForward]].key);  // W on both rows
        EXPECT_EQ(0x57, keymap_State.rows[rowOf[kCyclicForward]].key);
        EXPECT_EQ(0x53, keymap_State.rows[rowOf[kBack]].key);  // S on both rows
        EXPECT_EQ(0x53, keymap_State.rows[rowOf[kCyclicBack]].key);

        MenuButton row{};
        row.value = rowOf[c.remapped];
        ASSERT_EQ(Input_remap(&row, 1), 1);
        input_OnKeyDown(c.key, 0);
        pumpctrlremap(nullptr, 0);
        ASSERT_EQ(keymap_State.capturing, 0);
        keymap_ApplyBindings();
        EXPECT_EQ(cmd_State.table[c.remapped].key, c.key);
        EXPECT_EQ(cmd_State.table[c.kept].key, 0x57);  // W
        EXPECT_EQ(cmd_State.table[kBack].key, 0x53);   // S, both
        EXPECT_EQ(cmd_State.table[kCyclicBack].key, 0x53);
    }
}

}  // namespace
