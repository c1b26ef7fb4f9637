// The menu pages and the help pages read as a person reads them, from the frame report's texts
// ("text OWNER TEXT"): every control of each options page, the pilot screen and the key screen
// has a label drawn beside it, no text is a built-in default (beginning with "XX" or "!") or a
// missing key ("??"), and Escape, Back and Accept leave a page for the screen before it. In a
// played mission R restarts the mission from the quit prompt and from the ending page, and the
// restarted player fires.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "character/cmd.h"
#include "character/rec.h"
#include "engine/mem.h"
#include "engine/text.h"
#include "program_run.h"
#include "sample_data.h"
#include "sample_options.h"
#include "sample_pilots.h"
#include "scratch.h"

namespace {

// The drawn texts of each report by the script line of its step, by owner.
using PageTexts = std::map<int, std::map<std::string, std::vector<std::string>>>;

PageTexts readPages(const std::string& output) {
    PageTexts pages;
    for (const auto& [line, things] : testutil::drawnReports(output)) {
        auto& owners = pages[line];
        for (const testutil::DrawnThing& t : things)
            if (t.kind == "text") owners[t.name].push_back(t.detail);
    }
    return pages;
}

// A script built step by step, each report's line kept under a name.
struct PageScript {
    std::string text;
    int lines = 0;
    std::map<std::string, int> reports;
    void add(const std::string& step) {
        text += step + "\n";
        ++lines;
    }
    void report(const std::string& name) {
        add("frames 3");
        add("report");
        reports[name] = lines;
    }
};

// No text reads as a built-in default or a missing key.
void expectReadable(const std::vector<std::string>& texts, const std::string& where) {
    for (const std::string& t : texts) {
        EXPECT_NE(0u, t.rfind("XX", 0)) << where << ": " << t;
        EXPECT_FALSE(!t.empty() && t[0] == '!') << where << ": " << t;
        EXPECT_EQ(std::string::npos, t.find("??")) << where << ": " << t;
    }
}

// The text of a "Menu" key as a person sees it: the "{hot}" marker gone.
std::string menuText(const TextBank* bank, const std::string& key) {
    const TextEntry* e = text_Find(bank, "Menu", key.c_str());
    std::string text = e && e->text ? e->text : "";
    const size_t hot = text.find("{hot}");
    if (hot != std::string::npos) text.erase(hot, 5);
    return text;
}

std::string pairValue(const fixtures::MenuFileBlock& b, const char* key) {
    for (const auto& [k, v] : b.pairs)
        if (k == key) return v;
    return "";
}

// Every button of the window shows a label: its own string, or the text its PARAM2 names.
void expectEveryControlLabelled(const std::vector<fixtures::MenuFileBlock>& blocks, const std::string& wnd,
                                const TextBank* bank, const std::vector<std::string>& drawn, const std::string& where) {
    std::map<std::string, std::string> textStrings;
    for (const auto& b : blocks)
        if (b.type == "TEXT") textStrings[b.name] = pairValue(b, "STRING");
    int controls = 0;
    for (const auto& b : blocks) {
        if (b.type != "BUTTON" || pairValue(b, "WND") != wnd) continue;
        // A name field shows the name typed into it; a movie of a campaign not yet opened is not shown.
        if (pairValue(b, "FLAGS").find("TEXT_ENTRY") != std::string::npos) continue;
        if (pairValue(b, "CALLBACK") == "play_bink_now" && pairValue(b, "PARAM2") != "0") continue;
        ++controls;
        std::string key = pairValue(b, "STRING");
        if (key.empty() && !pairValue(b, "PARAM2").empty()) key = textStrings[pairValue(b, "PARAM2")];
        ASSERT_FALSE(key.empty()) << where << ": " << b.name << " has no label";
        const std::string label = menuText(bank, key);
        ASSERT_FALSE(label.empty()) << where << ": " << b.name << "'s label " << key << " has no text";
        EXPECT_NE(drawn.end(), std::find(drawn.begin(), drawn.end(), label))
            << where << ": " << b.name << "'s label \"" << label << "\" is not drawn";
    }
    EXPECT_GT(controls, 0) << where;
}

struct ReadPages : ::testing::Test {
    testutil::ScratchDir dir;
    TextBank* bank = nullptr;
    void SetUp() override {
        std::filesystem::copy(testutil::sampleData(), dir.path(), std::filesystem::copy_options::recursive);
        bank = text_LoadBank("game.bin", 4096);
        ASSERT_NE(nullptr, bank);
    }
    void TearDown() override { mem_Free(bank); }
};

}  // namespace

TEST_F(ReadPages, EveryOptionsPageLabelsEachControlAndLeavesForTheOptionsList) {
    // Each page from the options list; Escape leaves the first pages, Back and Accept the last.
    const struct {
        const char* screen;
        const char* wnd;
        int y;
        const char* leave;
    } pages[] = {{"OptSound", "wOptSound", 85, "key 27"},
                 {"OptMouse", "wOptMouse", 135, "key 27"},
                 {"OptVideo", "wOptVideo", 185, "key 27"},
                 {"OptControls", "wOptControls", 235, "click 420 510"},
                 {"OptGame", "wOptGame", 285, "click 80 510"}};
    PageScript s;
    s.add("screen Startup");
    s.add("frames 5");
    s.add("click 310 230");
    s.add("screen Options");
    for (const auto& p : pages) {
        s.add("frames 3");
        s.add("click 310 " + std::to_string(p.y));
        s.add(std::string("screen ") + p.screen);
        s.report(p.screen);
        s.add(p.leave);
        s.report(std::string("after ") + p.screen);
    }
    s.add("quit");
    ASSERT_TRUE(testutil::writeFile(dir.file("pages.txt"), s.text));
    const testutil::ProgramRun run = testutil::runProgram(dir.path(), "/script pages.txt");
    ASSERT_EQ(0, run.status) << run.output;
    const PageTexts read = readPages(run.output);
    const std::vector<fixtures::MenuFileBlock> blocks = fixtures::menuOptionsBlocks();
    for (const auto& p : pages) {
        const auto& shown = read.at(s.reports.at(p.screen));
        ASSERT_EQ(1u, shown.count(p.screen)) << p.screen << " drew no text\n" << run.output;
        expectReadable(shown.at(p.screen), p.screen);
        expectEveryControlLabelled(blocks, p.wnd, bank, shown.at(p.screen), p.screen);
        // Leaving the page shows the options list again, not the main menu.
        const auto& after = read.at(s.reports.at(std::string("after ") + p.screen));
        EXPECT_EQ(1u, after.count("Options")) << "leaving " << p.screen << " with " << p.leave;
        EXPECT_EQ(0u, after.count("Startup")) << "leaving " << p.screen << " with " << p.leave;
    }
}

TEST_F(ReadPages, ThePilotScreenReachesTheKeyScreenAndBothReadWhole) {
    PageScript s;
    s.add("screen Startup");
    s.add("frames 5");
    s.add("click 310 265");
    s.add("screen PilotSetup");
    s.report("pilot");
    s.add("click 160 425");
    s.add("screen KeyRemap");
    s.report("keys");
    s.add("key 27");
    s.report("escape");
    s.add("click 160 425");
    s.add("screen KeyRemap");
    s.add("frames 3");
    s.add("click 570 505");  // Back
    s.report("back");
    s.add("quit");
    ASSERT_TRUE(testutil::writeFile(dir.file("pilot.txt"), s.text));
    const testutil::ProgramRun run = testutil::runProgram(dir.path(), "/script pilot.txt");
    ASSERT_EQ(0, run.status) << run.output;
    const PageTexts read = readPages(run.output);
    const std::vector<fixtures::MenuFileBlock> blocks = fixtures::pilotMenuBlocks();
    const auto& pilot = read.at(s.reports.at("pilot"));
    ASSERT_EQ(1u, pilot.count("PilotSetup")) << run.output;
    expectReadable(pilot.at("PilotSetup"), "PilotSetup");
    expectEveryControlLabelled(blocks, "pilotwnd", bank, pilot.at("PilotSetup"), "PilotSetup");
    // The statistics columns carry their headings.
    for (const char* key : {"PILOT_STATS_CAMPAIGN", "PILOT_STATS_MP"}) {
        const std::string heading = menuText(bank, key);
        EXPECT_NE(pilot.at("PilotSetup").end(),
                  std::find(pilot.at("PilotSetup").begin(), pilot.at("PilotSetup").end(), heading))
            << heading;
    }
    const auto& keys = read.at(s.reports.at("keys"));
    ASSERT_EQ(1u, keys.count("KeyRemap")) << run.output;
    expectReadable(keys.at("KeyRemap"), "KeyRemap");
    for (const char* label : {"Accept", "Back", "Forward", "Left", "Right"})
        EXPECT_NE(keys.at("KeyRemap").end(), std::find(keys.at("KeyRemap").begin(), keys.at("KeyRemap").end(), label))
            << label;
    EXPECT_EQ(1u, read.at(s.reports.at("escape")).count("PilotSetup")) << "Escape on the key screen";
    EXPECT_EQ(1u, read.at(s.reports.at("back")).count("PilotSetup")) << "Back on the key screen";
}

TEST_F(ReadPages, ThePilotScreenLabelsEveryStatisticBesideItsValue) {
    // The current pilot (record 0) with a won mission record and networked totals, each value its own.
    std::vector<uint8_t> file = fixtures::pilotFileBytes(fixtures::samplePilots(), 1);
    constexpr size_t kRecord = 16, kMissions = kRecord + 212, kMpTotals = kRecord + 8816;
    const auto put16 = [&](size_t at, int v) {
        file[at] = uint8_t(v);
        file[at + 1] = uint8_t(v >> 8);
    };
    const auto put32 = [&](size_t at, int v) {
        put16(at, v);
        put16(at + 2, v >> 16);
    };
    const uint8_t mission[4] = {1, 1, 2, 1};  // campaign 1, mission 1, two attempts, one failed
    std::copy(mission, mission + 4, file.begin() + kMissions);
    file[kMissions + 20] = 3;
    put16(kMissions + 8, 5);
    put16(kMissions + 12, 6);
    put16(kMissions + 22, 7);
    put16(kMissions + 24, 8);
    for (int k = 2; k <= 14; ++k) put32(kMpTotals + 4 * size_t(k), 100 + k);
    put32(kMpTotals + 4 * 6, 3725);  // the time in a zone, in seconds
    ASSERT_TRUE(testutil::writeFile(dir.file("kqvplr.sav"), std::string(file.begin(), file.end())));

    PageScript s;
    for (const char* step : {"screen Startup", "frames 5", "click 310 265", "screen PilotSetup"}) s.add(step);
    s.report("pilot");
    s.add("quit");
    ASSERT_TRUE(testutil::writeFile(dir.file("stats.txt"), s.text));
    const testutil::ProgramRun run = testutil::runProgram(dir.path(), "/script stats.txt");
    ASSERT_EQ(0, run.status) << run.output;
    const PageTexts read = readPages(run.output);
    ASSERT_EQ(1u, read.at(s.reports.at("pilot")).count("PilotSetup")) << run.output;
    const std::vector<std::string>& texts = read.at(s.reports.at("pilot")).at("PilotSetup");
    expectReadable(texts, "PilotSetup");
    // Each label is drawn, and the value a person reads beside it comes next.
    const auto expectBeside = [&](const std::string& key, const std::string& value) {
        const std::string label = menuText(bank, key);
        ASSERT_FALSE(label.empty()) << key << " has no text";
        const auto at = std::find(texts.begin(), texts.end(), label);
        ASSERT_NE(texts.end(), at) << "\"" << label << "\" is not drawn";
        ASSERT_NE(texts.end(), at + 1) << label;
        EXPECT_EQ(value, *(at + 1)) << label;
    };
    const char* campaign[fixtures::kPilotStatLabelsSp] = {"1", "3", "5", "6", "7", "8"};
    for (int i = 1; i <= fixtures::kPilotStatLabelsSp; ++i)
        expectBeside("PILOT_STAT_" + std::to_string(i), campaign[i - 1]);
    for (int i = 1; i <= fixtures::kPilotStatLabelsMp; ++i) {
        // Field 1 shows total 2, field 2 total 3, field 3 total 6 as a time, fields 4 to 11 totals 7 to 14.
        const std::string value = i == 3 ? "1h 2m 5s " : std::to_string(100 + (i <= 2 ? i + 1 : i + 3));
        expectBeside("PILOT_STAT_" + std::to_string(i) + "MP", value);
    }
}

// The commands of a recording the program wrote ("/r"), in order, as their numbers.
std::vector<uint32_t> recordedCommands(const std::string& path) {
    const std::vector<uint8_t> file = testutil::readFile(path);
    std::vector<uint32_t> commands;
    for (size_t at = kRecHeaderSize; at + kRecCommandSize <= file.size(); at += kRecCommandSize)
        commands.push_back(rec_DecodeCommand(file.data() + at).command & ~kCmdAlternate);
    return commands;
}

// Walking with the old key W held, then the binoculars up and down (a mark between the two), then
// with K held: how many forward commands each key gave.
struct HeldKeys {
    int forwardOnW = 0, forwardOnK = 0;
    bool marked = false;
};
HeldKeys forwardByKey(const std::vector<uint32_t>& commands) {
    constexpr uint32_t kForward = 152, kBinoculars = 35;
    HeldKeys h;
    for (uint32_t c : commands) {
        h.marked = h.marked || c == kBinoculars;
        if (c == kForward) ++(h.marked ? h.forwardOnK : h.forwardOnW);
    }
    return h;
}

TEST_F(ReadPages, AKeyReboundFromThePilotScreenMovesThePlayerInAMissionAndAfterARestart) {
    const char* const play[] = {"screen Startup", "frames 5",
                                "click 310 160",  "screen SinglePlayer",
                                "frames 5",       "click 80 125",
                                "frames 5",       "answer",
                                "click 420 455",  "state Game Loop",
                                "frames 700",     "down 87",
                                "frames 30",      "up 87",
                                "key 66",         "frames 5",
                                "key 66",         "down 75",
                                "frames 30",      "up 75",
                                "frames 5",       "quit"};
    // The pilot screen's Keys button, the first row (Forward on W) clicked and K pressed: the menu
    // takes the key on its own clock, so the script waits a second for it. Accept on both screens.
    PageScript s;
    for (const char* step :
         {"screen Startup", "frames 5", "click 310 265", "screen PilotSetup", "frames 3", "click 160 425",
          "screen KeyRemap", "frames 3", "click 500 140", "frames 3", "down 75", "frames 2", "up 75", "await time 1"})
        s.add(step);
    s.report("rebound");
    for (const char* step : {"click 570 465", "screen PilotSetup", "frames 3", "click 290 475"}) s.add(step);
    for (const char* step : play) s.add(step);
    ASSERT_TRUE(testutil::writeFile(dir.file("rebind.txt"), s.text));
    const testutil::ProgramRun run = testutil::runProgram(dir.path(), "/r /script rebind.txt");
    ASSERT_EQ(0, run.status) << run.output;
    const PageTexts read = readPages(run.output);
    const auto& rebound = read.at(s.reports.at("rebound"));
    ASSERT_EQ(1u, rebound.count("KeyRemap")) << run.output;
    const std::vector<std::string>& rows = rebound.at("KeyRemap");
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), "K")) << "the row shows its new key";
    EXPECT_EQ(rows.end(), std::find(rows.begin(), rows.end(), "W")) << "and no longer the old one";

    // In the mission the new key walks and the old one does nothing.
    ASSERT_TRUE(std::filesystem::exists(dir.file("kqvrc001.rcf")));  // the sample holds kqvrc000
    HeldKeys first = forwardByKey(recordedCommands(dir.file("kqvrc001.rcf")));
    ASSERT_TRUE(first.marked);
    EXPECT_EQ(0, first.forwardOnW);
    EXPECT_GE(first.forwardOnK, 20);

    // The program started again reads the binding from the pilot's file.
    std::string again;
    for (const char* step : play) again += std::string(step) + "\n";
    ASSERT_TRUE(testutil::writeFile(dir.file("again.txt"), again));
    const testutil::ProgramRun second = testutil::runProgram(dir.path(), "/r /script again.txt");
    ASSERT_EQ(0, second.status) << second.output;
    HeldKeys after = forwardByKey(recordedCommands(dir.file("kqvrc002.rcf")));
    ASSERT_TRUE(after.marked);
    EXPECT_EQ(0, after.forwardOnW);
    EXPECT_GE(after.forwardOnK, 20);
    // Both missions start alike: the player walked the same way with K as he did the first time.
    const auto place = [](const std::string& output) {
        const size_t at = output.find("mission end ");
        return at == std::string::npos ? std::string() : output.substr(output.find(" at ", at), 16);
    };
    EXPECT_FALSE(place(run.output).empty());
    EXPECT_EQ(place(run.output), place(second.output));
}

TEST_F(ReadPages, EveryHelpPageNamesItsKeysAndCommandsInWords) {
    PageScript s;
    for (const char* step :
         {"screen Startup", "frames 5", "click 310 160", "screen SinglePlayer", "frames 5", "click 80 125", "frames 5",
          "answer", "click 420 455", "state Game Loop", "frames 700", "key 112"})
        s.add(step);
    s.report("page 1");
    for (int page = 2; page <= 12; ++page) {
        s.add("key 34");  // Page Down
        s.report("page " + std::to_string(page));
    }
    s.add("quit");
    ASSERT_TRUE(testutil::writeFile(dir.file("help.txt"), s.text));
    const testutil::ProgramRun run = testutil::runProgram(dir.path(), "/script help.txt");
    ASSERT_EQ(0, run.status) << run.output;
    const PageTexts read = readPages(run.output);
    std::set<std::string> titles;
    for (const auto& [name, line] : s.reports) {
        const auto& shown = read.at(line);
        ASSERT_EQ(1u, shown.count("help")) << name << "\n" << run.output;
        const std::vector<std::string>& texts = shown.at("help");
        expectReadable(texts, name);
        // A title, a page line and at least one command with its binding.
        ASSERT_GE(texts.size(), 4u) << name;
        titles.insert(texts.front());
        for (const std::string& t : texts) EXPECT_EQ(std::string::npos, t.find("Mouse !")) << t;
    }
    // Paging went round every page.
    EXPECT_GE(titles.size(), 5u);
    // The arrow keys read as arrows, not as mouse buttons.
    bool left = false;
    for (const auto& [name, line] : s.reports)
        for (const std::string& t : read.at(line).at("help")) left = left || t == "Left";
    EXPECT_TRUE(left);
}

TEST_F(ReadPages, RRestartsTheMissionFromTheQuitPromptAndFromTheEndingPage) {
    // The quit prompt (Escape) answered with R: the mission starts again, the prompt closed.
    PageScript prompt;
    for (const char* step :
         {"screen Startup", "frames 5", "click 310 160", "screen SinglePlayer", "frames 5", "click 80 125", "frames 5",
          "answer", "click 420 455", "state Game Loop", "frames 700", "key 27"})
        prompt.add(step);
    prompt.report("prompt");
    prompt.add("key 82");
    prompt.add("frames 100");
    prompt.report("after R");
    // The restarted mission's player fires: Enter held a moment once its opening is over.
    prompt.add("frames 90");
    prompt.add("down 13");
    prompt.add("frames 12");
    prompt.add("report");
    prompt.reports["firing"] = prompt.lines;
    prompt.add("up 13");
    prompt.add("quit");
    ASSERT_TRUE(testutil::writeFile(dir.file("prompt.txt"), prompt.text));
    const testutil::ProgramRun run = testutil::runProgram(dir.path(), "/script prompt.txt");
    ASSERT_EQ(0, run.status) << run.output;
    const auto reports = testutil::drawnReports(run.output);
    auto hasOverlay = [&](int line, const char* name) {
        for (const auto& t : reports.at(line))
            if (t.kind == "overlay" && t.name == name) return true;
        return false;
    };
    EXPECT_TRUE(hasOverlay(prompt.reports.at("prompt"), "quit"));
    EXPECT_FALSE(hasOverlay(prompt.reports.at("after R"), "quit"));
    bool fired = false;
    for (const auto& t : reports.at(prompt.reports.at("firing")))
        fired = fired || (t.kind == "hud" && t.name == "clip" && t.value < 30);
    EXPECT_TRUE(fired) << "a round leaves the restarted player's clip";
    // The mission the script quits is the restarted one: about 200 frames old, not 900.
    int frames = 0;
    ASSERT_EQ(1, std::sscanf(run.output.substr(run.output.find("mission end frame ")).c_str(), "mission end frame %d",
                             &frames))
        << run.output;
    EXPECT_LT(frames, 400);

    // The ending page of a lost mission answered with R.
    PageScript ending;
    for (const char* step :
         {"screen Startup", "frames 5", "click 310 160", "screen SinglePlayer", "frames 5", "click 80 125", "frames 5",
          "answer", "click 420 455", "state Game Loop", "missionover", "frames 60"})
        ending.add(step);
    ending.report("ending");
    ending.add("key 82");
    ending.add("frames 30");
    ending.report("after R");
    ending.add("quit");
    ASSERT_TRUE(testutil::writeFile(dir.file("ending.txt"), ending.text));
    const testutil::ProgramRun lost = testutil::runProgram(dir.path(), "/script ending.txt /p kqvrc901.rcf");
    ASSERT_EQ(0, lost.status) << lost.output;
    const auto lostReports = testutil::drawnReports(lost.output);
    auto lostOverlay = [&](int line, const char* name) {
        for (const auto& t : lostReports.at(line))
            if (t.kind == "overlay" && t.name == name) return true;
        return false;
    };
    EXPECT_TRUE(lostOverlay(ending.reports.at("ending"), "gameover"));
    EXPECT_FALSE(lostOverlay(ending.reports.at("after R"), "gameover"));
    bool health = false;
    for (const auto& t : lostReports.at(ending.reports.at("after R")))
        health = health || (t.kind == "hud" && t.name == "health" && t.value == 100);
    EXPECT_TRUE(health) << "the restarted mission's player starts whole";
}
