// A dedicated server process runs the sample mission over UDP on 127.0.0.1 with three processes of
// the program's own client in the game and scripted peers that enter the game as a client does and
// then cheat, and one more client that shoots its own team mates: each cheater is punted with its
// own reason, the operator's log ("_PUNT.TXT") names it, the one the server removes is told so and
// leaves, and the honest clients stay in the game to the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mp_game.h"
#include "rec_writer.h"

namespace {

// Walks ahead and fires every 6 ticks from tick 30, for a minute of the mission: with its person
// turned to the nearest living team mate every frame (and away from one it has come too close to),
// a team killer. Its removal ends its game, however early or late that comes.
fixtures::Recording teamKillRecording() {
    fixtures::Recording r;
    r.missionFile = "mp_village.bms";
    for (int32_t t = 1; t <= 60 * 248; ++t) {
        r.commands.push_back({152, t, 0, 12 * t});                  // forward, held
        if (t >= 30 && t % 6 == 0) r.commands.push_back({149, t});  // fire
    }
    return r;
}

// The server's player tables, one a second: the lines from each "frame <n> digest" to the next.
std::vector<std::string> cheatTables(const std::string& out) {
    std::vector<std::string> tables;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("frame ", 0) == 0) tables.emplace_back();
        if (!tables.empty() && line.rfind("  slot ", 0) == 0) tables.back() += line + "\n";
    }
    return tables;
}

TEST(MpNodeCheats, OnlyTheCheatersArePuntedAndTheRemovedOneLeaves) {
    testutil::MpGame game;
    ASSERT_TRUE(game.ready());
    ASSERT_TRUE(game.writeRecording("teamkill.rcf", teamKillRecording()));
    struct Cheat {
        const char* name;
        const char* script;
        int code;             // the punt reason the server records
        const char* logWord;  // the cheater's word in "_PUNT.TXT" besides its join and removal
        bool removed;         // punted and removed (else punted and killed, staying in the session)
    };
    // The map cheat reports a terrain other than the server's; the teleport one walks honestly
    // until its history is full, then jumps 2.5 units in one frame; the inflater does the same
    // with 40 units claimed over 60 frames of its own counting while one passed; the stale one
    // answers the model checksums with zeros; the flier climbs 32 units while its history is
    // fresh and stays up there; the speeder walks to and fro by its state reports alone, each as
    // far as the server lets one go, until the server has judged its speed (after 30 of the
    // server's seconds, counted in its frames, which a loaded machine runs late) and killed it: the
    // dash ends at its person's death, its count of frames being only an upper bound.
    const Cheat cheats[] = {
        {"mapper", "badmap 20\nstay 4\n", 9, "HMCRC", true},
        {"jumper", "enter 20\nwalk 70\nteleport 1\nstay 3\n", 19, nullptr, false},
        {"inflater", "enter 20\nwalk 70\ninflate 1\nstay 3\n", 19, nullptr, false},
        {"stale", "enter 20\nwalk 10\nmodels 0\nstay 4\n", 32, nullptr, true},
        {"flier", "enter 20\nfly 4\nhover 400\nstay 2\n", 22, "FALL", false},
        {"speeder", "enter 20\nwalk 1\ndash 6000\nstay 1\n", 19, "FAST", false},
    };
    // The server runs until all ten have been in the game and left (its end would end their
    // sessions), however long a loaded machine makes that; its time is only an upper bound. No team
    // kill is allowed.
    ASSERT_TRUE(game.startServer("mp_village.bms", "--type 1 --max 11 --seconds 240 --until-left 10 --kill-limit 0"));
    const testutil::ToolRun& server = game.server;
    // The honest clients stay in the game until the team killer has left it (then three seconds of
    // their frames more), however long a loaded machine makes that; their time is only an upper
    // bound.
    game.startClients(3, [](int i) {
        return "--name c" + std::to_string(i) + " --seconds 200 --until-gone killer --seed " + std::to_string(i + 1);
    });
    // The team killer walks to its nearest team mate (an honest client standing still, or a peer)
    // and shoots it: the first team kill passes the limit, and its removal ends its game (its time
    // is only an upper bound).
    const testutil::ToolRun& killer =
        game.startClient("--name killer --seconds 180 --seed 4 --aim-team --play teamkill.rcf");
    std::vector<const testutil::ToolRun*> peers;
    for (const Cheat& c : cheats) {
        const std::string script = game.file(std::string(c.name) + ".txt");
        std::ofstream(script) << c.script;
        peers.push_back(&game.startPeer("--name " + std::string(c.name) + " --script " + script));
    }
    game.waitAll();

    const std::string punts = testutil::readText(game.file("_PUNT.TXT"));
    const std::vector<std::string> tables = cheatTables(server.output);
    for (size_t i = 0; i < std::size(cheats); ++i) {
        const Cheat& c = cheats[i];
        const std::string& out = peers[i]->output;
        const std::string quoted = std::string("\"") + c.name + "\" : ";
        SCOPED_TRACE(c.name);
        EXPECT_NE(std::string::npos, out.find("entered\n")) << out;
        EXPECT_NE(std::string::npos, server.output.find("punt " + std::to_string(c.code) + " name " + c.name + " for "))
            << server.output;
        if (c.logWord) {
            EXPECT_NE(std::string::npos, punts.find(quoted + c.logWord)) << punts;
        }
        // Removed: told so (the notice reached it) and gone from the table while the honest
        // clients still play; else it stays until it leaves by itself.
        EXPECT_EQ(c.removed ? 1 : -1, peers[i]->value("removed=")) << out;
        EXPECT_NE(std::string::npos, punts.find(quoted + "REM")) << punts;
        bool goneWhileOthersPlay = false;
        for (const std::string& t : tables)
            goneWhileOthersPlay |= t.find("state 8 name c0 ") != std::string::npos &&
                                   t.find("state 8 name c1 ") != std::string::npos &&
                                   t.find("state 8 name c2 ") != std::string::npos &&
                                   t.find(std::string("name ") + c.name + " ") == std::string::npos &&
                                   t.find("name jumper ") != std::string::npos;
        if (c.removed) {
            EXPECT_TRUE(goneWhileOthersPlay) << server.output;
        }
    }
    // The team killer: punted for its team kills ("#FK>x"), told it is removed, and gone from the
    // table while the honest clients still play.
    EXPECT_NE(std::string::npos, server.output.find("punt 6 name killer for ")) << server.output;
    EXPECT_NE(std::string::npos, punts.find("\"killer\" : #FK>x")) << punts;
    EXPECT_NE(std::string::npos, punts.find("\"killer\" : REM")) << punts;
    EXPECT_GE(killer.value("removed="), 1) << killer.output;
    EXPECT_LT(killer.value("frames="), 180 * 62) << killer.output;
    bool killerGone = false;
    for (const std::string& t : tables)
        killerGone |= t.find("state 8 name c0 ") != std::string::npos &&
                      t.find("state 8 name c1 ") != std::string::npos &&
                      t.find("state 8 name c2 ") != std::string::npos && t.find("name killer ") == std::string::npos;
    EXPECT_TRUE(killerGone) << server.output;
    // The honest clients played to their end in the game, unpunted, never removed nor cut off.
    for (int i = 0; i < 3; ++i) {
        const std::string name = "c" + std::to_string(i);
        const testutil::ToolRun& c = *game.clients[size_t(i)];
        SCOPED_TRACE(name);
        EXPECT_EQ(1, c.value("done admission=")) << c.output;
        EXPECT_EQ(0, c.value("lost=")) << c.output;
        EXPECT_EQ(0, c.value("removed=")) << c.output;
        EXPECT_GE(c.value("frames="), 62 * 10) << c.output;
        EXPECT_NE(std::string::npos, c.output.find("gone killer frame ")) << c.output;
        EXPECT_EQ(std::string::npos, server.output.find(" name " + name + " for ")) << server.output;
    }
    // The model checksums an honest client answers with, taken by its mission start, are the ones
    // the server compares them with (its punts above left the honest clients alone, and caught the
    // stale peer's).
    const std::vector<std::string> models = testutil::MpGame::lines(server.output, "models ");
    ASSERT_EQ(1u, models.size()) << server.output;
    EXPECT_GT(server.value("\nmodels "), 0) << models[0];
    for (size_t i = 0; i < 4; ++i)  // the clients and the team killer
        EXPECT_EQ(models, testutil::MpGame::lines(game.clients[i]->output, "models ")) << game.clients[i]->output;
}

}  // namespace
