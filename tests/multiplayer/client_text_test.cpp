// The client's text, roster and statistics messages and its console commands, handed to the
// client's message table as the receive pass does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "character/cmdact.h"
#include "character/player.h"
#include "client/client.h"
#include "client/client_handlers.h"
#include "client/client_session.h"
#include "client/client_text.h"
#include "client/gameover.h"
#include "client/mp_controls.h"
#include "net/msg.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "server/server_player.h"
#include "world/dcb.h"
#include "world/local_person.h"

namespace {

// Feeds hand-built message bodies and console lines to the client, then checks what it stores,
// shows and queues in reply. The fixture supplies three people on sides 1, 2 and 1, the first of
// them the local person, and a roster of eight slots. Messages reach their handlers through
// deliver with no network involved, and outgoing reads back the requests that the handlers and
// commands leave in the client's queue. The results live in global state shared by the tests, so
// setup and teardown both reset it, and a test that needs a blank value midway clears it itself.
class ClientTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        clitext_Reset();
        clisess_Reset();
        client_ClearOutgoing();
        server_SetNetworked(1);
        server_SetHost(0);
        // The size is set before the roster reset, which is expected to succeed with eight slots.
        client_State.rosterSize = 8;
        ASSERT_EQ(0, client_RosterReset());
        ASSERT_EQ(1, dcb_AllocArrays());
        dcb_ClearAll();
        for (int i = 0; i < 3; ++i) {
            // dcb_PersonFromIndex counts from 1, while the messages below number people from 0:
            // person 0 on the wire is index 1 here.
            DCB* o = dcb_PersonFromIndex(i + 1);
            o->def_index = 1;
            std::snprintf(o->name, sizeof o->name, "man%d", i);
            o->side = uint8_t(1 + i % 2);
        }
        dcb_Arrays.peopleCount = 3;
        localperson_State.object = dcb_PersonFromIndex(1);
        cmdact_State.verbose = 0;
    }
    void TearDown() override {
        // The pointer leads into the person arrays, so it is dropped before they are freed.
        localperson_State.object = nullptr;
        dcb_FreeArrays();
        clitext_Reset();
        clisess_Reset();
        clroster_Reset();
        client_ClearOutgoing();
        client_State.rosterSize = 0;
        // The console test leaves this at 3, which would otherwise carry over into later tests in
        // the same process.
        client_State.redundantCount = 0;
        netmode_Reset();
    }
    // Walks the table up to the entry with a null name and runs the first handler of the given
    // type. A type without a handler fails the test instead of passing silently.
    static void deliver(int type, const std::vector<uint8_t>& b) {
        for (const MsgHandler* h = client_HandlerTable(); h->name; ++h)
            if (h->type == type) return h->handler(nullptr, b.data(), int(b.size()));
        FAIL() << "no handler for " << type;
    }
    static std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
    // Gives the first data byte of each queued message of this type, in queue order, or -1 for one
    // without data. That byte is enough to tell the slot or offset being asked for.
    static std::vector<int> outgoing(int type) {
        std::vector<int> out;
        for (int i = 0; i < client_OutgoingCount; ++i)
            if (client_Outgoing[i].type == type)
                out.push_back(client_Outgoing[i].size ? client_Outgoing[i].data[0] : -1);
        return out;
    }
};

TEST_F(ClientTextTest, SoundEscapesAreCutOut) {
    struct Case {
        const char* in;
        const char* out;
        int code;
    };
    // The literals are split after \x07 because a hex escape takes in every hex digit that
    // follows, so "\x0701b" would be read as one character. An escape is the 7 byte plus two hex
    // digits of either case: fF gives 255. One cut short by the end of the text is still removed
    // but gives -1, and with two escapes the code is the first one's, 2 rather than 0.
    const Case cases[] = {{"a\x07"
                           "01b",
                           "ab", 1},
                          {"\x07"
                           "00hi",
                           "hi", 0},
                          {"x\x07"
                           "fFy",
                           "xy", 255},
                          {"x\x07", "x", -1},
                          {"x\x07"
                           "1",
                           "x", -1},
                          {"plain", "plain", -1},
                          {"a\x07"
                           "02b\x07"
                           "00c",
                           "abc", 2}};
    for (const Case& c : cases) {
        char out[64];
        EXPECT_EQ(c.code, client_StripSoundEscapes(c.in, out, sizeof out)) << c.out;
        EXPECT_STREQ(c.out, out);
    }
    // The body is a kind byte, the text and a closing zero. Code 1 from the escape must come out
    // as the sound PROMOTION while the text loses the escape.
    std::vector<uint8_t> line = {0};
    for (char ch : std::string("a\x07"
                               "01b"))
        line.push_back(uint8_t(ch));
    line.push_back(0);
    deliver(0x0f, line);
    EXPECT_STREQ("ab", clitext_State.shown.text);
    EXPECT_STREQ("PROMOTION", clitext_State.shown.sound);
    EXPECT_EQ(kTextPalette[0], clitext_State.shown.colour);
    // Kind 9 goes to the chat history, numbered from 1; the 17th line drops the oldest.
    for (int i = 0; i < 17; ++i) deliver(0x0f, {9, uint8_t('a' + i), 0});
    // The lines run from 'a' to 'q', so 'a' is gone and 'b' is now first. Serials are not
    // renumbered when a line drops out: the last entry, at index 15, keeps 17.
    EXPECT_EQ(kChatHistory, clitext_State.historyCount);
    EXPECT_STREQ("b", clitext_State.history[0].text);
    EXPECT_EQ(17u, clitext_State.history[15].serial);
    // A text without its end is refused.
    const uint32_t refused = client_State.refused;
    deliver(0x0f, {0, 'a', 'b'});
    EXPECT_EQ(refused + 1, client_State.refused);
}

TEST_F(ClientTextTest, CannedMessages) {
    EXPECT_STREQ("STRCND_SSKB1", client_CannedKey(46, 1, 1, 1));
    EXPECT_STREQ("STRCND_SSKBX", client_CannedKey(46, 1, 1, 2));
    // The other arguments decide whether a code has a message at all: 19 gives a key for 1 and 7
    // but null for 7 and 7.
    EXPECT_STREQ("STRCND14", client_CannedKey(19, 1, 7, 0));
    EXPECT_EQ(nullptr, client_CannedKey(19, 7, 7, 0));
    EXPECT_STREQ("STRCND27", client_CannedKey(20, 2, 8, 0));
    EXPECT_EQ(nullptr, client_CannedKey(49, 1, 1, 0));
    struct Case {
        int code, a, b;
        int verbose;
        bool shown;
    };
    // People 0 (the local person, side 1), 1 (side 2), 2 (side 1).
    const Case cases[] = {{4, 1, 2, 0, false},  {4, 0, 1, 0, true}, {4, 1, 2, 1, true},
                          {1, 1, -1, 0, false}, {7, 1, 2, 0, true}, {46, 0, -1, 0, true}};
    for (const Case& c : cases) {
        cmdact_State.verbose = c.verbose;
        const int before = clitext_State.shown.lines + (clitext_State.shown.text[0] ? 1000 : 0);
        // Clearing first keeps a text from the previous case from passing for this one's. The
        // value saved above only labels a failure.
        clitext_State.shown = ClitextShown{};
        // A b of -1 goes out as 0xFF, the byte for no second person.
        deliver(0x19, {uint8_t(c.code), uint8_t(c.a), uint8_t(c.b), 1, 0, 0, 0});
        EXPECT_EQ(c.shown, clitext_State.shown.text[0] != 0) << c.code << " " << c.a << " " << before;
    }
    // Code 19 in a deathmatch with A on the other side plays nothing.
    clitext_State.shown = ClitextShown{};
    deliver(0x19, {19, 1, 0xFF, 0, 0, 0, 0});
    EXPECT_STREQ("", clitext_State.shown.sound);
    // Same people as above with another code: it does play a sound, so the silence of code 19 is
    // not just person 1 being on the other side.
    deliver(0x19, {41, 1, 0xFF, 0, 0, 0, 0});
    EXPECT_STREQ("PSP_THREAT_T", clitext_State.shown.sound);
}

TEST_F(ClientTextTest, StatisticsRecordAndTheEmptyOneClearsIt) {
    std::vector<uint8_t> b = {3};
    for (const char* s : {"Ann", "Sergeant"}) {
        b.insert(b.end(), s, s + std::strlen(s));
        b.push_back(0);
    }
    // Fifteen four-byte values, low byte first, each equal to its own index, so a misplaced read
    // shows up in values[14].
    for (int i = 0; i < 15; ++i) b.insert(b.end(), {uint8_t(i), 0, 0, 0});
    b.push_back(0);
    deliver(0x4c, b);
    ASSERT_EQ(1, clitext_State.hasStats);
    EXPECT_STREQ("Sergeant", clitext_State.stats.rank);
    EXPECT_EQ(14, clitext_State.stats.values[14]);
    // Dropping five bytes removes the closing byte and the whole last value. Such a record must
    // leave the earlier statistics in place; only the empty body below clears them.
    deliver(0x4c, std::vector<uint8_t>(b.begin(), b.end() - 5));
    EXPECT_EQ(1, clitext_State.hasStats);
    deliver(0x4c, {});
    EXPECT_EQ(0, clitext_State.hasStats);
}

TEST_F(ClientTextTest, RosterWalkAndScoreList) {
    ASSERT_EQ(1, client_ConsoleCommand("getplayerlist"));
    EXPECT_EQ(0, clitext_State.rosterCursor);
    for (int slot = 0; slot < 8; ++slot) {
        // Slots 0 to 2 carry a person number and the rest 255 for none. The name is "p" plus the
        // slot digit, and the last byte alternates the team between 1 and 2.
        std::vector<uint8_t> e = {uint8_t(slot),       0x01 | 0x04, uint8_t(slot < 3 ? slot : 255), 'p',
                                  uint8_t('0' + slot), 0,           uint8_t(1 + slot % 2)};
        deliver(0x43, e);
    }
    EXPECT_EQ(8, clitext_State.rosterCursor);
    // The command asks for slot 0 and each of the eight replies asks for the next, so nine
    // requests are queued, ending with slot 8, past the last one.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}), outgoing(0x22));
    // Slot 1 names person 1, which is index 2 here, so the roster entry has replaced the name man1
    // from setup.
    EXPECT_STREQ("p1", dcb_PersonFromIndex(2)->name);
    // Score list: slot 9 is unknown (asked for and left out); 127 team records are refused.
    std::vector<uint8_t> list = {0, 2, 1, 1, 0, 5, 0, 2, 0, 9, 0, 0, 0, 0, 0, 0, 1};
    for (int t = 0; t < 2; ++t) list.insert(list.end(), {10, 0, 0, 0, 1, 2});
    deliver(0x11, list);
    ASSERT_EQ(1, clitext_State.scoreCount);
    EXPECT_STREQ("p1", clitext_State.scores[0].name);
    EXPECT_EQ(5, clitext_State.scores[0].valueA);
    EXPECT_EQ(1, clitext_State.teamCount);
    // Index 16 is the team count: two leading bytes and two seven-byte player entries come before
    // it. Refusing the list sets teamCount to -1 rather than keeping the earlier 1.
    list[16] = 127;
    const uint32_t refused = client_State.refused;
    deliver(0x11, list);
    EXPECT_EQ(refused + 1, client_State.refused);
    EXPECT_EQ(-1, clitext_State.teamCount);
    // Pings for known slots only; a cut record is ignored.
    deliver(0x58, {1, 0x2c, 0x01, 40, 9, 9, 2});
    // The ping is sent low byte first: 0x2c + 0x01 * 256 = 300.
    EXPECT_EQ(300, client_RosterGet(client_Roster(), 1)->ping);
}

TEST_F(ClientTextTest, GameOverPiecesAreBoundedAndRowsReordered) {
    // One column, one row {values 1..7, column 9}, no team rows.
    std::vector<uint8_t> t = {1, 5, 0, 6, 0, 1, 2, 1, 1, 4, 'A', 'l', 0, 'X', 0, 2, 0};
    for (int v = 1; v <= 7; ++v) t.insert(t.end(), {uint8_t(v), 0});
    t.insert(t.end(), {9, 0, 0});
    const uint16_t total = uint16_t(t.size());
    // Wraps a slice of the table in the piece header: the claimed total, then the offset, both 16
    // bits. Passing these apart from the slice lets a piece lie about its place.
    auto piece = [&](uint16_t totalBytes, uint16_t offset, size_t from, size_t to) {
        std::vector<uint8_t> b(4);
        put_u16le(b.data(), totalBytes);
        put_u16le(b.data() + 2, offset);
        b.insert(b.end(), t.begin() + long(from), t.begin() + long(to));
        deliver(0x53, b);
    };
    const uint32_t refused = client_State.refused;
    // Ten bytes at offset 30 would end at 40, while the table has 34.
    piece(total, 30, 0, 10);                        // past the total
    piece(uint16_t(kGameOverBuffer + 1), 0, 0, 4);  // past the buffer
    EXPECT_EQ(refused + 2, client_State.refused);
    piece(total, 0, 0, 10);
    // The reply carries the number of bytes held so far, 10. Its being the only one shows that the
    // two refused pieces were not acknowledged.
    EXPECT_EQ((std::vector<int>{10}), outgoing(0x2b));
    EXPECT_EQ(0, clitext_State.statsComplete);
    piece(total, 10, 10, t.size());
    ASSERT_EQ(1, clitext_State.statsComplete);
    // The table is the one the overlays show once the game is over.
    clisess_State.gameOver = 1;
    ASSERT_EQ(&clitext_State.gameOver, client_GetGameOverTable());
    const GameOverTable& table = clitext_State.gameOver;
    EXPECT_EQ(1, table.statsReceived);
    EXPECT_EQ(1, table.fieldCount);
    EXPECT_EQ(2, table.fields[0].kind);
    EXPECT_EQ(1, table.fields[0].shown);
    const GameOverRow& row = table.players[0];
    // The second string of the row, "X", is put in front of the first, "Al", with a blank between.
    EXPECT_STREQ("X Al", row.name);
    EXPECT_EQ(2, row.team);
    // The fourth and fifth values change places between the message and the row; the others keep
    // their order.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 5, 4, 6, 7}), std::vector<int>(row.rowValues, row.rowValues + 7));
    EXPECT_EQ(9, row.values[0]);
    // A table cut short is refused and leaves the shown one as it was.
    t.resize(t.size() - 3);
    piece(uint16_t(t.size()), 0, 0, t.size());
    EXPECT_EQ(refused + 3, client_State.refused);
    EXPECT_EQ(9, clitext_State.gameOver.players[0].values[0]);
}

TEST_F(ClientTextTest, ConsoleCommands) {
    struct Case {
        const char* line;
        int handled;
        const char* said;
    };
    // Numbers are held to the range 0 to 5, so 9 becomes 5 and -2 turns the setting off, and
    // command words match in either case. An unknown word or an empty line returns 0 and says
    // nothing.
    const Case cases[] = {
        {"DIRTYUPSTREAM 9", 1, "DIRTYUPSTREAM set to 5"},
        {"dirtyupstream -2", 1, "DIRTYUPSTREAM turned off"},
        {"DIRTYUPSTREAM 3", 1, "DIRTYUPSTREAM set to 3"},
        {"DIRTYUPSTREAM post", 1, "DIRTYUPSTREAM set to POST mode"},
        {"DIRTYUPSTREAM", 1, "Usage:  DIRTYUPSTREAM [ PRE | POST | 0....5 ]"},
        {"BAN 3", 1, "BAN only works in larkspan multiplayer games."},
        {"UNBAN 3", 1, "UNBAN only works in larkspan multiplayer games."},
        {"CLIENTDEBUGMESSAGELIST", 1, "CLIENTDEBUGMESSAGELIST:  Disabled"},
        {"NOSUCHWORD 1", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        clitext_State.shown = ClitextShown{};
        EXPECT_EQ(c.handled, client_ConsoleCommand(c.line)) << c.line;
        EXPECT_STREQ(c.said, clitext_State.shown.text) << c.line;
    }
    // The 3 set in the third case survives both POST mode and the usage line, which leave the
    // count alone.
    EXPECT_EQ(3, client_State.redundantCount);
    client_ClearOutgoing();
    EXPECT_EQ(1, client_ConsoleCommand("whois bob"));
    EXPECT_EQ(1, client_ConsoleCommand("SERVER   kick 4"));
    ASSERT_EQ(2, client_OutgoingCount);
    // whois is sent on as the whole line, while SERVER is removed along with the blanks after it,
    // leaving only the command for the server. Comparing as C strings relies on the data ending in
    // a zero.
    EXPECT_STREQ("whois bob", reinterpret_cast<const char*>(client_Outgoing[0].data));
    EXPECT_STREQ("kick 4", reinterpret_cast<const char*>(client_Outgoing[1].data));
}

}  // namespace
