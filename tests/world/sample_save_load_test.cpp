// The sample mission saved at a frame and loaded into a restarted mission: the load stands at the
// saved frame with the mission digest of the save and every part of it (objects, navigation paths,
// AI vehicles, events, script), and plays on to the digest the unbroken run reaches. The save is
// taken before the first rounds fly (rounds in flight are not part of a saved game).
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "sample_data.h"
#include "scratch.h"

namespace {

// The word after `key` in the first line of `text` that starts with `prefix`.
std::string sampleSaveWord(const std::string& text, const std::string& prefix, const std::string& key) {
    const size_t line = text.find(prefix);
    if (line == std::string::npos) return "";
    const size_t at = text.find(key, line);
    const size_t end = text.find_first_of(" \n", at + key.size());
    return at == std::string::npos ? "" : text.substr(at + key.size(), end - at - key.size());
}

TEST(SampleSaveLoad, TheLoadedGameStandsWhereItWasSavedAndPlaysOnAlike) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string run = "cd " + dir.path() + " && " + tools + "mission_run " + dir.path() + " sample.bms --seed 3 ";
    ASSERT_EQ(0, std::system((run + "--frames 600 --save 100 --dump > save.txt").c_str()));
    const std::string savedEnd = testutil::readText(dir.file("dump_end.txt"));
    ASSERT_EQ(0, std::system((run + "--frames 600 --load run_save.bmx --dump > load.txt").c_str()));
    const std::string save = testutil::readText(dir.file("save.txt")), load = testutil::readText(dir.file("load.txt"));
    ASSERT_NE(std::string::npos, save.find("save frame 100 code 0 ")) << save;
    ASSERT_NE(std::string::npos, load.find("load run_save.bmx frame 100 loads 1 ")) << load;
    EXPECT_EQ(sampleSaveWord(save, "save frame", "digest "), sampleSaveWord(load, "load run_save", "digest "));
    const std::string saved = testutil::readText(dir.file("dump_save.txt"));
    EXPECT_GT(saved.size(), 1000u);
    EXPECT_EQ(saved, testutil::readText(dir.file("dump_load.txt")));
    // The generators are seeded afresh at the save as the load's start seeds them.
    EXPECT_EQ(sampleSaveWord(save, "end frame 600", "digest "), sampleSaveWord(load, "end frame 600", "digest "));
    EXPECT_NE(std::string::npos, load.find("end frame 600 exit 0 winner -1 "))
        << "the load runs on as the unbroken run";
    EXPECT_EQ(savedEnd, testutil::readText(dir.file("dump_end.txt")));
}

// The route stepped past the open ground before the save: once the crossing's event completes the
// last entry, the route stays on the crossing, in the loaded game as in the unbroken one, as the
// entries done before the save are kept (without them it would go back to the open ground).
TEST(SampleSaveLoad, ARouteSteppedBeforeTheSaveStaysSteppedAfterTheLoad) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string run = "cd " + dir.path() + " && " + tools + "mission_run " + dir.path() +
                            " sample.bms --seed 3 --frames 260 --skipcine 260 --place 110,53,90@200 --report 250 ";
    ASSERT_EQ(0, std::system((run + "--place 86,53,90@110 --save 160 > save.txt").c_str()));
    ASSERT_EQ(0, std::system((run + "--load run_save.bmx > load.txt").c_str()));
    const std::string save = testutil::readText(dir.file("save.txt")), load = testutil::readText(dir.file("load.txt"));
    ASSERT_NE(std::string::npos, load.find("load run_save.bmx frame 160 loads 1 ")) << load;
    EXPECT_EQ(sampleSaveWord(save, "save frame", "state "), sampleSaveWord(load, "load run_save", "state "));
    for (const std::string* text : {&save, &load})
        EXPECT_EQ("Crossing", sampleSaveWord(*text, "drew 250: hud waypoint", "waypoint ")) << *text;
}

// Saved at frames with no round in flight and no door moving, the loaded game plays on to the digest
// of the unbroken run: the walking people go on from their saved step, the sequence that a running
// cross-fade leaves carrying them as before.
TEST(SampleSaveLoad, EverySaveFrameWithoutARoundInFlightPlaysOnAlike) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string run = "cd " + dir.path() + " && " + tools + "mission_run " + dir.path() + " sample.bms --seed 3 ";
    for (const int frame : {10, 30, 50, 70, 90, 110, 130, 150}) {
        const std::string at = std::to_string(frame);
        ASSERT_EQ(0, std::system((run + "--frames 220 --save " + at + " --dump > save.txt").c_str()));
        const std::string saved = testutil::readText(dir.file("dump_save.txt"));
        ASSERT_NE(std::string::npos, saved.find(" round 00000000 ")) << "a round flies at frame " << frame;
        ASSERT_EQ(0, std::system((run + "--frames 220 --load run_save.bmx > load.txt").c_str()));
        const std::string save = testutil::readText(dir.file("save.txt")),
                          load = testutil::readText(dir.file("load.txt"));
        ASSERT_NE(std::string::npos, load.find("load run_save.bmx frame " + at + " loads 1 ")) << load;
        EXPECT_EQ(sampleSaveWord(save, "end frame 220", "digest "), sampleSaveWord(load, "end frame 220", "digest "))
            << "saved at frame " << frame;
    }
}

// Every sample mission saved at an early frame, once fighting has started (rounds in flight) and late
// (people dead, the transport runs' crews and helicopters made during play) and loaded as the quit
// prompt loads it (the mission restarts and reads the file): the loaded game is the saved one,
// every part of its state digest equal (the objects with the rounds a save keeps, the AI vehicles,
// the events, the script, the frame).
struct SampleSaveMission {
    const char* file;
    const char* args;  // "--pack" for a mission that lies only in the packs, the keys played
};

// The lines of a dump that differ from the other's, for the message of a failed comparison.
std::string sampleSaveDumpDiff(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string l, r, out;
    while (std::getline(x, l) && std::getline(y, r) && out.size() < 4000)
        if (l != r) out += "saved  " + l.substr(0, 240) + "\nloaded " + r.substr(0, 240) + "\n";
    return out;
}

TEST(SampleSaveLoad, EveryMissionLoadsWholeEarlyInFightAndLate) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const SampleSaveMission missions[] = {
        {"sample.bms", ""},
        {"sample_night.bms", "--pack"},
        {"sample_air.bms", "--pack"},
        {"gunship.bms", "--pack"},
        {"sample_squad.bms", ""},
        {"village.bms", "--pack"},
        {"village_n.bms", "--pack"},
        // The gunship's pilot picks the rockets (not the cannon a restart holds) and fires them: the
        // gunship's weapon slot in hand, its state and its stations' counts come back from the save.
        {"gunship.bms", "--pack --keys C202@5,C149@100-160"}};
    bool roundsFlew = false, someoneDead = false;
    for (const SampleSaveMission& m : missions) {
        for (const int frame : {150, 900, 2500}) {
            const std::string at = std::to_string(frame), to = std::to_string(frame + 2);
            const std::string run = "cd " + dir.path() + " && " + tools + "mission_run " + dir.path() + " " + m.file +
                                    " --seed 3 --frames " + to + " " + m.args + " --dump ";
            ASSERT_EQ(0, std::system((run + "--save " + at + " > save.txt").c_str())) << m.file;
            ASSERT_EQ(0, std::system((run + "--load run_save.bmx > load.txt 2> load_err.txt").c_str())) << m.file;
            const std::string save = testutil::readText(dir.file("save.txt")),
                              load = testutil::readText(dir.file("load.txt"));
            const std::string where = std::string(m.file) + " saved at frame " + at;
            ASSERT_NE(std::string::npos, save.find("save frame " + at + " code 0 ")) << where << "\n" << save;
            ASSERT_NE(std::string::npos, load.find("load run_save.bmx frame " + at + " loads 1 "))
                << where << "\n"
                << load << testutil::readText(dir.file("load_err.txt"));
            const std::string saved = testutil::readText(dir.file("dump_save.txt"));
            EXPECT_EQ(sampleSaveWord(save, "save frame", "state "), sampleSaveWord(load, "load run_save", "state "))
                << where << "\n"
                << sampleSaveDumpDiff(saved, testutil::readText(dir.file("dump_load.txt")));
            roundsFlew |= saved.find("kept round by ") != std::string::npos;  // a rocket or flare: saved too
            someoneDead |= saved.find(" hp 0 ") != std::string::npos;
        }
    }
    EXPECT_TRUE(roundsFlew) << "a save with rounds in flight";
    EXPECT_TRUE(someoneDead) << "a save with a dead person";
}

}  // namespace
