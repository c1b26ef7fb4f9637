// The main menu's draw on the null device leaves out the frames that would show the picture it
// presented last: an idle menu presents once, every change on the screen (and every event that
// spoils the picture shown) brings one frame more, and a run that leaves frames out shows, pass
// for pass, what a run that draws every pass shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/sys.h"
#include "frontend/cfg.h"
#include "frontend/fe.h"
#include "frontend/ibrowse.h"
#include "frontend/menu.h"
#include "frontend/menu3d.h"
#include "frontend/profile.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "model_writer.h"
#include "pfx_scene.h"
#include "platform/gfxdev_null.h"
#include "platform/window.h"
#include "sample_data.h"
#include "sample_menus.h"
#include "scratch.h"

namespace {

uint32_t g_idleNow = 0;
int32_t g_idleTimer = 0;
unsigned idleTestNow() { return g_idleNow; }
int32_t idleTestTimer() { return g_idleTimer; }

using IdleCalls = std::vector<GfxCall>;

bool idleSameCalls(const IdleCalls& a, const IdleCalls& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].op != b[i].op || a[i].a != b[i].a || a[i].b != b[i].b || a[i].c != b[i].c || a[i].d != b[i].d)
            return false;
    }
    return true;
}

// Where two call lists part, for failure messages.
std::string idleDifference(const IdleCalls& a, const IdleCalls& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && idleSameCalls({a[i]}, {b[i]})) ++i;
    auto call = [](const IdleCalls& c, size_t k) {
        if (k >= c.size()) return std::string("end");
        return "op " + std::to_string(c[k].op) + " " + std::to_string(c[k].a) + " " + std::to_string(c[k].b) + " " +
               std::to_string(c[k].c) + " " + std::to_string(c[k].d);
    };
    return "call " + std::to_string(i) + " of " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + ": " +
           call(a, i) + " vs " + call(b, i);
}

int idlePresents(const IdleCalls& calls) {
    int n = 0;
    for (const GfxCall& c : calls) n += c.op == GFXCALL_PRESENT;
    return n;
}

class MenuIdleFrames : public ::testing::Test {
protected:
    testutil::ScratchDir dir;
    GfxDevice* dev = nullptr;
    bool clockRuns = true;  // every pass is 16 ms later
    // What the clicks of a run change, set back before the next run and after the test.
    GameSettings settings = cfg_Settings;
    ProfileState profile = profile_State;
    int32_t musicOn = fe_MenuMusicOn;
    char name[32] = {};

    void SetUp() override {
        ASSERT_TRUE(fixtures::sample_AddMenus(dir.path()));
        const std::vector<uint8_t> model = fixtures::mdl_Write(fixtures::mdl_SampleHingedBox("SAMPLEBOX.TGA"));
        ASSERT_TRUE(testutil::writeFile(dir.file("menuhinge.3di"), model.data(), model.size()));
        ASSERT_TRUE(fixtures::pfxScene_Open(GFX_BACKEND_NULL, 800, 600));
        dev = ghw_GetDevice();
        draw2d_State.screen = Canvas2D{800, 600, 0, 0, 799, 599};
        Open();
    }
    void TearDown() override {
        menu_Reset();
        menu3d_Reset();
        fe_Reset();
        browser_State.awake = 0;
        cfg_Settings = settings;
        profile_State = profile;
        fe_MenuMusicOn = musicOn;
        fixtures::pfxScene_Close();
    }
    // The menus from the start, on "Startup", the mouse at rest outside every window.
    void Open() {
        fe_Reset();
        menu_Reset();
        menu3d_Reset();
        cfg_Settings = settings;
        profile_State = profile;
        g_idleNow = 100000;
        g_idleTimer = 1000;
        menu_Init(800, 600);
        menu_State.msTick = idleTestNow;
        menu_State.timerTick = idleTestTimer;
        input_State.mouse.x = 20;
        input_State.mouse.y = 20;
        input_State.mouse.buttons = 0;
        ASSERT_EQ(1, menu_LoadFile("kqvmenus.mnu"));
        menu_BindCallbacks(menu_CallbackTable());
        std::snprintf(name, sizeof name, "Pilot");
        menu_BindTextField("NameField", name, sizeof name, nullptr, nullptr);
        menu_ActivateScreen("Startup", 0);
        gfxnull_ClearCalls(dev);
    }
    // One pass of the main menu as the loop runs it: the pump, then the draw. The device calls
    // the pass made.
    IdleCalls Pass(bool drawAlways = false) {
        if (clockRuns) {
            g_idleNow += 16;
            if (g_idleNow % 33 < 16) ++g_idleTimer;
        }
        gfxnull_ClearCalls(dev);
        fe_PumpMenu();
        if (drawAlways) fe_InvalidateMenuFrame();
        fe_MainMenuRender();
        return *gfxnull_Calls(dev);
    }
    // The main menu's picture has its model: the scene its init callback made at first use.
    void StartModel() {
        MenuImage* im = menu_FindImage("imgMenuModel");
        ASSERT_NE(nullptr, im);
        ASSERT_EQ(2, im->state);
        ASSERT_NE(nullptr, menu3d_FindScene("imgMenuModel")) << "the model picture has its scene";
    }
    // Presents made by `n` passes.
    int Run(int n) {
        int presents = 0;
        for (int i = 0; i < n; ++i) presents += idlePresents(Pass());
        return presents;
    }
};

// Nothing moves: the first pass presents, and the second (the first drawing laid the buttons out
// and so gave them their hot-key underlines); no other does, with the clock standing or running.
TEST_F(MenuIdleFrames, AnIdleMenuPresentsOnce) {
    for (bool runs : {false, true}) {
        SCOPED_TRACE(runs ? "clock running" : "clock standing");
        Open();
        clockRuns = runs;
        EXPECT_EQ(1, idlePresents(Pass()));
        EXPECT_EQ(1, idlePresents(Pass()));
        EXPECT_EQ(0, Run(300));
        EXPECT_EQ(2u, fe_State.menuFrame.drawn);
        EXPECT_EQ(300u, fe_State.menuFrame.skipped);
    }
}

// While the mouse is over the model, its lid turns a step when 33 ms have passed since the last:
// with passes 16 ms apart that is every third pass, and only those passes present.
TEST_F(MenuIdleFrames, TheTurningModelPresentsOncePerStep) {
    StartModel();
    input_State.mouse.x = 620;  // inside the model's window
    input_State.mouse.y = 220;
    std::vector<int> presenting;
    for (int p = 0; p < 300; ++p) {
        if (idlePresents(Pass())) presenting.push_back(p);
    }
    ASSERT_GE(presenting.size(), 99u);
    EXPECT_LE(presenting.size(), 101u);
    // Pass 0 steps, pass 1 shows the layout, then every third pass steps.
    ASSERT_EQ(0, presenting[0]);
    ASSERT_EQ(1, presenting[1]);
    for (size_t i = 2; i < presenting.size(); ++i) EXPECT_EQ(static_cast<int>(3 * i - 3), presenting[i]) << i;
}

// Every change of what the screen shows, and every event that spoils the picture on it, brings
// a frame; after it the menu is idle again.
TEST_F(MenuIdleFrames, EveryChangePresentsAFrame) {
    struct Case {
        const char* what;
        std::function<void()> change;
        int frames;  // passes after the change that must present (more may follow for live parts)
    };
    const std::vector<Case> cases = {
        {"cursor moves", [] { input_State.mouse.x += 7; }, 1},
        {"hover over a button",
         [] {
             input_State.mouse.x = 200 + 100 + 20;
             input_State.mouse.y = 75 + 125 + 8;
         },
         1},
        {"click changes the screen", [] { menu_ActivateScreen("Options", 0); }, 1},
        {"window shown", [] { menu_ShowWindow("wPOSTGAME"); }, 1},
        {"window hidden", [] { menu_HideWindow("wMenuModel"); }, 1},
        {"radio selection", [] { menu_InitGroup(1, "radHard"); }, 1},
        {"scroll bar moves",
         [] {
             MenuScrollBar* bar = menu_FindScrollBar("volBar");
             if (bar) menu_ScrollBy(bar, bar->position > 0 ? -1 : 1);
         },
         1},
        {"field text changed by its owner", [this] { name[1] = 'X'; }, 1},
        {"string text changed",
         [] {
             MenuString* s = menu_GetStringRecord("STARTUP_QUIT");
             if (s && s->text && s->text[0]) s->text[0] = static_cast<char>(s->text[0] ^ 0x20);
         },
         1},
        {"text field focused: the caret blinks", [] { menu_FocusText("NameField"); }, 5},
        {"window exposed",
         [] {
             PlatEvent ev;
             ev.type = PLAT_EV_EXPOSED;
             plat_ScriptEvent(ev);
         },
         1},
        {"window resized",
         [] {
             PlatEvent ev;
             ev.type = PLAT_EV_RESIZED;
             ev.x = 800;
             ev.y = 600;
             plat_ScriptEvent(ev);
         },
         1},
        {"movie played over the menu",
         [] {
             cfg_Settings.no_anim = 0;
             opt_PlayMovie("none.bik");
         },
         1},
        {"the screen's pump changes what it shows",
         [] {
             menu_State.pump = [](void*, int32_t) -> int32_t { return 1; };
             menu_State.pumpPeriod = 100;
             menu_State.nextPump = g_idleTimer - 1;
         },
         1},
        {"menu music switched", [] { fe_MenuMusicOn = !fe_MenuMusicOn; }, 1},
        {"cursor animates",
         [] {
             MenuImage* im = menu_FindImage("cursor1");
             if (im) im->cells = 2;
         },
         6},
        {"browser page painted",
         [] {
             browser_State.awake = 1;
             ++browser_State.paints;
         },
         1},
        {"model clicked: the lid nods", [] { menu3d_OnMouse(MOUSE_EV_LDOWN, 0); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        StartModel();
        clockRuns = false;
        ASSERT_EQ(2, Run(5));  // presented, laid out and idle
        c.change();
        for (int i = 0; i < c.frames; ++i) EXPECT_EQ(1, idlePresents(Pass())) << "pass " << i;
        browser_State.awake = 0;
        menu_UnfocusText();
        if (MenuImage* im = menu_FindImage("cursor1")) im->cells = 1;
        Run(4);
        EXPECT_EQ(0, Run(20)) << "idle again";
    }
}

// A screen on which nothing moves presents its first frames and then none, whatever its pump and
// an awake lobby page do while they change nothing: the pump runs at its period (the sample's
// PUMP_RATE) and brings a frame only when it says it changed something.
TEST_F(MenuIdleFrames, AStillScreenPresentsNoFrameBetweenChanges) {
    clockRuns = true;
    for (const char* screen : {"Multiplayer", "HostGame", "Options", "SinglePlayer", "Larkspan"}) {
        SCOPED_TRACE(screen);
        Open();
        menu_DeactivateScreen("Startup");
        menu_ActivateScreen(screen, 0);
        Run(5);
        const uint32_t pumps = menu_State.pumps;
        EXPECT_EQ(0, Run(300)) << "idle";
        if (std::string(screen) == "Multiplayer") {
            EXPECT_EQ(30, menu_State.pumpPeriod) << "PUMP_RATE 0.5";
            EXPECT_GE(menu_State.pumps - pumps, 4u) << "the pump runs at its period";
            EXPECT_LE(menu_State.pumps - pumps, 6u) << "the pump runs at its period";
        }
    }
    // A pump that answers 0 changed nothing; one that answers 1 brings one frame.
    Open();
    Run(5);
    static int32_t answer = 0;
    menu_State.pump = [](void*, int32_t) -> int32_t { return answer; };
    menu_State.pumpPeriod = 1;
    EXPECT_EQ(0, Run(30));
    answer = 1;
    EXPECT_GE(Run(8), 1);
    answer = 0;
    Run(3);
    EXPECT_EQ(0, Run(30));
}

// The lobby's page, opened with its title and its first paint both asking for a repaint, is painted
// once: a paint shows the page as it is, which answers every request made before it.
TEST_F(MenuIdleFrames, TheLobbyPagePaintsOnceForTheRequestsBeforeIt) {
    clockRuns = true;
    fe_State.menuMutex = std::make_unique<std::recursive_timed_mutex>();  // as the front end's start makes it
    menu_DeactivateScreen("Startup");
    menu_ActivateScreen("Larkspan", 0);
    ASSERT_EQ(1, browser_State.awake);
    const uint32_t paints = browser_State.paints;
    EXPECT_GE(browser_State.repaint, 2) << "the page opened asks more than once";
    Run(10);
    EXPECT_EQ(1u, browser_State.paints - paints);
    EXPECT_EQ(0, browser_State.repaint);
    // A request after the paint is painted again.
    ++browser_State.repaint;
    EXPECT_EQ(1, Run(3));
    EXPECT_EQ(2u, browser_State.paints - paints);
    browser_State.awake = 0;
}

// A lost device presents nothing; once it is reset the next pass presents on the new one.
TEST_F(MenuIdleFrames, AResetDeviceGetsTheNextFrame) {
    clockRuns = false;
    ASSERT_EQ(2, Run(5));
    gfxnull_SetCooperativeLevel(dev, GFX_ERR_DEVICELOST);
    EXPECT_EQ(0, Run(3));
    gfxnull_SetCooperativeLevel(dev, GFX_ERR_DEVICENOTRESET);
    const IdleCalls reset = Pass();
    EXPECT_EQ(0, idlePresents(reset));
    EXPECT_EQ(1, idlePresents(Pass()));
    EXPECT_EQ(0, Run(5));
}

// The same input and clock, pass for pass, once drawing every pass and once leaving frames out:
// each frame presented is the one drawn in every pass, and each pass left out would have drawn
// the frame presented last.
TEST_F(MenuIdleFrames, LeavingFramesOutShowsWhatDrawingEveryPassShows) {
    struct Step {
        int pass;
        int x, y;
        uint32_t buttons;
        int key;  // a key typed, 0 none
    };
    // Moves, hovers, clicks on the check box and the volume arrow, then the name field and a key.
    const std::vector<Step> script = {
        {10, 60, 40, 0, 0},   {20, 310, 160, 0, 0}, {24, 305, 380, 0, 0},   {30, 305, 380, 1, 0}, {32, 305, 380, 0, 0},
        {40, 485, 465, 1, 0}, {42, 485, 465, 0, 0}, {50, 20, 20, 0, 0},     {60, 620, 220, 0, 0}, {70, 20, 20, 0, 0},
        {80, 305, 420, 1, 0}, {82, 305, 420, 0, 0}, {90, 305, 420, 0, 'Q'},
    };
    auto run = [&](bool always, std::vector<IdleCalls>* frames) {
        Open();
        StartModel();
        clockRuns = true;
        size_t next = 0;
        for (int p = 0; p < 120; ++p) {
            while (next < script.size() && script[next].pass == p) {
                const Step& s = script[next++];
                input_State.mouse.x = s.x;
                input_State.mouse.y = s.y;
                input_State.mouse.buttons = s.buttons;
                if (s.key) {
                    input_OnKeyDown(s.key, 0);
                    input_OnChar(s.key);
                    input_OnKeyUp(s.key, 0);
                }
            }
            frames->push_back(Pass(always));
        }
    };
    // A first run sets every state of the graphics layer that the menu's frames set, whatever the
    // tests before left in it.
    std::vector<IdleCalls> warm, every, some;
    run(true, &warm);
    run(true, &every);
    run(false, &some);
    ASSERT_EQ(every.size(), some.size());
    ASSERT_EQ(1, idlePresents(some[0])) << "the first pass presents";
    int presented = 0, left = 0;
    size_t last = 0;
    for (size_t p = 0; p < every.size(); ++p) {
        ASSERT_EQ(1, idlePresents(every[p])) << "pass " << p;
        if (idlePresents(some[p])) {
            ++presented;
            last = p;
            // The first frame of a run starts from the graphics layer's state (texture factor, stage
            // filters) that whatever was drawn before the run left; from the second on, the frames
            // of both runs follow the same frames.
            if (p == 0) continue;
            EXPECT_TRUE(idleSameCalls(every[p], some[p]))
                << "pass " << p << " presents another frame, " << idleDifference(every[p], some[p]);
        } else {
            ++left;
            EXPECT_TRUE(some[p].empty()) << "pass " << p;
            EXPECT_TRUE(idleSameCalls(every[p], every[last]))
                << "pass " << p << " left out a change, " << idleDifference(every[p], every[last]);
        }
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(presented, 1);
}

// The idle measurer on the pre-game screen of the sample menus: the screen starts the game it hosts
// or joins, so the run says it leaves the menus and ends at once (it hung in the game's loading,
// and a measure of every screen stopped there).
TEST(MenuIdleTool, AScreenThatLeavesTheMenusIsNotMeasured) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string command =
        "cd " + dir.path() + " && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -s KILL 60 " +
        testutil::buildDir() + "/tools/menu_idle " + dir.path() + " --null --screen PreGame --seconds 1 2>&1";
    std::string out;
    std::FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, p);
    char line[512];
    while (std::fgets(line, sizeof line, p)) out += line;
    EXPECT_EQ(0, pclose(p)) << out;
    EXPECT_NE(std::string::npos,
              out.find("menu_idle: screen PreGame leaves the menus for the state \"PreMenu\": not measured"))
        << out;
}

}  // namespace
