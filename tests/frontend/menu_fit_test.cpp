// Every screen of the sample data's menus fits: the program's own front end walks them (the main
// menu, the new-game screen with each campaign and a long briefing, the options pages, the pilot
// screen, the credits, the multiplayer and host screens with every tab and game type), in the
// display modes 640x480, 800x600 and 1024x768, and on each no window leaves the screen, no
// button, text or scroll bar leaves its window, no label is wider than its button and no text
// stands for a missing one ("??KEY??"). The in-game windows with a
// fixed box (the quit prompt, the pause box, the emotes menu, the end-of-game pages) keep their
// texts inside it at the smallest and a large screen, and show no missing text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "overlay_shot.h"
#include "pff_writer.h"
#include "sample_data.h"
#include "scratch.h"
#include "textbank_writer.h"

namespace {

// A briefing of forty lines for the sample mission, far longer than its box: laid in a pack that
// the folder's packs find before the sample's own, it makes the new-game screen wrap and scroll.
bool menuFitLongBriefing(const testutil::ScratchDir& dir) {
    std::string briefing;
    for (int i = 1; i <= 40; ++i)
        briefing += "Day " + std::to_string(i) +
                    ": reach the crossing east of the hut, defeat the squad holding it and keep your fire off the "
                    "friendly patrol. ";
    const std::vector<uint8_t> bank = fixtures::buildTextBank(fixtures::overlayShot_MissionTextSections(briefing));
    return fixtures::pff_WriteFile(dir.file("localres.pff"), {{"sample.bin", bank, false}});
}

std::string menuFitRun(const std::string& command) {
    std::string out;
    std::FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    char line[1024];
    while (std::fgets(line, sizeof line, p)) out += line;
    const int status = pclose(p);
    EXPECT_EQ(0, status) << command << "\n" << out;
    return out;
}

TEST(MenuFit, EveryScreenOfTheSampleMenusFits) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    ASSERT_TRUE(menuFitLongBriefing(dir));
    // Walks from the main menu, each in a run of its own; every step is followed by a check of the
    // screen it leads to. A step is a click in the menus' 800 x 600 layout; the screen named beside
    // it is the one the click must reach ("" stays on the screen).
    struct Step {
        const char* click;
        const char* screen;
    };
    const std::vector<std::vector<Step>> walks = {
        // The new-game screen: the first campaign's first mission with its long briefing, scrolled
        // twice; the second and third campaigns; the three instant-action missions.
        {{"", "Startup"},
         {"310 160", "SinglePlayer"},
         {"80 125", ""},
         {"715 405", ""},
         {"715 405", ""},
         {"100 85", ""},
         {"100 85", ""},
         {"80 315", ""},
         {"80 355", ""},
         {"80 395", ""}},
        // The options and each of their pages.
        {{"310 240", "Options"}, {"310 95", "OptSound"}},
        {{"310 240", "Options"}, {"310 145", "OptMouse"}},
        {{"310 240", "Options"}, {"310 195", "OptVideo"}},
        {{"310 240", "Options"}, {"310 245", "OptControls"}},
        {{"310 240", "Options"}, {"310 295", "OptGame"}},
        // The pilot screen and the credits.
        {{"310 275", "PilotSetup"}},
        {{"310 310", "Credits"}},
        // The multiplayer screen on the local network, the host screen on each of its option tabs,
        // then with each game type.
        {{"310 205", "Multiplayer"},
         {"530 90", ""},
         {"530 210", "HostGame"},
         {"430 45", ""},
         {"430 45", ""},
         {"430 45", ""},
         {"430 45", ""},
         {"100 45", ""},
         {"100 45", ""},
         {"100 45", ""},
         {"100 45", ""},
         {"100 45", ""},
         {"100 45", ""},
         {"100 45", ""},
         {"100 45", ""},
         {"100 45", ""}},
    };
    // Each walk in the smallest display mode, the common one and a large one: the settings take
    // the mode and the menus lay out for it, as the program's do. A click lands on the layout
    // point scaled to the mode's pixels.
    const struct { int width, height; } modes[] = {{640, 480}, {800, 600}, {1024, 768}};
    for (const auto& [width, height] : modes) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        for (const std::vector<Step>& walk : walks) {
            std::string command = "cd " + dir.path() + " && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                                  testutil::buildDir() + "/tools/menu_shot " + dir.path() +
                                  " --frontend --null --size " + size;
            std::vector<std::string> expected;
            std::string screen;
            for (const Step& s : walk) {
                int x = 0, y = 0;
                if (std::sscanf(s.click, "%d %d", &x, &y) == 2)
                    command += " --step 'click " + std::to_string((x * width + 799) / 800) + " " +
                               std::to_string((y * height + 599) / 600) + "'";
                command += " --step 'frames 2' --step fit";
                if (s.screen[0]) screen = s.screen;
                expected.push_back("  fit " + screen + "\n");
            }
            const std::string out = menuFitRun(command);
            EXPECT_EQ(std::string::npos, out.find("misfit")) << size << "\n" << out;
            EXPECT_EQ(std::string::npos, out.find("??")) << size << "\n" << out;
            // Each check ran on the screen the walk meant (a click that missed would check another).
            size_t at = 0;
            for (const std::string& e : expected) {
                const size_t found = out.find(e, at);
                ASSERT_NE(std::string::npos, found) << size << " " << e << out;
                at = found + e.size();
            }
        }
    }
}

// The texts an overlay drew that stand for a missing one: a lookup's default is its key after "!".
std::string menuFitMissingTexts(const std::string& out) {
    std::string missing;
    size_t at = 0;
    for (size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = out.substr(at, end - at);
        if (line.rfind("overlay: text ", 0) != 0) continue;
        // "overlay: text X,Y COLOUR TEXT"
        const size_t colour = line.find(' ', 14),
                     text = colour == std::string::npos ? colour : line.find(' ', colour + 1);
        if (text != std::string::npos && line.compare(text + 1, 1, "!") == 0) missing += line + "\n";
    }
    return missing;
}

TEST(MenuFit, TheInGameWindowsKeepTheirTextsInTheirBoxes) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    // The end-of-game pages carry the columns a team deathmatch sends: each page of the standard
    // view and the advanced view's narrow titles.
    const struct {
        const char* window;
        int page;
    } windows[] = {{"quit", 0},    {"pause", 0},   {"emotes", 0},  {"score", 0},   {"endgame", 0},
                   {"endgame", 1}, {"endgame", 2}, {"endgame", 3}, {"endstats", 2}};
    for (const char* size : {"640x480", "1024x768"}) {
        for (const auto& [window, page] : windows) {
            const std::string out = menuFitRun(
                "cd " + dir.path() + " && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + testutil::buildDir() +
                "/tools/scene_shot " + dir.path() + " --null --size " + size + " --overlay " + window + " --page " +
                std::to_string(page) + " --out " + dir.file("shot.pcx"));
            const std::string what = std::string(size) + " " + window + " " + std::to_string(page) + "\n";
            EXPECT_NE(std::string::npos, out.find("overlay: box ")) << what << out;
            EXPECT_EQ(std::string::npos, out.find("overlay misfit")) << what << out;
            EXPECT_EQ(std::string::npos, out.find("??")) << what << out;
            EXPECT_EQ("", menuFitMissingTexts(out)) << what << out;
        }
    }
}

}  // namespace
