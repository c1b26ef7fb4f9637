// Saved games through the program's own menus on the sample missions the menus reach (the sample
// mission, the gunship patrol, the village): a quick save (F5) in the mission, its load from the
// quit prompt's slot list (the mission restarts in place and reads it), then, in a second run of
// the program, its load from the new-game screen's "Load game" screen. Each load prints the
// mission's state digest as a save keeps it, part by part, and gives the saved one whole: the
// loaded game goes on from the saved frame with the saved objects, vehicles, events and script.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "program_run.h"
#include "sample_data.h"
#include "scratch.h"

namespace {

testutil::ProgramRun saveLoadProgram(const std::string& folder, const std::string& script, const std::string& text) {
    if (!testutil::writeFile(folder + "/" + script, text)) return {};
    return testutil::runProgram(folder, "/w /script " + script);
}

// The lines that start with `prefix`, from it on.
std::vector<std::string> saveLoadLines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1))
        if (at == 0 || text[at - 1] == '\n') out.push_back(text.substr(at, text.find('\n', at) - at));
    return out;
}

struct SaveLoadMission {
    const char* name;
    const char* campaign;  // the chooser clicks that lead to its campaign
    int saveFrame;         // the frames played before F5
    int promptFrame;       // then before Escape: the opening cinematic holds Escape back while it runs
};

// In the mission a quick save (F5), the quit prompt (Escape) and its slot 1 (the key 1): the
// mission restarts and reads the save. Then, in a second run of the program, the new-game screen's
// "Load game", slot 1. Both loads give the saved digest whole, every part of it.
void saveLoadBothWays(const SaveLoadMission& m) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    ASSERT_TRUE(testutil::usePlainSettings(dir.path()));
    // The new-game screen, the campaign (the pilot keeps it for the next run) and its first row.
    const std::string toScreen = "screen Startup\nframes 5\nclick 310 160\nscreen SinglePlayer\nframes 5\n";
    const std::string toMission = toScreen + m.campaign + "click 80 125\nframes 5\n";
    const testutil::ProgramRun play = saveLoadProgram(
        dir.path(), "play.txt",
        toMission + "answer\nclick 420 455\nstate Game Loop\nframes " + std::to_string(m.saveFrame) +
            "\nkey 116\nframes " + std::to_string(m.promptFrame) + "\nkey 27\nframes 20\nkey 49\nframes 30\nquit\n");
    ASSERT_EQ(0, play.status) << m.name << "\n" << play.output;
    const std::vector<std::string> saved = saveLoadLines(play.output, "game saved ");
    ASSERT_EQ(1u, saved.size()) << m.name << "\n" << play.output;
    const std::vector<std::string> atOnce = saveLoadLines(play.output, "game loaded ");
    ASSERT_EQ(1u, atOnce.size()) << m.name << "\n" << play.output;
    EXPECT_EQ(saved[0].substr(std::string("game saved").size()), atOnce[0].substr(std::string("game loaded").size()))
        << m.name;
    EXPECT_EQ(std::string::npos, play.output.find("refused")) << m.name << "\n" << play.output;

    // The next run: the same mission on the new-game screen, "Load game", slot 1, load.
    const testutil::ProgramRun load =
        saveLoadProgram(dir.path(), "load.txt",
                        toScreen + "click 80 125\nframes 5\n" +
                            "click 80 465\nscreen LoadGame_SP\nframes 5\nclick 80 125\n"
                            "frames 5\nanswer\nclick 530 515\nstate Game Loop\nframes 5\nquit\n");
    ASSERT_EQ(0, load.status) << m.name << "\n" << load.output;
    const std::vector<std::string> fromMenus = saveLoadLines(load.output, "game loaded ");
    ASSERT_EQ(1u, fromMenus.size()) << m.name << "\n" << load.output;
    EXPECT_EQ(saved[0].substr(std::string("game saved").size()), fromMenus[0].substr(std::string("game loaded").size()))
        << m.name;
}

// The sample mission: its opening cinematic runs some 540 frames; saved during it, loaded after.
TEST(SaveLoadMenus, TheSampleMissionLoadsWholeFromThePromptAndTheNewGameScreen) {
    saveLoadBothWays({"sample", "", 380, 200});
}

TEST(SaveLoadMenus, TheGunshipPatrolLoadsWholeFromThePromptAndTheNewGameScreen) {
    saveLoadBothWays({"gunship", "click 100 85\nframes 5\n", 200, 30});
}

// The village (the third campaign), saved once its opening is over and people walk and shoot.
TEST(SaveLoadMenus, TheVillageLoadsWholeFromThePromptAndTheNewGameScreen) {
    saveLoadBothWays({"village", "click 80 75\nframes 5\nclick 80 75\nframes 5\n", 320, 30});
}

}  // namespace
