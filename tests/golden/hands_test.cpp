// A script's hands: keys held and tapped, the mouse moved and text typed enter as the window
// system's own events, and the game's commands that follow are the ones a keyboard and a mouse give
// (the program records them with "/r", as a player's recording); the keys that type no text
// (Backspace, Escape, Enter) work the in-game text line.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "character/cmd.h"
#include "character/rec.h"
#include "program_run.h"
#include "sample_data.h"
#include "scratch.h"

namespace {

// The commands of a recording the program wrote, in order.
std::vector<GameCommand> handsRecorded(const std::string& path) {
    const std::vector<uint8_t> file = testutil::readFile(path);
    std::vector<GameCommand> commands;
    for (size_t at = kRecHeaderSize; at + kRecCommandSize <= file.size(); at += kRecCommandSize)
        commands.push_back(rec_DecodeCommand(file.data() + at));
    return commands;
}

// The gunship mission, from the main menu through the menus, past its opening; then the keys. The
// program turns Num Lock on at start-up.
constexpr const char* kHandsScript =
    "screen Startup\nframes 5\nclick 310 160\nscreen SinglePlayer\nframes 5\nclick 80 75\nframes 5\n"
    "click 80 125\nframes 5\nanswer\nclick 420 455\nstate Game Loop\nframes 200\n"
    "key 96\nframes 10\n"                                          // keypad 0: hold low
    "down 17\nkey 74\nup 17\nframes 10\n"                          // Ctrl+J: the designation mode
    "key 74\nframes 10\n"                                          // J: designate
    "key 20\nframes 10\n"                                          // Caps Lock: the squad's orders
    "key 144\nframes 10\ndown 96\nframes 10\nup 96\nframes 10\n"   // Num Lock off: keypad 0 is Insert, held
    "key 144\nframes 10\nkey 96\nframes 10\n"                      // and on again
    "move 100 0 4\nframes 5\n"                                     // the mouse turns the gunship
    "key 84\nframes 3\ntype Hi there!\nframes 3\nreport\n"         // T opens the line the text goes into
    "key 8\nframes 2\nreport\n"                                    // Backspace deletes
    "key 27\nframes 3\nreport\n"                                   // Escape closes the line
    "key 192\nframes 2\ntype SAVEKEYX\nkey 8\ntype S\nframes 2\n"  // the command line
    "key 13\nframes 3\nreport\n"                                   // Enter runs it: the key list is written
    "quit\n";

TEST(Hands, KeysMouseAndTextPlayAsAKeyboardAndAMouseDo) {
    testutil::ScratchDir dir(false);
    std::filesystem::copy(testutil::sampleData(), dir.path(), std::filesystem::copy_options::recursive);
    ASSERT_TRUE(testutil::usePlainSettings(dir.path()));
    ASSERT_FALSE(std::filesystem::exists(dir.file("kqvrc001.rcf")));  // the sample holds kqvrc000
    ASSERT_FALSE(std::filesystem::exists(dir.file("keylist.key")));
    ASSERT_TRUE(testutil::writeFile(dir.file("hands.txt"), kHandsScript));
    const testutil::ProgramRun run = testutil::runProgram(dir.path(), "/D /r /script hands.txt");
    ASSERT_EQ(0, run.status) << run.output;

    // The commands of the keys, each once where it changes (a held key's repeats, the mouse's turns
    // and the pitch it leaves at 0 left out), in order.
    constexpr uint32_t kHoldLow = 254, kTargetMode = 232, kDesignate = 230, kSquadMenu = 300, kDescend = 257;
    constexpr uint32_t kYaw = 166;
    const std::vector<GameCommand> recorded = handsRecorded(dir.file("kqvrc001.rcf"));
    std::vector<uint32_t> keys;
    int32_t yaw = 0, yawTicks = 0, descents = 0;
    for (const GameCommand& c : recorded) {
        const uint32_t n = c.command & ~kCmdAlternate;
        if (n == kYaw) {
            yaw += c.param1;
            yawTicks += c.param1 != 0;
        }
        descents += n == kDescend;
        const bool key = n == kHoldLow || n == kTargetMode || n == kDesignate || n == kSquadMenu || n == kDescend;
        if (key && (keys.empty() || keys.back() != n)) keys.push_back(n);
    }
    const std::vector<uint32_t> want = {kHoldLow, kTargetMode, kDesignate, kSquadMenu, kDescend, kHoldLow};
    EXPECT_EQ(want, keys) << "keypad 0, Ctrl+J, J, Caps Lock, keypad 0 held without Num Lock, keypad 0";
    EXPECT_GE(descents, 5) << "held for ten passes";
    EXPECT_GT(yaw, 0) << "the mouse moved right";
    EXPECT_GE(yawTicks, 4) << "the move spread over its passes";

    // The text typed, Shift held for its capital and its "!".
    EXPECT_NE(std::string::npos, run.output.find("drew: overlay input Hi there! ")) << run.output;

    // The keys that type no text carry their characters to the line: Backspace, Escape, Enter.
    std::map<int, bool> lineOpen;
    for (const auto& [line, things] : testutil::drawnReports(run.output))
        for (const testutil::DrawnThing& t : things) lineOpen[line] |= t.kind == "overlay" && t.name == "input";
    ASSERT_EQ(4u, lineOpen.size()) << run.output;
    auto report = lineOpen.begin();
    EXPECT_TRUE((report++)->second);
    EXPECT_TRUE((report++)->second) << "Backspace";
    EXPECT_NE(std::string::npos, run.output.find("drew: overlay input Hi there 0")) << run.output;
    EXPECT_FALSE((report++)->second) << "Escape";
    EXPECT_FALSE((report++)->second) << "Enter";
    EXPECT_TRUE(std::filesystem::exists(dir.file("keylist.key"))) << "the command line SAVEKEYS ran";
}

}  // namespace
