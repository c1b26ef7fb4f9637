// The console: typed lines into queued commands, the text-entry keys and history, chat sending with
// its repeat guard, and the message areas with their wrapping and display ticks.
#include <gtest/gtest.h>

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/console.h"
#include "character/player.h"
#include "client/client.h"
#include "client/client_cmdwords.h"
#include "client/client_send.h"
#include "client/mp_controls.h"
#include "engine/util.h"
#include "font_writer.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "hud/hud_controls.h"
#include "hud/hud_state.h"
#include "mission/mission.h"
#include "net/netmode.h"
#include "wire/operator_words.h"
#include "world/dcb.h"

namespace {

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        cmd_LoadDefaultTable();
        cmd_ArrangeTable();
        cmdact_Reset();
        missionclock_State.tick = 2000;
        server_SetNetworked(0);
        server_SetHost(0);
        localplayer_State.hasLocalPlayer = 0;
        client_ClearOutgoing();
        console_Reset();
        console_MissionStart();
        cmd_FlushInput();
    }
    void TearDown() override {
        server_SetNetworked(0);
        console_Reset();
        cmd_FlushInput();
    }
    std::vector<GameCommand> Queued() {
        int32_t n = 0;
        const GameCommand* q = cmd_QueueEntries(&n);
        return {q, q + n};
    }
    void Type(const char* text) {
        for (const char* p = text; *p; ++p) console_InputKey(uint8_t(*p), 0);
        console_InputKey(13, 13);
    }
};

TEST_F(Console, LinesQueueTheirCommandWords) {
    struct Case {
        const char* line;
        bool queued;
        uint32_t command;
        int32_t p1, p2, p3;
    };
    const Case cases[] = {
        {"VIEW1ST", true, 401, 0, 0, 0},
        {"view1st 5", true, 401, 5, 0, 0},
        {"mousescale 30 -2 7", true, 20, 30, -2, 7},
        {"view1st 1 2 3 4", false, 0, 0, 0, 0},  // five words
        {"supplyrun", true, 120, 0, 0, 0},       // a hidden word, matched by its check value
        {"SUPPLYRUN", false, 0, 0, 0, 0},        // the check value is of the word as typed
        {"nosuchword", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
        {"view1st notanumber", true, 401, 0, 0, 0},
    };
    for (const Case& c : cases) {
        cmd_FlushInput();
        console_ExecuteLine(c.line);
        const auto q = Queued();
        ASSERT_EQ(c.queued ? 1u : 0u, q.size()) << c.line;
        if (!c.queued) continue;
        EXPECT_EQ(c.command, q[0].command) << c.line;
        EXPECT_EQ(2000, q[0].tick);
        EXPECT_EQ(c.p1, q[0].param1) << c.line;
        EXPECT_EQ(c.p2, q[0].param2) << c.line;
        EXPECT_EQ(c.p3, q[0].param3) << c.line;
    }
    // The check values in the table are those of the words.
    EXPECT_EQ(util_Crc32("supplyrun", 9), uint32_t(uint8_t(cmd_State.table[120].name[0])) |
                                              uint32_t(uint8_t(cmd_State.table[120].name[1])) << 8 |
                                              uint32_t(uint8_t(cmd_State.table[120].name[2])) << 16 |
                                              uint32_t(uint8_t(cmd_State.table[120].name[3])) << 24);
}

TEST_F(Console, OperatorWordsGoToTheServerOnceItsRecordsArrived) {
    // Before the server's command-word records nothing matches, and nothing is sent.
    client_ResetCommandWords();
    console_ExecuteLine("kick 3");
    EXPECT_EQ(0, client_OutgoingCount);
    uint8_t record[10];
    client_OperatorWordRecord(0, record);
    ASSERT_EQ(0, client_StoreCommandWord(record));
    console_ExecuteLine("  KiCk  some player");
    ASSERT_EQ(1, client_OutgoingCount);
    const ClientMessage& m = client_Outgoing[0];
    EXPECT_EQ(0x04, m.type);
    EXPECT_EQ(1, m.flags);
    EXPECT_EQ(80, m.lifetime);
    EXPECT_EQ(1, m.data[0]);
    // The rest of the line travels with its halves exchanged and scrambled, then a NUL.
    const std::string rest = "some player";
    ASSERT_EQ(int32_t(rest.size()) + 2, m.size);
    for (size_t i = 0; i < rest.size(); ++i) {
        const uint8_t c = uint8_t(rest[i]);
        EXPECT_EQ(uint8_t(((c << 4) | (c >> 4)) ^ kClientLineScramble), m.data[1 + i]) << i;
    }
    EXPECT_EQ(0, m.data[m.size - 1]);
    EXPECT_TRUE(Queued().empty());
    client_ResetCommandWords();
    // No operator word hides a command word.
    for (const OperatorWord& w : kOperatorWords)
        for (const CommandDef& r : cmd_State.table) EXPECT_NE(0, strncasecmp(w.word, r.name, sizeof r.name)) << w.word;
}

TEST_F(Console, EntryLineEditsAndKeepsOneHistoryLinePerText) {
    std::vector<std::string> done;
    static std::vector<std::string>* sink;
    sink = &done;
    auto callback = [](const char* t) { sink->push_back(t ? t : "<cancel>"); };
    console_BeginInput("> ", "", nullptr, 60);  // no callback: nothing
    EXPECT_EQ(0, console_IsInputActive());
    console_BeginInput("> ", "", callback, 0);
    EXPECT_EQ(0, console_IsInputActive());

    for (const char* text : {"Hello", "HELLO", "other"}) {
        console_BeginInput("> ", "", callback, 3);
        EXPECT_STREQ("> ", console_GetInputPrompt());
        Type(text);
    }
    EXPECT_EQ((std::vector<std::string>{"Hel", "HEL", "oth"}), done);  // cut at the maximum
    EXPECT_STREQ("oth", console_State.entry.history[0]);
    EXPECT_STREQ("Hel", console_State.entry.history[1]);
    EXPECT_STREQ("", console_State.entry.history[2]);
    EXPECT_EQ(nullptr, console_GetInputText());

    console_BeginInput("> ", "ab", callback, 60);
    console_InputKey(8, 8);
    console_InputKey(8, 8);
    console_InputKey(8, 8);  // nothing left to remove
    EXPECT_STREQ("", console_GetInputText());
    console_InputKey(0, 38);  // up: the last line
    EXPECT_STREQ("oth", console_GetInputText());
    console_InputKey(0, 40);
    console_InputKey(0, 40);
    EXPECT_STREQ("Hel", console_GetInputText());
    console_InputKey(27, 27);
    EXPECT_EQ("<cancel>", done.back());
    EXPECT_EQ(0, console_IsInputActive());
}

TEST_F(Console, ChatRepeatsAreOnlyShownLocallyWithinTheGuard) {
    server_SetNetworked(1);
    console_SendChat("hello there");
    EXPECT_EQ(1, client_OutgoingCount);
    EXPECT_EQ(11, client_Outgoing[0].type);
    EXPECT_EQ(1, client_Outgoing[0].data[0]);
    EXPECT_STREQ("Player: hello there", reinterpret_cast<const char*>(client_Outgoing[0].data + 1));
    EXPECT_EQ(2000, console_State.lastChatTick);
    missionclock_State.tick += 1280;
    console_SendChat("hello there");
    EXPECT_EQ(1, client_OutgoingCount);
    EXPECT_STREQ("hello there", console_State.messages[MSG_HISTORY][0].text);
    missionclock_State.tick += 1;
    console_SendChat("hello there");
    EXPECT_EQ(2, client_OutgoingCount);

    const std::string longText(200, 'x');
    console_SendTeamChat(longText.c_str());
    ASSERT_EQ(3, client_OutgoingCount);
    EXPECT_EQ("Player: " + std::string(59, 'x'), reinterpret_cast<const char*>(client_Outgoing[2].data + 1));
    EXPECT_EQ(std::string(59, 'x'), console_State.chatSent[15].text);

    // Red and blue go out only from a host without a local player.
    console_SendRedChat("red team");
    EXPECT_EQ(3, client_OutgoingCount);
    server_SetHost(1);
    console_SendBlueChat("blue team");
    EXPECT_EQ(4, client_OutgoingCount);
}

TEST_F(Console, MessagesStaggerTheirTicksAndFallOff) {
    console_AddMessage("first", 0xFF00FF00u, 930);
    console_AddMessage("second", 0xFF00FF00u, 930);
    EXPECT_EQ(1116, console_State.messages[MSG_LINES][0].ticks);
    EXPECT_EQ(930, console_State.messages[MSG_LINES][1].ticks);
    EXPECT_STREQ("second", console_State.messages[MSG_HISTORY][0].text);
    console_TickMessages();
    EXPECT_EQ(1115, console_State.messages[MSG_LINES][0].ticks);

    const std::string longText(300, 'y');
    console_AddMessage(longText.c_str(), 1, 930);
    EXPECT_EQ(119u, std::strlen(console_State.messages[MSG_HISTORY][0].text));
    EXPECT_EQ(119u, std::strlen(console_State.messages[MSG_LINES][0].text));
    for (int32_t i = 0; i < 50; ++i) console_AddMessage("more", 1, 10);
    EXPECT_STREQ("more", console_State.messages[MSG_LINES][39].text);

    // Single player: chat lands in the message area in its own colour; an empty line does nothing.
    console_ClearMessages();
    console_AddChatMessage("", 5, 930);
    EXPECT_STREQ("", console_State.messages[MSG_HISTORY][0].text);
    console_AddChatMessage("hi", 5, 930);
    EXPECT_EQ(0xFFFFE080u, console_State.messages[MSG_LINES][0].colour);
    EXPECT_STREQ("", console_State.messages[MSG_CHAT_LINES][0].text);
}

// A block font whose characters measure 11 while wrapping; a narrow area wraps a message into
// pieces, the first piece highest, the later ones indented.
TEST_F(Console, WrappedMessagesFillLinesFromTheTop) {
    GFont* font = ghw_FontCreate();
    fixtures::FontLayout layout = fixtures::blockFont(8, 12);
    layout.spacing = 3;
    const std::vector<uint8_t> file = fixtures::makeFont(layout);
    if (ghw_FontLoad(font, file.data(), file.size()) != 0) {
        ghw_FontFree(font);
        GTEST_SKIP() << "no font without a device";
    }
    FontHandle handle{font, 1, 1};
    console_SetMessageFont(&handle);
    // Without a HUD layout the area spans the 640-pixel screen: a 160-character text of words
    // wraps into several pieces.
    int32_t* L = hud_State.layout.values;
    L[HL_HUDSYSTEXT] = L[HL_HUDWPNICON] = 0;
    const Canvas2D screen = draw2d_State.screen;
    draw2d_State.screen = Canvas2D{640, 480, 0, 0, 639, 479};
    int32_t x1 = 0, x2 = 0;
    ovl_GetLayoutPos(1, &x1, nullptr);
    ovl_GetLayoutPos(2, &x2, nullptr);
    EXPECT_EQ(0, x1);
    EXPECT_EQ(635, x2);
    std::string text;
    for (int32_t i = 0; i < 40; ++i) text += "abc ";
    text += "end";
    char copy[256];
    std::snprintf(copy, sizeof copy, "%s", text.c_str());
    const int32_t pieces = font_WrapText(&handle, copy, x2 - x1 + 4, 0);
    ASSERT_GE(pieces, 2);
    console_AddMessage(text.c_str(), 7, 930);
    EXPECT_STREQ(copy, console_State.messages[MSG_LINES][pieces - 1].text);
    EXPECT_EQ(0, std::strncmp("  ", console_State.messages[MSG_LINES][0].text, 2));
    EXPECT_NE(nullptr, std::strstr(console_State.messages[MSG_LINES][0].text, "end"));
    for (int32_t i = 0; i < pieces; ++i) EXPECT_EQ(7u, console_State.messages[MSG_LINES][i].colour);
    EXPECT_EQ(text.substr(0, 119), console_State.messages[MSG_HISTORY][0].text);  // the caller's text is untouched

    // Hundreds of one-letter words in a narrow area: at most 40 pieces, nothing past the buffers.
    std::string many;
    for (int32_t i = 0; i < 400; ++i) many += "a ";
    L[HL_HUDWPNICON] = 72;  // the area ends 8 short of the icon: 40 pixels wide
    console_AddMessage(many.c_str(), 1, 930);
    EXPECT_EQ('a', console_State.messages[MSG_LINES][39].text[0]);
    EXPECT_STREQ("  a", console_State.messages[MSG_LINES][0].text);

    // The area starts at the system-text point and ends short of the weapon icon; the width is
    // measured in the font's own units, so a font drawn twice as wide wraps at half the pixels.
    L[HL_HUDSYSTEXT] = 240, L[HL_HUDWPNICON] = 880;
    ovl_GetLayoutPos(1, &x1, nullptr);
    ovl_GetLayoutPos(2, &x2, nullptr);
    EXPECT_EQ(150, x1);
    EXPECT_EQ(545, x2);
    const std::string words = text.substr(0, 119);
    for (const float scale : {1.0f, 2.0f}) {
        handle.xScale = scale;
        std::snprintf(copy, sizeof copy, "%s", words.c_str());
        const int32_t expected = font_WrapText(&handle, copy, int32_t(float(x2 - x1 + 4) / scale), 0);
        console_ClearMessages();
        console_AddMessage(words.c_str(), 1, 930);
        EXPECT_STREQ(copy, console_State.messages[MSG_LINES][expected - 1].text) << scale;
        EXPECT_EQ(0, console_State.messages[MSG_LINES][expected].text[0]) << scale;
    }
    handle.xScale = 1;
    // An icon left of the start does not bound the area: it runs to the canvas's right edge.
    L[HL_HUDWPNICON] = 100;
    ovl_GetLayoutPos(2, &x2, nullptr);
    EXPECT_EQ(635, x2);
    L[HL_HUDSYSTEXT] = L[HL_HUDWPNICON] = 0;
    draw2d_State.screen = screen;
    console_SetMessageFont(nullptr);
    font->FreePages();
    ghw_FontFree(font);
}

}  // namespace
