// A dedicated server process runs the sample mission over UDP on 127.0.0.1 with three processes of
// the program's own client in the game and scripted peers that enter the game as a client does and
// then cheat: each cheater is punted with its own reason, the operator's log ("_PUNT.TXT") names
// it, the one the server removes leaves, and the honest clients stay in the game to the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "free_port.h"
#include "sample_data.h"
#include "scratch.h"
#include "tool_run.h"

namespace {

struct CheatNode : testutil::ToolRun {
    void start(const std::string& args) { ToolRun::start("mp_node", args); }
};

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
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const uint16_t port = testutil::freeUdpPort();
    ASSERT_NE(0, port);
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
    // far as the server lets one go, until the server judges speeds (30 seconds into the game)
    // and kills it.
    const Cheat cheats[] = {
        {"mapper", "badmap 20\nstay 4\n", 9, "HMCRC", true},
        {"jumper", "enter 20\nwalk 70\nteleport 1\nstay 3\n", 19, nullptr, false},
        {"inflater", "enter 20\nwalk 70\ninflate 1\nstay 3\n", 19, nullptr, false},
        {"stale", "enter 20\nwalk 10\nmodels 0\nstay 4\n", 32, nullptr, true},
        {"flier", "enter 20\nfly 4\nhover 400\nstay 2\n", 22, "FALL", false},
        {"speeder", "enter 20\nwalk 1\ndash 2400\nstay 1\n", 19, "FAST", false},
    };
    CheatNode server, clients[3], peers[std::size(cheats)];
    const std::string at = " 127.0.0.1:" + std::to_string(port);
    // The server outlasts the clients' start and play by far: its end would end their sessions.
    server.start("server " + dir.path() + " mp_village.bms --type 1 --port " + std::to_string(port) +
                 " --max 10 --seconds 42");
    ASSERT_TRUE(server.waitFirstLine(20000));
    // One after the other: the session takes at most two half-open joins from one address.
    for (int i = 0; i < 3; ++i) {
        clients[i].start("client " + dir.path() + at + " --name c" + std::to_string(i) + " --seconds 12 --seed " +
                         std::to_string(i + 1));
        clients[i].waitFirstLine(5000);
    }
    for (size_t i = 0; i < std::size(cheats); ++i) {
        const std::string script = dir.file(std::string(cheats[i].name) + ".txt");
        std::ofstream(script) << cheats[i].script;
        peers[i].start("peer" + at + " --name " + cheats[i].name + " --script " + script);
        peers[i].waitFirstLine(5000);
    }
    for (CheatNode& c : clients) c.wait();
    for (CheatNode& p : peers) p.wait();
    server.wait();

    const std::string punts = testutil::readText(dir.file("_PUNT.TXT"));
    const std::vector<std::string> tables = cheatTables(server.output);
    for (size_t i = 0; i < std::size(cheats); ++i) {
        const Cheat& c = cheats[i];
        const std::string& out = peers[i].output;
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
        EXPECT_EQ(c.removed ? 1 : -1, peers[i].value("removed=")) << out;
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
    // The honest clients played to their end in the game, unpunted and never cut off.
    for (int i = 0; i < 3; ++i) {
        const std::string name = "c" + std::to_string(i);
        SCOPED_TRACE(name);
        EXPECT_EQ(1, clients[i].value("done admission=")) << clients[i].output;
        EXPECT_EQ(0, clients[i].value("lost=")) << clients[i].output;
        EXPECT_GE(clients[i].value("frames="), 62 * 10) << clients[i].output;
        EXPECT_EQ(std::string::npos, server.output.find(" name " + name + " for ")) << server.output;
    }
}

}  // namespace
