// Key names, binding texts and the help pages: the named codes and their fallbacks, the binding
// text's pieces, the page split by category and 23 lines, stepping round, the page cap and the
// legend's pulse and icon quads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "character/cmd.h"
#include "character/cmdact.h"
#include "engine/mem.h"
#include "engine/text.h"
#include "hud/keyhelp.h"
#include "scratch.h"
#include "textbank_writer.h"

namespace {

// Builds a zeroed command and fills in what the page and binding code reads; flags and modKey stay
// 0 until a test sets them. The display name is the internal name with a leading "!", so a test
// can tell which of the two a help line shows.
CommandDef keyhelpCommand(uint8_t category, uint32_t order, int16_t key, int16_t mouse, const char* name) {
    CommandDef c{};
    c.number = 1;
    c.category = category;
    c.textId = order;
    c.key = key;
    c.mouse = mouse;
    std::snprintf(c.display, sizeof c.display, "!%s", name);
    std::snprintf(c.name, sizeof c.name, "%s", name);
    return c;
}

// Clears the command table alone; the other fields of cmd_State keep their values. A zeroed row
// has no key and no mouse button, so it counts as unbound and yields no help line.
void keyhelpClearTable() { std::memset(cmd_State.table, 0, sizeof cmd_State.table); }

// The buffer must start as an empty string, because keyhelp_FormatBinding appends to the text it
// finds there.
std::string keyhelpBinding(const CommandDef& c) {
    char out[128] = "";
    keyhelp_FormatBinding(&c, out, sizeof out);
    return out;
}

// Loads the sample key-help bank (and a game bank, which the key-help lookups require).
struct KeyHelpBanks : ::testing::Test {
    // As a member, the folder exists before SetUp writes the banks into it and lasts until
    // TearDown has freed them.
    testutil::ScratchDir dir;
    void SetUp() override {
        text_Reset();
        ASSERT_TRUE(fixtures::writeStartupTextBanks(dir.path()));
        text_State.gameBank = text_LoadBank("gametext.bin", 4096);
        text_State.keyHelpBank = text_LoadBank("keyhelp.bin", 4097);
        ASSERT_NE(nullptr, text_State.gameBank);
        ASSERT_NE(nullptr, text_State.keyHelpBank);
    }
    // Both banks are freed while text_State still holds their pointers, and the resets follow.
    // These states are global, so anything left behind would reach the next test.
    void TearDown() override {
        mem_Free(text_State.gameBank);
        mem_Free(text_State.keyHelpBank);
        text_Reset();
        keyhelp_Reset();
        cmd_Reset();
    }
};

}  // namespace

TEST(KeyHelpNames, NamedPrintableAndNumberedCodes) {
    text_Reset();
    // Each row gives a code, its key name and the fallback text. Codes with a named entry carry an
    // "XX" fallback; letters, digits and the brackets use the same character for both. A code with
    // no name becomes "KEY" and its decimal value, even outside 0 to 255: 0x88 gives "KEY 136" and
    // 0x301 gives "KEY 769".
    const struct {
        int32_t code;
        const char* key;
        const char* fallback;
    } cases[] = {
        {0xDB, "[", "["},
        {0xDD, "]", "]"},
        {0x41, "A", "A"},
        {0x31, "1", "1"},
        {0x07, "KEY 7", "KEY 7"},
        {0x00, "KEY 0", "KEY 0"},
        {0x88, "KEY 136", "KEY 136"},
        {0xFF, "KEY 255", "KEY 255"},
        {-5, "KEY -5", "KEY -5"},
        {0x301, "KEY 769", "KEY 769"},
        {0x01, "LBUTTON", "XXMouse 1"},
        {0x0D, "RETURN", "XXEnter"},
        {0x1B, "ESCAPE", "XXEsc"},
        {0x20, "SPACE", "XXSpace"},
        {0x21, "PRIOR", "XXPage Up"},
        {0x60, "NUMPAD0", "XXNumpad 0"},
        {0x69, "NUMPAD9", "XXNumpad 9"},
        {0x6F, "DIVIDE", "XXNumpad /"},
        {0x70, "F1", "XXF1"},
        {0x87, "F24", "XXF24"},
        {0xA5, "RMENU", "XXRight Alt"},
        {0xC0, "`", "XX`"},
        {0xDC, "\\", "XX\\"},
        {0xDE, "'", "XX'"},
        {0xFE, "OEM_CLEAR", "XXOEM_CLEAR"},
    };
    char key[kKeyNameSize], fallback[kKeyNameSize];
    for (const auto& c : cases) {
        keyhelp_GetKeyName(c.code, key, fallback);
        EXPECT_STREQ(c.key, key) << c.code;
        EXPECT_STREQ(c.fallback, fallback) << c.code;
    }
    // Counts the codes whose fallback starts with "XX", which guards the name table against a lost
    // or extra entry. Letters, digits and the brackets lack that prefix and so are not part of the
    // 107.
    int32_t named = 0;
    for (int32_t code = 0; code < 256; ++code) {
        keyhelp_GetKeyName(code, key, fallback);
        named += std::strncmp(fallback, "XX", 2) == 0;
    }
    EXPECT_EQ(107, named);
}

TEST(KeyHelpBinding, PiecesInOrderWithoutBank) {
    text_Reset();
    // A command with a key and a mouse button shows both, joined by "XXor", with the texts for the
    // two flag bits in front.
    CommandDef both = keyhelpCommand(1, 1, 0x41, 1, "fire");
    both.flags = 0x100 | 0x80;
    CommandDef modified = keyhelpCommand(1, 1, 0x41, 0, "m");
    modified.modKey = 0x10;
    modified.flags = 0x100;  // a modifier key replaces the Ctrl and Alt texts
    // The modifier key also stands before a mouse button: 0x11 with button 2 gives "XXCtrl-XXmouse
    // 2". It is joined by a bare "-", while the flag texts bring " - ".
    CommandDef mouseMod = keyhelpCommand(1, 1, 0, 2, "mm");
    mouseMod.modKey = 0x11;
    CommandDef marked = keyhelpCommand(1, 1, 0x70, 0, "mk");
    marked.flags = 0x200;
    // Mouse values are matched whole, not bit by bit: 1, 2 and 16 are buttons one to three, 1024
    // and 2048 the wheel, and 5 matches nothing although its lowest bit is that of button one. The
    // flag 0x200 adds " *" at the end.
    const struct {
        CommandDef command;
        const char* text;
    } cases[] = {
        {both, "XXCtrl - XXAlt - A XXor XXmouse 1"},
        {modified, "XXShift-A"},
        {mouseMod, "XXCtrl-XXmouse 2"},
        {keyhelpCommand(1, 1, 0, 16, "m3"), "XXmouse 3"},
        {keyhelpCommand(1, 1, 0, 1024, "up"), "XXMouse Whl Up"},
        {keyhelpCommand(1, 1, 0, 2048, "dn"), "XXMouse Whl Dn"},
        {keyhelpCommand(1, 1, 0x42, 5, "odd"), "B XXor "},  // an unknown button adds no text
        {keyhelpCommand(1, 1, 0xDB, 0, "br"), "["},
        {marked, "XXF1 *"},
        {keyhelpCommand(1, 1, 0, 0, "none"), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, keyhelpBinding(c.command)) << c.command.name;

    // The text is appended to what the caller left, and cut at the buffer's size.
    char out[12] = "> ";
    // The two characters already there and the nine of "XXCtrl - " make 11, which with the
    // terminator fills the 12 bytes exactly; the rest of the binding is dropped.
    keyhelp_FormatBinding(&both, out, sizeof out);
    EXPECT_STREQ("> XXCtrl - ", out);
}

TEST_F(KeyHelpBanks, BankTextsReplaceTheDefaults) {
    char text[64];
    keyhelp_KeyText(0x07, text, sizeof text);
    EXPECT_STREQ("Key 7", text);
    keyhelp_KeyText(0x20, text, sizeof text);
    EXPECT_STREQ("Space", text);
    // The same key, button and flags as in the test without a bank, so the two results differ by
    // the bank's texts alone, separators included.
    CommandDef c = keyhelpCommand(1, 1, 0x41, 1, "fire");
    c.flags = 0x100 | 0x80;
    EXPECT_EQ("Ctrl-Alt-A or Left Mouse", keyhelpBinding(c));
}

TEST_F(KeyHelpBanks, PagesSplitByCategoryAndTwentyThreeLines) {
    keyhelpClearTable();
    // 30 bound weapons commands, one unbound, one of category 11, two movement commands of which
    // the one with order 0 goes last.
    for (int32_t i = 0; i < 30; ++i) {
        const std::string name = "WPN" + std::to_string(i);
        // The orders rise with the index, so WPN0 to WPN29 keep their sequence. The keys run from
        // A to Z and start again at A for WPN26.
        cmd_State.table[i] = keyhelpCommand(2, 2000 + uint32_t(i), int16_t(0x41 + i % 26), 0, name.c_str());
    }
    // With order 1 this command would head the weapons page if unbound commands were not left out.
    cmd_State.table[40] = keyhelpCommand(2, 1, 0, 0, "UNBOUND");
    cmd_State.table[41] = keyhelpCommand(11, 1, 0x42, 0, "HIDDEN");
    // This row comes before "view1st" both in the table and by its number, so it ends up second
    // only if order 0 is treated as last.
    cmd_State.table[50] = keyhelpCommand(1, 0, 0x43, 0, "LASTMOVE");
    cmd_State.table[51] = keyhelpCommand(1, 1005, 0x44, 0, "view1st");
    keyhelp_BuildPages();

    // A reference to the global state, so the checks below see what each later keyhelp_StepPage
    // changes.
    const KeyHelpState& s = keyhelp_State;
    // One movement page and two for the weapons, as 30 lines split into 23 and 7. It is an ASSERT
    // because pages[2] is read below.
    ASSERT_EQ(3, s.pageCount);
    EXPECT_EQ(0, s.page);
    EXPECT_STREQ("Movement", s.pages[0].title);
    EXPECT_STREQ("Weapons", s.pages[1].title);
    EXPECT_STREQ("Weapons", s.pages[2].title);
    EXPECT_STREQ("Help - Movement", s.titleLine);
    EXPECT_STREQ("Page 1 of 3", s.pageLine);
    EXPECT_STREQ("view1st", s.lines[0].key);
    EXPECT_STREQ("First person view", s.lines[0].text);  // from the bank
    EXPECT_STREQ("D", s.lines[0].binding);
    EXPECT_STREQ("LASTMOVE", s.lines[1].key);
    EXPECT_STREQ("!LASTMOVE", s.lines[1].text);  // the display name when the bank has none
    EXPECT_STREQ("", s.lines[2].key);            // the weapons are on their own page

    // An argument of 1 steps forward and 0 steps back; either way the lines and the page text are
    // filled again.
    keyhelp_StepPage(1);
    int32_t lines = 0;
    while (lines < kKeyHelpLines && s.lines[lines].key[0]) ++lines;
    EXPECT_EQ(23, lines);
    EXPECT_STREQ("WPN0", s.lines[0].key);
    EXPECT_STREQ("Page 2 of 3", s.pageLine);
    keyhelp_StepPage(1);
    // The earlier page filled 23 lines, so counting 7 here also proves that the rows after the
    // last command are emptied.
    lines = 0;
    while (lines < kKeyHelpLines && s.lines[lines].key[0]) ++lines;
    EXPECT_EQ(7, lines);
    EXPECT_STREQ("WPN23", s.lines[0].key);
    EXPECT_STREQ("WPN29", s.lines[6].key);

    // Round in both directions.
    keyhelp_StepPage(1);
    EXPECT_EQ(0, s.page);
    keyhelp_StepPage(0);
    EXPECT_EQ(2, s.page);
    EXPECT_STREQ("Page 3 of 3", s.pageLine);
    keyhelp_StepPage(0);
    EXPECT_EQ(1, s.page);
}

TEST(KeyHelpPages, SortIsStableCapsAtThirtyTwoPagesAndSurvivesAnEmptyTable) {
    text_Reset();
    keyhelpClearTable();
    keyhelp_BuildPages();
    EXPECT_EQ(0, keyhelp_State.pageCount);
    EXPECT_STREQ("", keyhelp_State.titleLine);
    // With no pages, stepping either way must leave the page at 0 and not wrap on a count of zero.
    keyhelp_StepPage(0);
    keyhelp_StepPage(1);
    EXPECT_EQ(0, keyhelp_State.page);

    // Equal category and order keep table order.
    cmd_State.table[3] = keyhelpCommand(4, 7, 0x41, 0, "FIRST");
    cmd_State.table[9] = keyhelpCommand(4, 7, 0x42, 0, "SECOND");
    // Its table row comes before the other two, yet category 200 sorts after category 4, so it
    // opens the second page.
    cmd_State.table[1] = keyhelpCommand(200, 7, 0x42, 0, "ODD");
    keyhelp_BuildPages();
    ASSERT_EQ(2, keyhelp_State.pageCount);
    EXPECT_STREQ("!Help - !Map", keyhelp_State.titleLine);
    EXPECT_STREQ("FIRST", keyhelp_State.lines[0].key);
    EXPECT_STREQ("SECOND", keyhelp_State.lines[1].key);
    EXPECT_STREQ("!Unknown Type", keyhelp_State.pages[1].title);

    // 40 categories of one command each: 32 pages, the last one ends before the dropped ones.
    keyhelpClearTable();
    // Categories 20 to 59 differ from each other, so each command needs a page of its own and the
    // page limit is reached with eight left over.
    for (int32_t i = 0; i < 40; ++i) cmd_State.table[i] = keyhelpCommand(uint8_t(20 + i), 1, 0x41, 0, "C");
    keyhelp_BuildPages();
    ASSERT_EQ(kKeyHelpMaxPages, keyhelp_State.pageCount);
    const KeyHelpPage& last = keyhelp_State.pages[kKeyHelpMaxPages - 1];
    // The range of a page includes both ends, so equal values mean a single command; the dropped
    // ones must not be added to the last page.
    EXPECT_EQ(last.first, last.last);
    keyhelp_StepPage(0);
    EXPECT_STREQ("!Page 32 of 32", keyhelp_State.pageLine);
    keyhelp_Reset();
    cmd_Reset();
}

TEST(KeyHelpLegend, PulseAndIconQuadCorners) {
    // The colour channels rise from frame 8 to frame 40 and fall to 0 by frame 71, while alpha
    // stays 0x7f. Frame 24 is halfway up: 127 * 16 / 32 = 63, or 0x3f. Frame -56 lies 64 before
    // frame 8 and gives the same colour.
    const struct {
        int32_t frame;
        uint32_t color;
    } pulse[] = {
        {8, 0x7f000000}, {40, 0x7f7f7f7f}, {24, 0x7f3f3f3f}, {41, 0x7f777777}, {71, 0x7f000000}, {-56, 0x7f000000},
    };
    for (const auto& p : pulse) EXPECT_EQ(p.color, keyhelp_PulseColor(0x7f7f7f7f, p.frame)) << p.frame;

    float q[8];
    // The sizes are half extents, height first: 4 up and down, 8 left and right of (100, 50). The
    // corners run from top left to top right, bottom right and bottom left.
    keyhelp_IconQuadCorners(100, 50, 4, 8, 0, q);
    const float upright[8] = {92, 46, 108, 46, 108, 54, 92, 54};
    for (int32_t i = 0; i < 8; ++i) EXPECT_NEAR(upright[i], q[i], 1e-4) << i;
    // The full 32-bit range is one turn, so 0x40000000 is a quarter. The first corner's offset
    // (-8, -4) becomes (4, -8), which is (104, 42).
    keyhelp_IconQuadCorners(100, 50, 4, 8, 0x4000 << 16, q);  // a quarter turn
    const float turned[8] = {104, 42, 104, 58, 96, 58, 96, 42};
    for (int32_t i = 0; i < 8; ++i) EXPECT_NEAR(turned[i], q[i], 1e-4) << i;
    EXPECT_EQ(-1, keyhelp_DrawIconQuad(100, 50, 4, 8, 0, 0xffffffff, 3));  // no icon picture loaded
}

TEST(KeyHelpPages, PageKeysStepTheHelpPagesWhileTheyAreShown) {
    text_Reset();
    keyhelpClearTable();
    for (int32_t i = 0; i < 3; ++i) cmd_State.table[i] = keyhelpCommand(uint8_t(1 + i), 1, 0x41, 0, "C");
    keyhelp_BuildPages();
    ASSERT_EQ(3, keyhelp_State.pageCount);
    cmdact_State.helpPage = 1;
    // Key 0x22 steps forward and 0x21 back, wrapping at both ends of the three pages. A true
    // result from cmd_PromptKey means the key was taken.
    const struct { int32_t key, page; } steps[] = {{0x22, 1}, {0x22, 2}, {0x22, 0}, {0x21, 2}, {0x21, 1}};
    for (const auto& s : steps) {
        EXPECT_TRUE(cmd_PromptKey(s.key));
        EXPECT_EQ(s.page, keyhelp_State.page) << s.key;
    }
    // The flag is global; left set, the help pages would still count as shown in later tests.
    cmdact_State.helpPage = 0;
    keyhelp_Reset();
    cmd_Reset();
}
