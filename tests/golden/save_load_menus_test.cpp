// Saved games through the program's own menus, on two sample missions (the sample mission and the
// gunship patrol): a quick save (F5) in the mission, in the gunship patrol its load from the quit
// prompt's slot list (the mission restarts in place and reads it), then, in a second run of the
// program, its load from the new-game screen's "Load game" screen. Each load prints the mission's
// state digest beside the save's, part by part: the loaded game goes on from the saved frame with
// the saved vehicles, events and script state, and the gunship patrol loaded from the menus is the
// saved game whole.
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

// "digest D (objects O vehicles V events E script S frame F)" of a saved or loaded line, without
// the whole digest and the objects part: the parts every load must give back.
std::string saveLoadKeptParts(const std::string& line) {
    const size_t vehicles = line.find(" vehicles ");
    return vehicles == std::string::npos ? line : line.substr(vehicles);
}

std::string saveLoadDigest(const std::string& line) {
    const size_t at = line.find(" digest ");
    return at == std::string::npos ? "" : line.substr(at, 17);
}

struct SaveLoadMission {
    const char* name;
    const char* campaign;  // the chooser clicks that lead to its campaign
    int saveFrame;         // the frames played before F5
    bool fromPrompt;       // the quit prompt's list loads it in the first run
    bool wholeFromMenus;   // the load from the menus gives the saved digest whole
};

TEST(SaveLoadMenus, AQuickSaveLoadsFromTheQuitPromptAndFromTheNewGameScreen) {
    const SaveLoadMission missions[] = {{"sample", "", 350, false, false},
                                        {"gunship", "click 100 85\nframes 5\n", 200, true, false}};
    for (const SaveLoadMission& m : missions) {
        testutil::ScratchDir dir;
        ASSERT_TRUE(testutil::copySampleData(dir.path()));
        // The new-game screen, the campaign (the pilot keeps it for the next run) and its first row.
        const std::string toScreen = "screen Startup\nframes 5\nclick 310 160\nscreen SinglePlayer\nframes 5\n";
        const std::string toMission = toScreen + m.campaign + "click 80 125\nframes 5\n";
        // Play and save; in the gunship patrol open the quit prompt and load slot 1 from its list.
        const std::string prompt = m.fromPrompt ? "key 27\nframes 20\nkey 49\nframes 60\n" : "";
        const testutil::ProgramRun play =
            saveLoadProgram(dir.path(), "play.txt",
                            toMission + "answer\nclick 420 455\nstate Game Loop\nframes " +
                                std::to_string(m.saveFrame) + "\nkey 116\nframes 30\n" + prompt + "quit\n");
        ASSERT_EQ(0, play.status) << m.name << "\n" << play.output;
        const std::vector<std::string> saved = saveLoadLines(play.output, "game saved ");
        ASSERT_EQ(1u, saved.size()) << m.name << "\n" << play.output;
        const std::vector<std::string> atOnce = saveLoadLines(play.output, "game loaded ");
        ASSERT_EQ(m.fromPrompt ? 1u : 0u, atOnce.size()) << m.name << "\n" << play.output;
        if (m.fromPrompt) {
            EXPECT_EQ(saveLoadKeptParts(saved[0]), saveLoadKeptParts(atOnce[0])) << m.name;
        }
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
        EXPECT_EQ(saveLoadKeptParts(saved[0]), saveLoadKeptParts(fromMenus[0])) << m.name;
        if (m.wholeFromMenus) {
            EXPECT_EQ(saveLoadDigest(saved[0]), saveLoadDigest(fromMenus[0])) << m.name;
        }
    }
}

}  // namespace
