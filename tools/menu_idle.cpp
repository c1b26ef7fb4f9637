// Measures what an idle menu screen costs: runs the program's loop runner on "MainMenu" of a data
// folder for some seconds of real time with no input at all, then prints the processor time the
// process used (user and system, from getrusage, every thread of the process included: Mesa's
// rasteriser threads too), the loop passes and the menu frames drawn and presented.
//   menu_idle <folder> [--seconds N] [--null] [--null-sound] [--always] [--from-start] [--screen NAME]
//             [--still WINDOW]...
//   menu_idle <folder> --every [--seconds N] [--null] [--null-sound] [--from-start]
//   menu_idle <folder> --list
// --null runs on the null device instead of the headless GL device. The sound goes out as the
// program's does, through SDL (SDL_AUDIODRIVER picks its driver: "dummy" where there is no sound
// card), whose device thread takes a period from the ring as a sound card would; --null-sound
// gives it to the null device instead (no device thread, the play cursor follows the clock). The
// result line names the sound output, or says "no sound" when the device did not open. --always draws and presents
// the menu in every pass, whether anything changed or not (the reference); --screen changes from
// the start screen to that screen once it is up, as its button would; --still hides a window of
// the screen once it is up (a main menu without its animated model, say), to measure a screen
// on which nothing moves. The measured time begins once the screen has settled: at the first pass
// after one that drew nothing new (the first drawings of a screen, its shaders made and its pictures
// uploaded, are no idling), or two seconds after the first frame on a screen that moves; --from-start begins it at the state's first frame instead, as the
// screen comes up. --list prints the names of the menus' screens, one a line; --every
// measures each of them in a process of its own, one line a screen. The intro movies are
// skipped. The process ends the loop as a closed window does: a posted call raises the quit flag
// after the time is over.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "character/charattr.h"
#include "character/cmd.h"
#include "client/client.h"
#include "engine/audio.h"
#include "engine/mem.h"
#include "engine/mixer.h"
#include "engine/scramble.h"
#include "engine/sys.h"
#include "frontend/cfg.h"
#include "frontend/fe.h"
#include "frontend/keymap.h"
#include "frontend/menu.h"
#include "gfx/canvas.h"
#include "gfx/display.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "menu_tool.h"
#include "mission/mission.h"
#include "net/inet.h"
#include "net/net.h"
#include "pfx_scene.h"
#include "platform/audio_out.h"
#include "platform/gfxdev_null.h"
#include "program/loop.h"
#include "program/main.h"
#include "program/mission_hooks.h"
#include "server/mpnet.h"
#include "server/score.h"
#include "server/server.h"
#include "server/server_player.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

struct IdleTally {
    int64_t presents = 0;    // counted by the null device
    uint32_t rendersAt = 0;  // menu renders when the measured time began
    bool null = false;
    bool always = false;
    bool list = false;
    bool fromStart = false;
    bool nullSound = false;
    uint32_t skippedAt = 0;   // menu frames left out when the screen was up
    unsigned firstFrame = 0;  // sys_TickCount at the state's first frame, 0 before it
    std::string screen;
    std::string measured;  // the screen the measured time began on
    std::vector<std::string> still;
    std::atomic<bool> started{false};
    double cpuStart = 0.0;
    std::chrono::steady_clock::time_point wallStart;
};
IdleTally g_idle;

// Posted to the main thread every 100 ms: adds the presents the null device counted since the last
// tally and starts its record over.
void idleTally(intptr_t) {
    GfxDevice* dev = ghw_GetDevice();
    if (!g_idle.null || !dev) return;
    g_idle.presents += gfxnull_CallCount(dev, GFXCALL_PRESENT);
    gfxnull_ClearCalls(dev);
}
void idleQuit(intptr_t) { sys_State.quit = 1; }

double idleCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

LoopState g_idleState;

// The "MainMenu" state with one change: its init hides the windows asked for.
void idleInit() {
    fe_MainMenuInit();
    if (g_idle.list) {
        std::set<std::string> seen;
        for (int32_t i = 0; i < menu_State.screen.count; ++i) {
            const auto* e = static_cast<const MenuScreenElement*>(menu_State.screen.entries[i].record);
            if (seen.insert(e->screen).second) std::printf("%s\n", e->screen);
        }
        sys_State.quit = 1;
        return;
    }
    if (!g_idle.screen.empty()) loop_ChangeMenu(g_idle.screen.c_str());
    for (const std::string& w : g_idle.still) menu_HideWindow(w.c_str());
    g_idle.rendersAt = menu_State.renders;
    g_idle.skippedAt = fe_State.menuFrame.skipped;
    idleTally(0);
    g_idle.presents = 0;
}
// The state's frame: the first one starts the measured time.
int idleFrame() {
    if (g_idle.list) return 1;
    if (!g_idle.started.load() && !g_idle.firstFrame) g_idle.firstFrame = sys_TickCount();
    // A screen that moves (every pass draws) is measured from two seconds after its first frame.
    const bool settled = fe_State.menuFrame.skipped != g_idle.skippedAt || sys_TickCount() - g_idle.firstFrame >= 2000;
    if (!g_idle.started.load() && (g_idle.fromStart || g_idle.always || settled)) {
        g_idle.rendersAt = menu_State.renders;
        idleTally(0);
        g_idle.presents = 0;
        g_idle.measured = menu_State.activeScreen;
        g_idle.cpuStart = idleCpuSeconds();
        g_idle.wallStart = std::chrono::steady_clock::now();
        g_idle.started.store(true);
    }
    const int result = fe_MainMenuPump();
    // A screen that moves on to another loop state (the pre-game screen starts the game it hosts or
    // joins) is no screen to idle on: the run says so and ends before that state begins.
    if (const LoopState* next = loop_GetNextState(); next && next != &g_idleState) {
        std::printf("menu_idle: screen %s leaves the menus for the state \"%s\": not measured\n",
                    menu_State.activeScreen, next->name);
        std::fflush(stdout);
        std::_Exit(0);
    }
    return result;
}
// The reference draw: every pass draws and presents the whole menu.
void idleDrawAlways() {
    if (fe_State.backgroundRunning) fe_DrawBackground();
    else fe_RenderMenu();
}

// The sound output the result line names.
std::string idleSoundName() {
    if (!audio_OutputDevice()) return "no sound";
    if (g_idle.nullSound) return "null sound";
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return std::string("sdl sound") + (driver && *driver ? std::string(" (") + driver + ")" : std::string());
}

bool idleSetUp(const char* folder, GfxBackend backend, int width, int height) {
    if (!fixtures::pfxScene_Open(backend, width, height)) {
        std::fprintf(stderr, "menu_idle: the graphics device does not start\n");
        return false;
    }
    fixtures::pfxScene_MountPack(folder);
    if (!fixtures::menuTool_Start("menu_idle", folder, width, height)) return false;
    // The program's clock: the 33 ms system timer the menus' pumps count and the sound refills run on.
    sys_StartClock();
    sys_SetTimerPeriod(33);
    sys_StartTimer();
    cfg_Read();
    cfg_Settings.no_anim = 1;  // the intro is not what is measured
    fixtures::menuTool_ApplySettings();
    fixtures::menuTool_StartSound(g_idle.nullSound ? plat_AudioOutNull() : plat_AudioOutSdl());
    return true;
}

// Runs this tool once for every screen the menus name, each in a process of its own, and prints
// each run's line after the screen's name. `options`: what every run is given besides the screen.
int idleEvery(const char* self, const char* folder, const std::string& options) {
    const std::string base = std::string("'") + self + "' '" + folder + "'";
    std::vector<std::string> screens;
    if (FILE* p = popen((base + " --list").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, p)) {
            std::string name = line;
            while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
            if (!name.empty() && name.find('\'') == std::string::npos) screens.push_back(name);
        }
        pclose(p);
    }
    if (screens.empty()) {
        std::fprintf(stderr, "menu_idle: the menus name no screen\n");
        return 1;
    }
    for (const std::string& screen : screens) {
        std::string result = "no result";
        if (FILE* p = popen((base + options + " --screen '" + screen + "' 2>/dev/null").c_str(), "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, p))
                if (std::strncmp(line, "menu_idle: ", 11) == 0) result = line + 11;
            pclose(p);
        }
        while (!result.empty() && result.back() == '\n') result.pop_back();
        std::printf("%-16s %s\n", screen.c_str(), result.c_str());
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    main_RegisterClasses();  // the item classes and models bind the game's functions
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: menu_idle <folder> [--seconds N] [--null] [--null-sound] [--always] [--from-start] "
                     "[--screen NAME] "
                     "[--still WINDOW]... "
                     "| --every | --list\n");
        return 2;
    }
    double seconds = 10.0;
    GfxBackend backend = GFX_BACKEND_GL;
    bool every = false;
    std::string everyOptions;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
            if (!(seconds >= 0.5 && seconds <= 600.0)) {
                std::fprintf(stderr, "menu_idle: --seconds takes 0.5 to 600\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--always") == 0) {
            g_idle.always = true;
        } else if (std::strcmp(argv[i], "--from-start") == 0) {
            g_idle.fromStart = true;
        } else if (std::strcmp(argv[i], "--null") == 0) {
            backend = GFX_BACKEND_NULL;
        } else if (std::strcmp(argv[i], "--null-sound") == 0) {
            g_idle.nullSound = true;
        } else if (std::strcmp(argv[i], "--still") == 0 && i + 1 < argc) {
            g_idle.still.emplace_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--screen") == 0 && i + 1 < argc) {
            g_idle.screen = argv[++i];
        } else if (std::strcmp(argv[i], "--list") == 0) {
            g_idle.list = true;
        } else if (std::strcmp(argv[i], "--every") == 0) {
            every = true;
        } else {
            std::fprintf(stderr, "menu_idle: bad option %s\n", argv[i]);
            return 2;
        }
    }
    if (every) {
        if (std::find(argv + 2, argv + argc, std::string("--null")) != argv + argc) everyOptions += " --null";
        if (std::find(argv + 2, argv + argc, std::string("--always")) != argv + argc) everyOptions += " --always";
        if (g_idle.nullSound) everyOptions += " --null-sound";
        if (std::find(argv + 2, argv + argc, std::string("--from-start")) != argv + argc)
            everyOptions += " --from-start";
        char secondsText[32];
        std::snprintf(secondsText, sizeof secondsText, " --seconds %g", seconds);
        char self[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) {
            std::fprintf(stderr, "menu_idle: cannot find its own program file\n");
            return 1;
        }
        return idleEvery(self, argv[1], everyOptions + secondsText);
    }
    g_idle.null = backend == GFX_BACKEND_NULL;
    if (!idleSetUp(argv[1], backend, 800, 600)) return 1;
    g_idleState = fe_MainMenu;
    g_idleState.init = idleInit;
    g_idleState.frame = idleFrame;
    if (g_idle.always) g_idleState.draw = idleDrawAlways;

    // A helper thread posts the tallies (only the null device's presents need them) and, when the
    // time is over, the quit to the main thread's message pump; the time runs from the first
    // measured frame. On the GL device it sleeps the whole time: its own wake-ups are no part of
    // what the menu costs.
    std::thread timer([seconds] {
        if (g_idle.list) return;
        while (!g_idle.started.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (!g_idle.null) {
                std::this_thread::sleep_until(end);
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            sys_PostCall(idleTally, 0);
        }
        sys_PostCall(idleQuit, 0);
    });
    loop_Run(&g_idleState);
    if (g_idle.list) {
        timer.join();
        sys_StopTimer();
        fixtures::menuTool_Stop();
        return 0;
    }
    const double cpu = idleCpuSeconds() - g_idle.cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - g_idle.wallStart).count();
    g_idle.started.store(true);
    timer.join();
    idleTally(0);
    const uint32_t renders = menu_State.renders - g_idle.rendersAt;
    std::printf("menu_idle: %s, %s%s, screen %s, %.2f s: cpu %.3f s (%.2f%% of a core), passes/s %d, menu renders %u",
                g_idle.null ? "null device" : "offscreen GL", idleSoundName().c_str(),
                g_idle.always ? ", every pass drawn" : "", g_idle.measured.c_str(), wall, cpu,
                wall > 0 ? 100.0 * cpu / wall : 0.0, loop_Timing.stats.passesPerSecond, renders);
    if (g_idle.null) std::printf(", presents %lld", static_cast<long long>(g_idle.presents));
    std::printf("\n");
    sys_StopTimer();
    fixtures::menuTool_Stop();
    return 0;
}
