/*
 * Exercises the lobby's page browser from end to end: join values read from a title, opening local
 * pages, layout, painting, title commands and mouse and key forwarding. Most tests write small
 * pages into a scratch directory, open them by name, then read the title, boxes or pixels back.
 * The browser keeps its state in globals, so the fixture resets them before and after each test.
 * Order matters in several tests: a font is chosen before the page it should measure is opened,
 * and a title command takes effect through a poll after the page is open.
 */
#include "frontend/ibrowse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/input.h"
#include "engine/util.h"
#include "font_writer.h"
#include "frontend/fe.h"
#include "frontend/fe_premenu.h"
#include "frontend/menu.h"
#include "menu_writer.h"
#include "net/netmode.h"
#include "page_writer.h"
#include "scratch.h"
#include "write_bytes.h"

namespace {

struct BrowserTest : ::testing::Test {
    testutil::ScratchDir dir;
    std::vector<int32_t> notes;
    // The callbacks capture nothing, so they reach the running test's notes through this pointer;
    // SetUp sets it before registering them.
    static BrowserTest* current;
    void SetUp() override {
        browser_Reset();
        premenu_Reset();
        netmode_Reset();
        // Every key is 21 times the letter a, which makes a scrambled letter's value simply its
        // distance from a and limits a scrambled value to 21 letters.
        for (auto& k : browser_State.keys) str_Copy(k, sizeof k, std::string(21, 'a').c_str());
        current = this;
        // The paint test depends on this size: its buffers hold 800 * 600 pixels and pixel (x, y)
        // is at y * 800 + x.
        ibrowse_InitEx2(800, 600, 4);
        ibrowse_SetCallback(1, [](int32_t) { current->notes.push_back(1); });
        ibrowse_SetCallback(5, [](int32_t) { current->notes.push_back(5); });
    }
    void TearDown() override {
        browser_Reset();
        netmode_Reset();
    }
};
BrowserTest* BrowserTest::current = nullptr;

TEST_F(BrowserTest, JoinValuesAreUnscrambledAndChecked) {
    // The buffers are not cleared between cases, so an expected empty string also proves that the
    // parser overwrote what the previous case left there.
    char p[6][32];
    // The values come in the order NK before its separator, NK after it, CK, NI, NP, BK. With the
    // all-a key, bcd reads 1, 2, 3, the k separates, and ef reads 4, 5. A refused title returns 0
    // and empties all six, even those that were readable: the 34 digits of NI do not fit in 32
    // bytes, so the good NK is dropped too.
    struct Case {
        const char* title;
        int32_t result;
        const char* values[6];
    } cases[] = {
        {"NK=bcdkef", 1, {"123", "45", "", "", "", ""}},
        {"x NK=bcd&y", 1, {"123", "", "", "", "", ""}},
        {"NK=bcdkef&NI=7&NP=8", 1, {"123", "45", "", "", "", ""}},  // no "CK=": the rest stays empty
        {"NK=bcdkef&CK=cd&NI=7&NP=8&BK=9", 1, {"123", "45", "23", "7", "8", "9"}},
        {"NK=bcdkef&CK=cd&NI=7", 1, {"123", "45", "23", "7", "", ""}},
        {"no key here", 0, {"", "", "", "", "", ""}},
        {"NK=bbbbbbbbbbbbbbbbbbbbbb", 0, {"", "", "", "", "", ""}},  // 22 letters: past the key
        {"NK=bcdka", 0, {"", "", "", "", "", ""}},                   // port 0
        {"NK=bcdkaaaaaa", 0, {"", "", "", "", "", ""}},              // port 00000
        {"NK=bcdkghfgh", 0, {"", "", "", "", "", ""}},               // port 67567
        {"NK=bYd", 0, {"", "", "", "", "", ""}},                     // "1)3" is no address
        {"NK=bcdkef&CK=bbbbbbbbbbbbbbbbbbbbbb", 0, {"", "", "", "", "", ""}},
        {"NK=bcdkef&CK=b&NI=0123456789012345678901234567890123", 0, {"", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, browser_ParseJoinParams(c.title, p)) << c.title;
        for (int i = 0; i < 6; ++i) EXPECT_STREQ(c.values[i], p[i]) << c.title << " value " << i;
    }
}

TEST_F(BrowserTest, OnlyLocalPagesOpen) {
    fixtures::PageSpec page;
    page.title = "Lobby";
    page.metas = {{"GOODCRC", "good.htm"}, {"BADCRC", "bad.htm"}};
    page.heading = "Welcome";
    page.text = "Fish &amp; chips &lt;here&gt;";
    page.picture = "logo.tga";
    page.links = {{"join.htm", "Join"}, {"http://example.invalid/x.htm", "Away"}};
    ASSERT_TRUE(fixtures::writePage("startup.htm", page));
    // A startup.htm does exist in the scratch directory, so the http and ftp forms must be refused
    // for their address and not for a missing file.
    for (const char* url : {"http://example.invalid/startup.htm", "ftp:startup.htm", "../startup.htm", "/etc/passwd",
                            "file:///etc/passwd", "sub/startup.htm", "missing.htm", ""})
        EXPECT_EQ(0, ibrowse_OpenURL(url)) << url;
    EXPECT_TRUE(notes.empty());
    ASSERT_EQ(1, ibrowse_OpenURL("file://startup.htm"));
    // One successful open gives exactly one call of each callback, 1 before 5.
    EXPECT_EQ((std::vector<int32_t>{1, 5}), notes);
    char buffer[1024];
    ibrowse_GetTitle(buffer, sizeof buffer);
    EXPECT_STREQ("Lobby", buffer);
    // The page spells the name GOODCRC; the lookup ignores case.
    ibrowse_GetMetaValue("goodcrc", buffer, sizeof buffer);
    EXPECT_STREQ("good.htm", buffer);
    ibrowse_GetMetaValue("NONE", buffer, sizeof buffer);
    EXPECT_STREQ("", buffer);
    ibrowse_GetCookieValue("CHAR", buffer, 15);
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(0, ibrowse_GetCookieBufferData("LK*", buffer, sizeof buffer));
    // The text may be spread over several items, so they are joined with spaces before the search;
    // the decoded entities must appear in the result.
    std::string words;
    for (const IbItem& it : browser_State.page.items)
        if (it.kind == IB_TEXT) words += it.text + " ";
    EXPECT_NE(std::string::npos, words.find("Fish & chips <here>"));
    // Clicking the remote link does nothing; the local one opens its page.
    ASSERT_TRUE(fixtures::writePage("join.htm", {"NK=bcdkef", {}, "Joining", "", "", {}}));
    // Clicks one pixel inside the first box of a link, numbered by its place in page.links. FAIL
    // leaves only this lambda, not the test.
    auto clickLink = [](int32_t link) {
        for (const IbBox& b : browser_State.boxes)
            if (b.link == link) {
                // The click can open another page and replace the boxes being looped over, so the
                // lambda returns at once.
                ibrowse_OnMouse(b.x + 1, b.y + 1, 1);
                return;
            }
        FAIL() << "no box for link " << link;
    };
    // The remote link goes first, because following the local one replaces the page that holds
    // both.
    clickLink(1);
    ibrowse_GetTitle(buffer, sizeof buffer);
    EXPECT_STREQ("Lobby", buffer);
    clickLink(0);
    ibrowse_GetTitle(buffer, sizeof buffer);
    EXPECT_STREQ("NK=bcdkef", buffer);
}

TEST_F(BrowserTest, LayoutIsAPureFunctionOfPageAndWidth) {
    std::string text = "<p>";
    for (int i = 0; i < 60; ++i) text += "word" + std::to_string(i) + " ";
    const IbPage page = browser_ParsePage(text.data(), text.size());
    const std::vector<IbBox> a = browser_LayoutPage(page, 400), b = browser_LayoutPage(page, 400);
    ASSERT_EQ(a.size(), b.size());
    // Starting at -1 makes the first box count as a new line; after that, each change of y adds
    // one.
    int32_t lastY = -1, lines = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
        // The layout keeps 8 pixels free on the right, so at width 400 no box may end past 392.
        EXPECT_LE(a[i].x + a[i].width, 400 - 8) << a[i].text;
        if (a[i].y != lastY) ++lines;
        lastY = a[i].y;
    }
    EXPECT_GT(lines, 3);
    // A wider page needs fewer lines, so its last word sits higher.
    EXPECT_LT(browser_LayoutPage(page, 800).back().y, a.back().y);
    // Cut tags and unknown markup neither stop nor break the reader.
    for (const char* bad : {"<", "<title>x", "<a href=", "<!-- never closed", "&amp", "<img src='a.tga'"}) {
        // The results are not compared: input that ends inside a tag, and a width of 10 pixels,
        // must merely be survived.
        const IbPage p = browser_ParsePage(bad, std::strlen(bad));
        (void)browser_LayoutPage(p, 10);
    }
}

TEST_F(BrowserTest, WordsArePaintedInThePageFont) {
    ASSERT_TRUE(fixtures::writeBytes("page.fnt", fixtures::makeFont(fixtures::blockFont(6, 10))));
    const std::string page = "<h1>Hi</h1><p>ab <a href=\"p.htm\">c</a>";
    ASSERT_TRUE(fixtures::writeBytes("p.htm", std::vector<uint8_t>(page.begin(), page.end())));
    EXPECT_FALSE(browser_UseFont("missing.fnt"));
    EXPECT_FALSE(browser_UseFont("p.htm"));  // not a font: the words stay undrawn
    ASSERT_EQ(1, ibrowse_OpenURL("file://p.htm"));
    std::vector<uint32_t> plain(800 * 600);
    ASSERT_EQ(1, ibrowse_Render(plain.data()));
    // Box 0 is the heading, box 1 the word "ab" and box 2 the link. Pixel 0, in the page's corner,
    // serves as the background colour.
    const IbBox word = browser_State.boxes.at(1);  // no font: the word is not drawn
    for (int32_t y = word.y; y < word.y + word.height; ++y)
        for (int32_t x = word.x; x < word.x + word.width; ++x) ASSERT_EQ(plain[0], plain[size_t(y) * 800 + size_t(x)]);
    ASSERT_TRUE(browser_UseFont("page.fnt"));
    // Opened again so that the boxes are laid out with the font now in use.
    ASSERT_EQ(1, ibrowse_OpenURL("file://p.htm"));
    // The words are measured in the font: "ab" two advances of 5 (6-pixel cells overlap by the
    // font's spacing), the bold heading one more.
    ASSERT_EQ(3u, browser_State.boxes.size());
    EXPECT_EQ(10, browser_State.boxes[1].width);
    EXPECT_EQ(11, browser_State.boxes[0].width);
    std::vector<uint32_t> px(800 * 600);
    ASSERT_EQ(1, ibrowse_Render(px.data()));
    const uint32_t background = px[0];
    // Counts the pixels in a box that differ from the background. The limits below are lower
    // bounds, not exact glyph areas.
    const auto inked = [&](const IbBox& b) {
        int32_t n = 0;
        for (int32_t y = b.y; y < b.y + b.height; ++y)
            for (int32_t x = b.x; x < b.x + b.width; ++x) n += px[size_t(y) * 800 + size_t(x)] != background;
        return n;
    };
    EXPECT_GT(inked(browser_State.boxes[1]), 5 * 9);  // body text
    EXPECT_GT(inked(browser_State.boxes[2]), 4 * 9);  // a link
    // An empty area far from the words is the control: it must count 0, or the two counts above
    // would prove nothing.
    EXPECT_EQ(0, inked(IbBox{IB_TEXT, 400, 400, 50, 50, 0, -1, ""}));
}

TEST_F(BrowserTest, TitleCommands) {
    ASSERT_TRUE(fixtures::writeBytes("kq3.cmd", {'r', 'u', 'n'}));
    const uint32_t crc = util_Crc32("run", 3);
    ASSERT_TRUE(fixtures::writePage("good.htm", {"good", {}, "", "", "", {}}));
    ASSERT_TRUE(fixtures::writePage("bad.htm", {"bad", {}, "", "", "", {}}));
    struct Case {
        uint32_t crc;
        // The checksum of the three bytes in kq3.cmd leads to the GOODCRC page; flipping a single
        // bit leads to the BADCRC page.
        const char* expected;
    } cases[] = {{crc, "good"}, {crc ^ 1u, "bad"}};
    char title[64], buffer[256];
    for (const Case& c : cases) {
        str_Format(title, sizeof title, "UK=%08x", c.crc);
        ASSERT_TRUE(
            fixtures::writePage("cmd.htm", {title, {{"GOODCRC", "good.htm"}, {"BADCRC", "bad.htm"}}, "", "", "", {}}));
        ASSERT_EQ(1, ibrowse_OpenURL("cmd.htm"));
        browser_PollTitle();
        ibrowse_GetTitle(buffer, sizeof buffer);
        EXPECT_STREQ(c.expected, buffer);
    }
    // A remote address in the meta values is never opened.
    ASSERT_TRUE(fixtures::writePage("cmd.htm", {"UK=1", {{"BADCRC", "http://example.invalid/"}}, "", "", "", {}}));
    ASSERT_EQ(1, ibrowse_OpenURL("cmd.htm"));
    // With a remote BADCRC value as the only target, the poll has nothing it may open, so the page
    // stays as it was.
    browser_PollTitle();
    ibrowse_GetTitle(buffer, sizeof buffer);
    EXPECT_STREQ("UK=1", buffer);
    // An update request starts nothing and joins nothing, even beside a join.
    ASSERT_TRUE(fixtures::writePage("cmd.htm", {"UC=1&NK=bcdkef", {}, "", "", "", {}}));
    ASSERT_EQ(1, ibrowse_OpenURL("cmd.htm"));
    browser_PollTitle();
    EXPECT_STREQ("LK", browser_State.titleField);
    // The same NK value gives 123 and 45 in the join test, so an empty lobby value shows that UC
    // kept the join from happening.
    EXPECT_STREQ("", premenu_State.lobby[0]);
    EXPECT_FALSE(server_IsNetworked());
}

TEST_F(BrowserTest, AWidePageIsHalvedAndSoIsTheMouse) {
    menu_Init(800, 600);
    menu_State.draw = 0;
    // The window's origin of 40, 20 and the button's 1100 by 500 are the source of the numbers
    // below: halved, the page is 550 by 250.
    const std::string text = fixtures::buildMenuFile(
        {{"WND", "lk", {{"X", "40"}, {"Y", "20"}, {"WIDTH", "800"}, {"HEIGHT", "600"}}},
         {"BUTTON", "LKBrowser", {{"WND", "lk"}, {"X", "0"}, {"Y", "0"}, {"PARAM1", "1100"}, {"PARAM2", "500"}}}});
    file_SetMemoryFile("menus.mnu", text.data(), int32_t(text.size()));
    ASSERT_TRUE(menu_LoadFile("menus.mnu"));
    ASSERT_TRUE(fixtures::writePage("startup.htm", {"Lobby", {}, "", "", "", {{"next.htm", "Next page"}}}));
    ASSERT_TRUE(fixtures::writeBytes("CC.BIN", {'o', 'b', 'L', 'o'}));  // "Lo" becomes "ob" once
    MenuScreenElement e{};
    std::strcpy(e.data, "PreGame");
    EXPECT_EQ(1, initibrowse(&e, 0));
    EXPECT_EQ(1, browser_State.halfSize);
    EXPECT_EQ(550, browser_State.width);
    EXPECT_EQ(250, browser_State.height);
    EXPECT_EQ(size_t(550 * 250), browser_State.pageBuffer.size());
    EXPECT_STREQ("PreGame", browser_State.joinScreen);
    char title[64];
    ibrowse_GetTitle(title, sizeof title);
    // Lobby is Lo + bby, and the replacement makes it ob + bby.
    EXPECT_STREQ("obbby", title);
    const IbBox link = browser_State.boxes.back();
    // Undoes the browser's mapping, which subtracts the window's origin and halves the rest: page
    // x 11 is screen x 40 + 2 * 11 = 62.
    input_State.mouse.x = 40 + 2 * (link.x + 1);
    input_State.mouse.y = 20 + 2 * (link.y + 1);
    browser_ForwardMouse(MOUSE_EV_MOVE, 0);
    EXPECT_EQ(link.link, browser_State.hoverLink);
    EXPECT_EQ(1, uninitibrowse(nullptr, 0));
    EXPECT_FALSE(testutil::fileExists("lstartup.htm"));
    EXPECT_EQ(1, fe_MenuMusicOn);  // leaving the lobby brings the menu music back
    // TearDown resets neither the music, the mouse nor the menu, so they are put back here for
    // later tests. The memory file is withdrawn while its text still exists.
    fe_StopMenuMusic();
    input_State.mouse = MouseState{};
    menu_Reset();
    file_SetMemoryFile("menus.mnu", nullptr, 0);
}

TEST_F(BrowserTest, EscapeStaysWithTheMenu) {
    EXPECT_EQ(0, browser_ForwardKey(0x1B1Bu));
    EXPECT_EQ(1, browser_ForwardKey(0x4141u));
    // Taken like the A, but it adds no text: as a character 0x25 would be a percent sign, and
    // lastKeys must stay "A".
    EXPECT_EQ(1, browser_ForwardKey(0x25u));
    EXPECT_EQ("A", browser_State.lastKeys);
}

}  // namespace
