// The squad mission of the sample data: the player leads its team of four wingmen. Without orders
// the team follows its leader; with a recording the player walks to the hut's entrance (the room
// is offered), opens the squad menu and orders the takedown: the grenadier throws a flashbang at
// the grenade node, the wingmen take the three clearing positions while the one left over guards,
// the room is marked cleared and the team follows again; then 2 m spacing and hold fire. Two runs
// with one seed agree, and the run's end matches the digest stored in tests/golden.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "sample_data.h"
#include "scratch.h"

namespace {

std::string squadToolRun(const testutil::ScratchDir& dir, const std::string& args, const std::string& out) {
    const std::string tools = testutil::buildDir() + "/tools/";
    EXPECT_EQ(0, std::system((tools + args + " > " + dir.file(out) + " 2>&1").c_str())) << args;
    return testutil::readText(dir.file(out));
}

// The recording: turn about from the start facing east and on, south-west round the hut's corner,
// turn west along its front onto the entrance, open the squad menu and take the room (301); later
// the spacing page's 2 m (306, 301) and hold fire (302).
std::string squadTakedownRecording() {
    std::string a = "@2 167 43328";
    for (int t = 10; t <= 92; ++t) a += " @" + std::to_string(t) + " 152 0 " + std::to_string(12 * (t - 9));
    a += " @100 167 -10560";
    for (int t = 110; t <= 158; ++t) a += " @" + std::to_string(t) + " 152 0 " + std::to_string(12 * (t - 109));
    return a + " @200 300 @205 301 @1400 300 @1402 306 @1404 301 @1410 300 @1412 302";
}

// The line of `text` that starts at `at`.
std::string squadLineAt(const std::string& text, size_t at) {
    const size_t end = text.find('\n', at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(SquadSample, TheWingmenFollowThePlayersTeamLeader) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    std::string runs[2];
    for (int i = 0; i < 2; ++i)
        runs[i] = squadToolRun(dir, "world_run " + dir.path() + " sample_squad.bms 200 --seed 4 --teams",
                               "squad" + std::to_string(i) + ".txt");
    EXPECT_EQ(runs[0], runs[1]);
    const std::string& a = runs[0];
    // The team is the player and its four wingmen; the sample's other soldiers of its side are not.
    EXPECT_NE(std::string::npos, a.find("team 1 task _AITeamTaskFollowLeader state -1 members 5")) << a;
    // Each wingman's brain follows in team 1 by the end.
    const size_t last = a.rfind("tick 200");
    ASSERT_NE(std::string::npos, last);
    int following = 0;
    for (size_t at = a.find("task _AITaskFollow team 1", last); at != std::string::npos;
         at = a.find("task _AITaskFollow team 1", at + 1))
        ++following;
    EXPECT_EQ(4, following);
}

TEST(SquadSample, TheOrderedTakedownClearsTheHut) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    squadToolRun(dir, "rec_make " + dir.file("takedown.rcf") + " sample_squad.bms " + squadTakedownRecording(),
                 "rec.txt");
    std::string runs[2];
    for (int i = 0; i < 2; ++i)
        runs[i] = squadToolRun(
            dir,
            "world_run " + dir.path() + " sample_squad.bms 1800 --seed 4 --teams --play " + dir.file("takedown.rcf"),
            "takedown" + std::to_string(i) + ".txt");
    ASSERT_EQ(runs[0], runs[1]);
    const std::string& a = runs[0];

    // On the entrance the room is offered once (radio 22); the order starts the attack (23).
    EXPECT_NE(std::string::npos, a.find("  room offer 1 radio calls 1 last 22 ")) << a;
    // The grenadier (the member after the player) throws a flashbang at the grenade node (a unit over
    // the plain, whose ground is at 20), then holds (24).
    EXPECT_NE(std::string::npos, a.find("throw tick ")) << a;
    EXPECT_NE(std::string::npos, a.find(" by 253 flashbang at 50,50,21\n")) << a;
    // The team's radio calls in order, each by a voiced speaker: room offered, attack begins (by a
    // random wingman), the grenadier holds (voice 6), entering (the player), then the 2 m spacing
    // and hold fire, ordered while the wingmen hold their positions in the room, and the attack is
    // over.
    std::string radio;
    for (size_t at = a.find("\n  radio "); at != std::string::npos; at = a.find("\n  radio ", at + 1))
        if (a.compare(at, 15, "\n  radio queue ") != 0) radio += squadLineAt(a, at + 9) + " ";
    EXPECT_EQ("22/10000/0 23/250/2 24/253/6 25/10000/0 11/250/2 15/10000/0 26/252/4 ", radio);

    // Holding the room: every wingman guards, the three clearing positions (nodes 15, 16 and 28)
    // each taken, the fourth wingman guarding the one it was first sent to.
    const size_t hold = a.find("  team 1 task _AITeamTaskAutoAttackRoom state 5 ");
    ASSERT_NE(std::string::npos, hold) << a;
    const std::string holding = squadLineAt(a, hold);
    std::set<std::string> taken;
    for (const char* wingman : {" 250:", " 251:", " 252:", " 253:"}) {
        const size_t at = holding.find(wingman);
        ASSERT_NE(std::string::npos, at) << holding;
        const std::string entry = holding.substr(at + 5, holding.find(' ', at + 1) - at - 5);
        EXPECT_EQ(0u, entry.find("_AITaskGuard@")) << entry;
        EXPECT_NE(std::string::npos, entry.find(":done")) << entry;
        taken.insert(entry.substr(13, entry.find(':') - 13));
    }
    EXPECT_EQ((std::set<std::string>{"15", "16", "28"}), taken) << holding;
    // The room is marked cleared on the player's order (0x08) and stays so; the team follows again.
    EXPECT_EQ(std::string::npos, a.substr(0, a.find("tick 248 ")).find("rooms 1:0xF")) << a;
    const size_t end = a.rfind("tick 1800 ");
    ASSERT_NE(std::string::npos, end);
    const std::string last = a.substr(end);
    EXPECT_NE(std::string::npos, last.find("  rooms 1:0xF\n")) << last;
    EXPECT_NE(std::string::npos, last.find("team 1 task _AITeamTaskFollowLeader state -1 members 5 guard 0/0 fire 0/0 "
                                           "spacing 0x34000 "))
        << last;

    // The run's end against the stored digest.
    const std::string endLine = squadLineAt(a, end);
    const std::string digest = endLine.substr(endLine.find(" digest "), 18);
    const std::string stored = testutil::readText(testutil::sourceDir() + "/tests/golden/squad_takedown.digest");
    EXPECT_EQ(stored, digest + "\n") << "the squad takedown ends on" << digest
                                     << "; update tests/golden/squad_takedown.digest in a change of its own that "
                                        "says why";
}

}  // namespace
