// The server's text commands and player units: lookups, who may ban and park, and the unit lines
// each team and unit sees.
#include "server_fixture.h"

#include "scratch.h"

#include "character/console.h"
#include "client/mp_controls.h"
#include "net/ban.h"
#include "server/server_console.h"
#include "server/server_units.h"

namespace {

// Runs the text commands against the in-memory host of MpServer, with players put straight into
// the game. A test sends a line through server_PlayerCommand or server_ConsoleCommand, then
// compares what texts() reads from a player's packets, or lastConsoleLine() from the console
// history. Units, bans and console messages are global state, so they are cleared around each
// test.
class CommandTest : public MpServer {
protected:
    void SetUp() override {
        MpServer::SetUp();
        // Unit state starts empty, because the unit tests count on the first unit getting id 1.
        srvunit_Reset();
        server_ResetUnits();
        console_Reset();
    }
    void TearDown() override {
        srvunit_Reset();
        ban_Reset();
        console_Reset();
        MpServer::TearDown();
    }
    // Goes through add() and so through the player-added callback, then sets the team and the
    // in-game state directly, with no join exchange played. Ids must differ between players, since
    // add() finds the record again by its id.
    ServerPlayer* player(uint32_t id, const char* name, uint8_t team) {
        ServerPlayer* p = add(id, name);
        p->team = team;
        server_SetPlayerState(p, SPS_IN_GAME);
        return p;
    }
    // The texts a player got since the last call.
    std::vector<std::string> texts(ServerPlayer* p) {
        // drain() sees only packets that reached the fake driver, so queued messages have to be
        // sent first.
        server_SendPending(p);
        std::vector<std::string> out;
        // The first payload byte is the text's kind and is skipped; a message with nothing after
        // it is left out. Draining also discards every other message type, so a bare texts(p) call
        // serves to forget earlier lines.
        for (auto& m : drain(p->networkId))
            if (m.first == WIRE_TEXT && m.second.size() > 1)
                out.emplace_back(reinterpret_cast<const char*>(m.second.data() + 1));
        return out;
    }
    std::string lastConsoleLine() const { return console_State.messages[MSG_CHAT_HISTORY][0].text; }
};

TEST_F(CommandTest, WhoisAnswersEveryRangeAndShowsTheIdToTheHostOnly) {
    ServerPlayer* a = player(5, "alice", 1);
    ServerPlayer* b = player(6, "bob", 1);
    str_Copy(b->onlineId, sizeof b->onlineId, "PC77");
    // The limits are tested around the table's count. With a count of 8, slot 7 is valid but
    // unused, 8 gets the "doesn't exist" answer, and 9 and -1 are out of range.
    const int32_t size = server_Table()->count;
    char line[64];
    struct Case {
        long n;
        const char* format;
    } cases[] = {{size, "Player number %ld doesn't exist."},
                 {size + 1, "Player number %ld out of range."},
                 {-1, "Player number %ld out of range."},
                 {size - 1, "Player number %ld not used."}};
    for (const Case& c : cases) {
        std::snprintf(line, sizeof line, "whois %ld", c.n);
        EXPECT_EQ(1, server_PlayerCommand(a, line));
        char want[64];
        std::snprintf(want, sizeof want, c.format, c.n);
        // Comparing the whole vector also proves that no second line was sent.
        EXPECT_EQ(std::vector<std::string>{want}, texts(a)) << line;
    }
    // Upper case here and lower case above: the command word is matched in either case.
    std::snprintf(line, sizeof line, "WHOIS %d", b->slot);
    server_PlayerCommand(a, line);
    EXPECT_EQ(std::vector<std::string>{"Player #" + std::to_string(b->slot) + " = \"bob\"."}, texts(a));
    // The same line typed at the console adds the player's online id, which the answer to alice
    // left out.
    server_ConsoleCommand(line);
    EXPECT_EQ("Player #" + std::to_string(b->slot) + " = \"bob\", pcid=\"PC77\".", lastConsoleLine());
    // A return of 0 means that the text was not taken as a command; this holds for an empty line
    // too.
    EXPECT_EQ(0, server_PlayerCommand(a, ""));
    EXPECT_EQ(0, server_PlayerCommand(a, "HELLO there"));
}

TEST_F(CommandTest, OnlyTheHostBansUnbansAndParks) {
    testutil::ScratchDir dir;
    ban_InitServerLists(0);
    ASSERT_NE(nullptr, ban_State.serverList);
    ServerPlayer* a = player(5, "alice", 1);
    ServerPlayer* b = player(6, "bob", 1);
    str_Copy(b->onlineId, sizeof b->onlineId, "PC77");
    const std::string banB = "BAN " + std::to_string(b->slot);
    // The result 1 says that the word was recognised, not that it was obeyed, so the list itself
    // has to be checked.
    EXPECT_EQ(1, server_PlayerCommand(a, banB.c_str()));
    EXPECT_EQ(nullptr, ban_ListFind(ban_State.serverList, "PC77"));
    // From a player this word is not even recognised, and nobody is parked.
    EXPECT_EQ(0, server_PlayerCommand(a, "PUNT ALL"));
    EXPECT_FALSE(server_IsParked(b));
    server_PlayerCommand(server_GetPlayer(0), "ban 0");
    EXPECT_EQ(1, server_ConsoleCommand(banB.c_str()));
    EXPECT_NE(nullptr, ban_ListFind(ban_State.serverList, "PC77"));
    EXPECT_EQ(1, server_ConsoleCommand(("UNBAN " + std::to_string(b->slot)).c_str()));
    EXPECT_EQ(nullptr, ban_ListFind(ban_State.serverList, "PC77"));
    // A trailing word keeps the line from matching, so the parking checked below comes from the
    // exact form.
    EXPECT_EQ(0, server_ConsoleCommand("PUNT ALL now"));
    EXPECT_EQ(1, server_ConsoleCommand("PUNT ALL"));
    EXPECT_TRUE(server_IsParked(a) && server_IsParked(b));
    EXPECT_FALSE(server_IsParked(server_GetPlayer(0)));
    // The test built the lists itself, so it frees them, while the scratch directory still exists.
    ban_FreeServerLists();
}

// A started server keeps the operator's ban list itself: the console bans and unbans by slot, and
// "banlist.txt" follows every change; a stopped server holds no list.
TEST_F(CommandTest, AStartedServerBansAndUnbansThroughItsConsole) {
    testutil::ScratchDir dir;
    // SetUp started the server before the scratch directory existed; the restart makes the ban
    // list start out in that directory.
    server_Stop();
    server_Start();
    ASSERT_TRUE(testutil::fileExists("banlist.txt"));  // none could be read: a fresh one
    ServerPlayer* b = player(6, "bob", 1);
    str_Copy(b->onlineId, sizeof b->onlineId, "PC77");
    const std::string slot = std::to_string(b->slot);
    EXPECT_EQ(1, server_ConsoleCommand(("BAN " + slot).c_str()));
    EXPECT_NE(std::string::npos, testutil::readText("banlist.txt").find("BAN \"PC77\" \"bob\""));
    EXPECT_EQ(1, server_ConsoleCommand(("UNBAN " + slot).c_str()));
    EXPECT_EQ(std::string::npos, testutil::readText("banlist.txt").find("BAN \"PC77\""));
    // Banned once more, so that the file has an entry to bring back after the restart.
    EXPECT_EQ(1, server_ConsoleCommand(("BAN " + slot).c_str()));
    server_Stop();
    EXPECT_EQ(nullptr, ban_State.serverList);
    server_Start();  // the next start reads the list back
    ASSERT_NE(nullptr, ban_State.serverList);
    // The list went away with the stop, so this entry can only come from the file. The lower-case
    // id also shows that the lookup ignores case.
    EXPECT_NE(nullptr, ban_ListFind(ban_State.serverList, "pc77"));
}

TEST_F(CommandTest, TheHostIsNeverBanned) {
    testutil::ScratchDir dir;
    ban_InitServerLists(0);
    ServerPlayer* a = player(5, "alice", 1);
    // The host needs an id of its own, or the lookup below would have nothing to find if the ban
    // went through.
    str_Copy(server_GetPlayer(0)->onlineId, 16, "HOSTID");
    // The host's record gets its answer through its own loopback link; the list stays empty.
    server_PlayerCommand(server_GetPlayer(0), "BAN 0");
    EXPECT_EQ(nullptr, ban_ListFind(ban_State.serverList, "HOSTID"));
    // The refusal is not passed on to other players.
    EXPECT_TRUE(texts(a).empty());
    ban_FreeServerLists();
}

TEST_F(CommandTest, UnitsAreCreatedJoinedAndDisbandedWithTheirLines) {
    ServerPlayer* a = player(5, "alice", 1);
    ServerPlayer* b = player(6, "bob", 1);
    ServerPlayer* c = player(7, "carl", 2);
    const std::string as = std::to_string(a->slot), bs = std::to_string(b->slot);
    EXPECT_EQ(1, server_PlayerCommand(a, "createunit Hawks"));
    EXPECT_EQ(std::vector<std::string>{"Unit \"Hawks\" created."}, texts(b));
    EXPECT_TRUE(texts(c).empty());  // another team
    // Drops alice's own copy of the creation line, so that later comparisons see just the newest
    // text.
    texts(a);
    // An invitation may cross teams; the team is checked when the invited player tries to join.
    server_PlayerCommand(a, ("GRANTUNITENTRY " + std::to_string(c->slot)).c_str());
    EXPECT_EQ(std::vector<std::string>{"Unit #1 \"Hawks\" has invited you to join."}, texts(c));
    texts(a);
    server_PlayerCommand(c, "JOINUNIT");
    EXPECT_EQ(std::vector<std::string>{"Cannot join units of different teams."}, texts(c));
    // Bob has no invitation, so naming the unit turns his command into a request to its owner, and
    // the grant that follows completes the join at once.
    server_PlayerCommand(b, "JOINUNIT 1");
    EXPECT_EQ(std::vector<std::string>{"Player #" + bs + " \"bob\" wishes to join your unit."}, texts(a));
    server_PlayerCommand(a, ("GRANTUNITENTRY " + bs).c_str());
    EXPECT_EQ(std::vector<std::string>{"Player #" + bs + " \"bob\" has joined unit #1 \"Hawks\"."}, texts(a));
    texts(b);
    // The run of spaces before the text is dropped from the chat line.
    server_PlayerCommand(a, "UNITCHAT    hi there");
    EXPECT_EQ(std::vector<std::string>{"alice: hi there"}, texts(b));
    texts(a);
    // Removal leaves the unit; the last member's removal disbands it.
    server_RemovePlayer(b);
    EXPECT_EQ(std::vector<std::string>{"Player #" + bs + " \"bob\" has left unit #1 \"Hawks\"."}, texts(a));
    server_PlayerCommand(a, "LEAVEUNIT");
    EXPECT_EQ((std::vector<std::string>{"Player #" + as + " \"alice\" has left unit #1 \"Hawks\".",
                                        "Unit #1 \"Hawks\" has been disbanded."}),
              texts(a));
    server_PlayerCommand(a, "CREATEUNIT Owls");
    // Ids are not reused: Hawks had 1 and is gone, yet Owls gets 2.
    EXPECT_EQ(2, srvunit_State.first->id);
    server_PlayerCommand(a, "CREATEUNIT");
    server_PlayerCommand(c, "SHOWUNIT");
    server_PlayerCommand(c, "UNITCHAT hello");
    EXPECT_EQ((std::vector<std::string>{"You do not belong to a unit.", "You do not belong to a unit."}), texts(c));
    EXPECT_EQ((std::vector<std::string>{"Unit \"Owls\" created.", "Usage:  CREATEUNIT <name>"}), texts(a));
    // Owls exists, but on team 1, so carl's list is empty.
    server_PlayerCommand(c, "SHOWUNITS");
    EXPECT_EQ(std::vector<std::string>{"There are no units created on your team."}, texts(c));
}

TEST_F(CommandTest, AGrantAfterARequestJoinsAndInvitationsRunOut) {
    ServerPlayer* a = player(5, "alice", 1);
    ServerPlayer* b = player(6, "bob", 1);
    server_PlayerCommand(a, "CREATEUNIT Hawks");
    server_PlayerCommand(a, ("GRANTUNITENTRY " + std::to_string(b->slot)).c_str());
    texts(b);
    // Each call takes one second off the invitations, so after kUnitInvitationSeconds calls bob's
    // has lapsed and JOINUNIT finds nothing to answer.
    for (int i = 0; i < kUnitInvitationSeconds; ++i) server_TickUnitInvitations();
    server_PlayerCommand(b, "JOINUNIT");
    EXPECT_EQ(std::vector<std::string>{"Nobody has requested you to join their unit yet."}, texts(b));
    // A fresh grant starts the time again, and a join without a number accepts it.
    server_PlayerCommand(a, ("GRANTUNITENTRY " + std::to_string(b->slot)).c_str());
    server_PlayerCommand(b, "JOINUNIT");
    EXPECT_EQ(a->unit, b->unit);
    texts(a);
    server_PlayerCommand(a, "GRANTUNITENTRY 40");
    EXPECT_EQ(std::vector<std::string>{"Player #40 doesn't exist."}, texts(a));
}

}  // namespace
