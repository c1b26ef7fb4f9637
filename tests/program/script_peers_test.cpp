// Two copies of the program itself, each driven by its own script, host and join a network game
// through their menus: the scripts wait for the network on the clock ("await"), the host until the
// second player is in, the joining copy until its search lists the game and then until it plays in
// it. Both play in a 640x480 window; once each draws the other's person at least 40 pixels tall,
// each reports that frame and keeps its picture: the host's shows the joined player's arrival and
// his person, the joined copy's the host's person, each in the other side's model. An await whose
// condition never comes ends the program with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "free_port.h"
#include "program_run.h"
#include "sample_data.h"
#include "scratch.h"

namespace {

// The sample folder copied to `folder`, played in a 640x480 window, its game port set to `port`.
bool scriptPeersFolder(const std::string& folder, uint16_t port) {
    return testutil::copySampleData(folder) && testutil::usePlainSettings(folder) &&
           testutil::setSetting(folder, "mp_gameport", std::to_string(port));
}

// The tallest person in `model` (lower case) that a copy's "report" steps printed ("drew: person
// CLASS MODEL VALUE HEIGHT"), in pixels; -1 when none was drawn in it.
int scriptPeersTallest(const std::string& output, const std::string& model) {
    int tallest = -1;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string drew, kind, name, drawn;
        int value = 0, height = 0;
        if (!(words >> drew >> kind >> name >> drawn >> value >> height) || drew != "drew:" || kind != "person")
            continue;
        std::transform(drawn.begin(), drawn.end(), drawn.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (drawn == model) tallest = std::max(tallest, height);
    }
    return tallest;
}

TEST(ScriptPeers, TwoCopiesHostAndJoinThroughTheirMenus) {
    testutil::ScratchDir dir;
    const uint16_t port = testutil::freeUdpPort();
    ASSERT_NE(0, port);
    const std::string hostFolder = dir.path() + "/h", joinFolder = dir.path() + "/j";
    ASSERT_TRUE(scriptPeersFolder(hostFolder, port));
    ASSERT_TRUE(scriptPeersFolder(joinFolder, port));
    // Main menu -> multiplayer -> local network -> host -> team deathmatch -> the first team mission
    // -> start; once the joined player is in, the frame's report (the HUD shows his arrival, a line
    // that a loaded machine's wait for the next step could outlast); once his person is drawn at
    // least 40 pixels tall, the frame's report and picture, and some seconds more so that the other
    // copy sees this one while it reports.
    ASSERT_TRUE(
        testutil::writeFile(hostFolder + "/host.txt",
                            "screen Startup\nframes 5\nclick 310 205\nframes 5\nclick 530 90\nframes 5\n"
                            "click 530 210\nframes 5\nclick 100 45\nframes 5\nclick 50 90\nframes 5\n"
                            "click 50 430\nawait players 2 60\nreport\nawait tall 40 30\nreport\nshot host.png\n"
                            "await time 4\nquit\n"));
    // Main menu -> the pilot screen: the second pilot, accepted -> multiplayer -> local network ->
    // search; once the game is listed, choose it and join; once both players are in and the host's
    // person is drawn as tall, the same, and it stays while the host reports.
    ASSERT_TRUE(testutil::writeFile(joinFolder + "/join.txt",
                                    "screen Startup\nframes 5\nclick 310 275\nframes 5\nclick 145 185\nframes 5\n"
                                    "key 13\nframes 5\nclick 345 470\nframes 5\nclick 310 205\nframes 5\n"
                                    "click 530 90\nframes 5\nclick 530 130\nawait listed 30\nframes 5\n"
                                    "click 60 80\nframes 5\nclick 530 170\nawait joined 60\nawait players 2 60\n"
                                    "await tall 40 30\nreport\nshot join.png\nawait time 4\nquit\n"));
    testutil::ProgramRun host, join;
    std::thread hostThread([&] { host = testutil::runProgram(hostFolder, "/script host.txt"); });
    std::thread joinThread([&] { join = testutil::runProgram(joinFolder, "/script join.txt"); });
    hostThread.join();
    joinThread.join();
    ASSERT_EQ(0, host.status) << host.output << join.output;
    ASSERT_EQ(0, join.status) << host.output << join.output;
    for (const testutil::ProgramRun* run : {&host, &join})
        EXPECT_NE(std::string::npos, run->output.find("state \"Game Loop\"")) << run->output;
    // The host's game holds the joined player, under his pilot's name. The two sides' spawn points
    // face each other along the village street: each copy draws the other player, who stands in its
    // view at his spawn point some 14 units off, in the other side's model (its own is seen through
    // its eyes), big enough to make out.
    EXPECT_NE(std::string::npos, host.output.find("drew: hud chat Medic has joined the Red Team.")) << host.output;
    for (const testutil::ProgramRun* run : {&host, &join})
        EXPECT_GE(scriptPeersTallest(run->output, "sold02.3di"), 40) << run->output;
    EXPECT_TRUE(testutil::fileExists(hostFolder + "/host.png"));
    EXPECT_TRUE(testutil::fileExists(joinFolder + "/join.png"));
}

// The frames a copy's "report" steps printed, in order, each as its "drew: " lines without the word.
std::vector<std::vector<std::string>> scriptPeersReports(const std::string& output) {
    std::vector<std::vector<std::string>> frames;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("report line ", 0) == 0) frames.emplace_back();
        else if (line.rfind("drew: ", 0) == 0 && !frames.empty()) frames.back().push_back(line.substr(6));
    }
    return frames;
}

// Whether a frame drew a line that starts with `prefix`.
bool scriptPeersDrew(const std::vector<std::string>& frame, const std::string& prefix) {
    return std::any_of(frame.begin(), frame.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// The game clock a frame's HUD showed, in ticks ("hud clock Time H:MM:SS T"); -1 when none.
int scriptPeersClock(const std::vector<std::string>& frame) {
    for (const std::string& l : frame) {
        if (l.rfind("hud clock ", 0) != 0) continue;
        const size_t blank = l.rfind(' ');
        return std::atoi(l.c_str() + blank + 1);
    }
    return -1;
}

// The first line a frame drew that starts with `prefix`, without the prefix; empty when none.
std::string scriptPeersLine(const std::vector<std::string>& frame, const std::string& prefix) {
    for (const std::string& l : frame)
        if (l.rfind(prefix, 0) == 0) return l.substr(prefix.size());
    return std::string();
}

// The rounds in the clip of the weapon in hand ("hud clip - N"); -1 when none is shown.
int scriptPeersClip(const std::vector<std::string>& frame) {
    const std::string clip = scriptPeersLine(frame, "hud clip - ");
    return clip.empty() ? -1 : std::atoi(clip.c_str());
}

// Whether a frame told the host's pilot Recruit killing the joined Medic, in any of the sample's
// wordings of a kill, with each in his own place.
bool scriptPeersToldTheKill(const std::vector<std::string>& frame) {
    static const char* const told[] = {"Recruit killed Medic.",
                                       "Recruit took down Medic.",
                                       "Medic fell to Recruit.",
                                       "Medic took a head shot from Recruit.",
                                       "Recruit cut down Medic.",
                                       "Medic was struck down by Recruit.",
                                       "Medic was shot again by Recruit.",
                                       "Recruit put down Medic.",
                                       "Recruit made sure of Medic."};
    for (const char* text : told)
        for (const char* kind : {"hud chat ", "hud system "})
            if (scriptPeersDrew(frame, std::string(kind) + text)) return true;
    return false;
}

// A network game played as people play it, every key, click and mouse move entering as the window
// system's own events: the two copies host and join through their menus and each reads its game
// clock twice, three seconds apart, and sees it run from the game's start; the joined medic holds
// his carbine; the host opens the chat box with T, types a line and sends it with Enter, and both
// show it as "NAME: TEXT"; the host opens the box again, types, and closes it with Escape, the line
// unsent. Once the joined player's spawn protection has run out, the host turns onto him with the
// mouse and holds the trigger: both copies tell the kill with killer and victim in their places,
// and both score lists count it for the host's team. The dead player respawns with Space, holds
// his carbine again with full health and fires it. Both leave with Escape and Y, and the
// single-player mission the host starts next opens with no prompt.
TEST(ScriptPeers, ANetworkGamePlayedAsPeoplePlayIt) {
    testutil::ScratchDir dir;
    const uint16_t port = testutil::freeUdpPort();
    ASSERT_NE(0, port);
    const std::string hostFolder = dir.path() + "/h", joinFolder = dir.path() + "/j";
    ASSERT_TRUE(scriptPeersFolder(hostFolder, port));
    ASSERT_TRUE(scriptPeersFolder(joinFolder, port));
    // The joined player spawns some 14 units off, left of the host's view: the mouse moved 180
    // pixels to the left brings him under the crosshair. The host looks some seconds after the
    // burst, once the server has sent its score list again.
    ASSERT_TRUE(testutil::writeFile(hostFolder + "/host.txt",
                                    "screen Startup\n"
                                    "frames 5\n"
                                    "click 310 205\n"
                                    "frames 5\n"
                                    "click 530 90\n"
                                    "frames 5\n"
                                    "click 530 210\n"
                                    "frames 5\n"
                                    "click 100 45\n"
                                    "frames 5\n"
                                    "click 50 90\n"
                                    "frames 5\n"
                                    "click 50 430\n"
                                    "await players 2 60\n"
                                    "await tall 40 30\n"
                                    "report\n"
                                    "await time 3\n"
                                    "report\n"
                                    "key 84\n"
                                    "frames 5\n"
                                    "type hello from the host\n"
                                    "frames 5\n"
                                    "key 13\n"
                                    "frames 20\n"
                                    "key 84\n"
                                    "frames 5\n"
                                    "type never sent\n"
                                    "frames 5\n"
                                    "report\n"
                                    "key 27\n"
                                    "frames 5\n"
                                    "report\n"
                                    "await time 10\n"
                                    "move -180 0 10\n"
                                    "frames 10\n"
                                    "down 1\n"
                                    "await time 3\n"
                                    "up 1\n"
                                    "await time 4\n"
                                    "report\n"
                                    "await time 10\n"
                                    "key 27\n"
                                    "frames 5\n"
                                    "key 89\n"
                                    "state MainMenu\n"
                                    "screen HostGame\n"
                                    "frames 5\n"
                                    "click 50 470\n"
                                    "screen Multiplayer\n"
                                    "frames 5\n"
                                    "click 530 520\n"
                                    "screen Startup\n"
                                    "frames 5\n"
                                    "click 310 160\n"
                                    "screen SinglePlayer\n"
                                    "frames 5\n"
                                    "click 80 125\n"
                                    "frames 5\n"
                                    "answer\n"
                                    "click 420 455\n"
                                    "state Game Loop\n"
                                    "frames 120\n"
                                    "report\n"
                                    "quit\n"));
    // The joined player stands where he spawned; once the host has fired, he looks (dead), presses
    // Space, looks again and fires a burst.
    ASSERT_TRUE(testutil::writeFile(joinFolder + "/join.txt",
                                    "screen Startup\n"
                                    "frames 5\n"
                                    "click 310 275\n"
                                    "frames 5\n"
                                    "click 145 185\n"
                                    "frames 5\n"
                                    "key 13\n"
                                    "frames 5\n"
                                    "click 345 470\n"
                                    "frames 5\n"
                                    "click 310 205\n"
                                    "frames 5\n"
                                    "click 530 90\n"
                                    "frames 5\n"
                                    "click 530 130\n"
                                    "await listed 30\n"
                                    "frames 5\n"
                                    "click 60 80\n"
                                    "frames 5\n"
                                    "click 530 170\n"
                                    "await joined 60\n"
                                    "await players 2 30\n"
                                    "await tall 40 30\n"
                                    "report\n"
                                    "await time 3\n"
                                    "report\n"
                                    "await time 6\n"
                                    "report\n"
                                    "await time 14\n"
                                    "report\n"
                                    "key 32\n"
                                    "frames 60\n"
                                    "report\n"
                                    "down 1\n"
                                    "frames 30\n"
                                    "up 1\n"
                                    "frames 5\n"
                                    "report\n"
                                    "key 27\n"
                                    "frames 5\n"
                                    "key 89\n"
                                    "state MainMenu\n"
                                    "screen Multiplayer\n"
                                    "frames 5\n"
                                    "quit\n"));
    testutil::ProgramRun host, join;
    std::thread hostThread([&] { host = testutil::runProgram(hostFolder, "/script host.txt"); });
    std::thread joinThread([&] { join = testutil::runProgram(joinFolder, "/script join.txt"); });
    hostThread.join();
    joinThread.join();
    ASSERT_EQ(0, host.status) << host.output << join.output;
    ASSERT_EQ(0, join.status) << host.output << join.output;
    const auto hostFrames = scriptPeersReports(host.output), joinFrames = scriptPeersReports(join.output);
    ASSERT_EQ(6u, hostFrames.size()) << host.output;
    ASSERT_EQ(6u, joinFrames.size()) << join.output;
    // The clock: some seconds into the game at the first look, three more at the second.
    for (const auto* frames : {&hostFrames, &joinFrames}) {
        const int first = scriptPeersClock((*frames)[0]), second = scriptPeersClock((*frames)[1]);
        EXPECT_GE(first, 0);
        EXPECT_LT(first, 62 * 60) << "a minute at most since the game started";
        EXPECT_GE(second - first, 62 * 2) << first << " then " << second;
    }
    // The joined medic holds the carbine his pilot's list names, its clip full.
    EXPECT_EQ("Carbine (auto) 0", scriptPeersLine(joinFrames[0], "hud weapon ")) << join.output;
    EXPECT_EQ(30, scriptPeersClip(joinFrames[0])) << join.output;
    // The line sent with Enter shows on both as "NAME: TEXT"; the second line stays in its box,
    // which Escape closes.
    const std::string said = "Recruit: hello from the host";
    EXPECT_TRUE(scriptPeersDrew(hostFrames[2], "hud system " + said)) << host.output;
    EXPECT_TRUE(scriptPeersDrew(joinFrames[2], "hud system " + said) ||
                scriptPeersDrew(joinFrames[2], "hud chat " + said))
        << join.output;
    EXPECT_TRUE(scriptPeersDrew(hostFrames[2], "overlay input never sent")) << host.output;
    EXPECT_FALSE(scriptPeersDrew(hostFrames[3], "overlay input")) << host.output;
    EXPECT_EQ(std::string::npos, join.output.find("never sent")) << join.output;
    // The kill: told on both with killer and victim in their places; the host's team (blue) has
    // the point in both score lists (the dead one's once he is back); the dead one sees no HUD.
    EXPECT_TRUE(scriptPeersToldTheKill(hostFrames[4])) << host.output;
    EXPECT_TRUE(scriptPeersToldTheKill(joinFrames[3])) << join.output;
    EXPECT_TRUE(scriptPeersDrew(hostFrames[4], "overlay scorelist   1 Blue Team")) << host.output;
    EXPECT_TRUE(scriptPeersDrew(joinFrames[4], "overlay scorelist   1 Blue Team")) << join.output;
    EXPECT_FALSE(scriptPeersDrew(joinFrames[3], "hud health")) << join.output;
    // Space brought him back through his own eyes, whole and with his carbine, and he fires it.
    EXPECT_EQ("100 100", scriptPeersLine(joinFrames[4], "hud health ")) << join.output;
    EXPECT_FALSE(scriptPeersDrew(joinFrames[4], "effect camera")) << join.output;
    EXPECT_EQ("Carbine (auto) 0", scriptPeersLine(joinFrames[4], "hud weapon ")) << join.output;
    EXPECT_EQ(30, scriptPeersClip(joinFrames[4])) << join.output;
    EXPECT_LT(scriptPeersClip(joinFrames[5]), 30) << join.output;
    EXPECT_GE(scriptPeersClip(joinFrames[5]), 0) << join.output;
    // The single-player mission after the network game: its opening with no quit prompt.
    EXPECT_TRUE(scriptPeersDrew(hostFrames[5], "person Player plyr01")) << host.output;
    EXPECT_FALSE(scriptPeersDrew(hostFrames[5], "overlay quit")) << host.output;
}

TEST(ScriptPeers, AnAwaitThatNeverComesEndsTheProgramWithItsReason) {
    testutil::ScratchDir dir;
    // The search looks on a port of its own that nobody hosts on: another program hosting on the
    // default game port (a player's copy, another test) would be listed.
    const uint16_t port = testutil::freeUdpPort();
    ASSERT_NE(0, port);
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    ASSERT_TRUE(testutil::setSetting(dir.path(), "mp_gameport", std::to_string(port)));
    // No game is hosted: the search finds none.
    ASSERT_TRUE(testutil::writeFile(dir.file("lonely.txt"),
                                    "screen Startup\nframes 5\nclick 310 205\nframes 5\nclick 530 90\nframes 5\n"
                                    "click 530 130\nawait listed 2\nquit\n"));
    const testutil::ProgramRun run = testutil::runProgram(dir.path(), "/script lonely.txt");
    EXPECT_EQ(3, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("script lonely.txt line 8: await listed not reached in 2 seconds"))
        << run.output;
}

}  // namespace
