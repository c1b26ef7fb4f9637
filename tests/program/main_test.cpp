#include "program/main.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ai/aiveh.h"
#include "autores_writer.h"
#include "client/client.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/path.h"
#include "engine/pff.h"
#include "engine/scramble.h"
#include "engine/sys.h"
#include "engine/text.h"
#include "font_writer.h"
#include "frontend/fe.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "gfx/ghw.h"
#include "hud/hud.h"
#include "mission/mission.h"
#include "mission/mission_controls.h"
#include "net/msg.h"
#include "net/net.h"
#include "net/netsock.h"
#include "net/netsock_local.h"
#include "net/netsvc.h"
#include "particles/pfx.h"
#include "pff_writer.h"
#include "platform/gfxdev.h"
#include "platform/gfxdev_null.h"
#include "platform/window.h"
#include "sample_data.h"
#include "scratch.h"
#include "server/server.h"
#include "textbank_writer.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

const char kEarlyErr[] = "line one\r\nline two\r\nline three\r\nline four\r\nline five\r\n";

// Every switch flag back to its start value.
void resetFlags() {
    main_Reset();
    main_PackList[0][0] = '\0';
    server_ModName[0] = '\0';
    fe_AutoRestart = 0;
    msg_Reset();
    server_PuntLogOn = 0;
    ovl_SaveScores = 0;
    pfx_Reset();
    hud_SetMode(0xFFFFFFFFu);
    sys_State.stackTraceOn = 1;
    loadscr_ShowBar = 0;
    mission_RecordSwitch = mission_PlaybackSwitch = 0;
    mission_PlaybackFile[0] = 0;
    netsock_SetJoinsPerAddress(0);
}

int parse(const char* line) {
    resetFlags();
    main_SetCommandLine(line);
    return main_ParseCommandLine();
}

TEST(CommandLine, SwitchTable) {
    struct Case {
        const char* line;
        const char* expected;  // the flags that are set, in a fixed order
    } cases[] = {
        {"prog", ""},
        {"prog /D /w /nohud", "D w NOHUD"},
        {"prog /NOHUD /W /d", "D w NOHUD"},  // any letter case
        {"/nohud /w", "w"},                  // word 0 is the program path
        {"prog /noreload /autorestart /BADPACKETS /shadowmap /S /2 /NOPARTICLES /VIDTEST /LOADBAR /16",
         "noreload autorestart BADPACKETS shadowmap S 2 NOPARTICLES VIDTEST LOADBAR 16"},
        {"prog /NOSTACKTRACE", "NOSTACKTRACE"},
        {"prog /NOSTACKTRACE /STACKTRACE", ""},
        {"prog /w ; /nohud", "w"},      // ";" ends the line
        {"prog /w // /nohud", "w"},     // so does "//"
        {"prog /w,/nohud", "w NOHUD"},  // commas separate
        {"prog \"/nohud\"", "NOHUD"},   // quotes group and are removed
        {"prog /mod ctf", "mod=ctf"},
        {"prog /mod abcdefghijkl /w", "w"},  // 12 characters: consumed, nothing changes
        {"prog /mod abcdefghijk", "mod=abcdefghijk"},
        {"prog /mod", ""},
        // The switches after "/mod" in the table are compared with its value word.
        {"prog /mod /w", "w mod=/w"},
        {"prog /mod /D", "mod=/D"},  // "/D" comes before "/mod" in the table
        {"prog /r /P kqvrc003.rcf", "r p=kqvrc003.rcf"},
        {"prog /p", ""},
        {"prog /joinlimit 2 /w", "w joinlimit=2"},
        {"prog /JOINLIMIT 0", ""},
        {"prog /joinlimit -3", ""},
        {"prog /joinlimit two /w", "w"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(1, parse(c.line)) << c.line;
        std::vector<std::string> set;
        if (main_State.looseFirst) set.push_back("D");
        if (main_State.noReload) set.push_back("noreload");
        if (main_State.windowed) set.push_back("w");
        if (fe_AutoRestart) set.push_back("autorestart");
        if (msg_State.showCounters) set.push_back("BADPACKETS");
        if (main_State.shadowMap) set.push_back("shadowmap");
        if (ovl_SaveScores) set.push_back("S");
        if (main_State.adapter == 1) set.push_back("2");
        if (pfx_State.disabled) set.push_back("NOPARTICLES");
        if (main_State.vidTest) set.push_back("VIDTEST");
        if (hud_GetMode() == 0) set.push_back("NOHUD");
        if (!sys_State.stackTraceOn) set.push_back("NOSTACKTRACE");
        if (loadscr_ShowBar) set.push_back("LOADBAR");
        if (main_State.colorDepth == 16) set.push_back("16");
        if (mission_RecordSwitch) set.push_back("r");
        if (mission_PlaybackSwitch) set.push_back(std::string("p=") + mission_PlaybackFile);
        if (netsock_State.joinsPerAddress) set.push_back("joinlimit=" + std::to_string(netsock_State.joinsPerAddress));
        if (main_PackList[0][0]) {
            EXPECT_EQ(std::string(server_ModName) + ".pff", main_PackList[0]) << c.line;
            set.push_back(std::string("mod=") + server_ModName);
        }
        std::string joined;
        for (const std::string& s : set) joined += (joined.empty() ? "" : " ") + s;
        EXPECT_EQ(c.expected, joined) << c.line;
    }
    resetFlags();
}

// The command-line stage stores the developer gateway file as the overrides that the start-up
// gateway step applies, and registers both network drivers (the peer-session one over UDP).
TEST(CommandLine, DeveloperGatewayAndNetworkDrivers) {
    const GatewaySettings saved = netsvc_State.gateway;
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::writeFile(dir.file("_devlark.txt"), "127.0.0.9 7001\r\n"));
    ASSERT_EQ(1, parse("prog"));
    netsvc_ReadGatewayOverride();
    EXPECT_STREQ("127.0.0.9", netsvc_State.gateway.host);
    EXPECT_EQ(7001, netsvc_State.gateway.port);
    netsvc_State.gateway = saved;
    EXPECT_EQ(0, net_SelectDriver(NET_DRIVER_DIRECTPLAY));
    net_Shutdown();
}

TEST(CommandLine, FillsVersionTitleAndHeapSizes) {
    ASSERT_EQ(1, parse("prog"));
    EXPECT_STREQ("Brannoch, ", sys_State.title);
    EXPECT_STREQ("V1.5.0.5", sys_State.version);
    EXPECT_STREQ("R1_5_0_5", sys_State.mapStem);
    EXPECT_STREQ("V1.5.0", main_VersionShort);
    EXPECT_EQ(0x01050005u, main_VersionNumber);
    EXPECT_EQ(0x20000000u, sys_State.mainHeapSize);
    EXPECT_EQ(0x200000u, sys_State.tempHeapSize);
    EXPECT_EQ(0x100000u, sys_State.sysHeapSize);
}

TEST(CommandLine, HelpAndSystemBoxesEndTheProgram) {
    CaptureStderr();
    EXPECT_EQ(0, parse("prog /?"));
    EXPECT_EQ(
        "Command Line Parameters: "
        "/d             - Read resources form directory instead of pff.\n"
        "/r             - Record demo (single player only)\n"
        "/p filename    - Playback demo.\n"
        "/l             - Turn on error log.\n"
        "/s             - Turn on save scores mode.\n"
        "/vt\t\t\t- record tgas of playback./sys           - Get system information.\n"
        "/?             - Show this list.\n",
        GetCapturedStderr());

    CaptureStderr();
    EXPECT_EQ(0, parse("prog /sys /?"));
    const std::string out = GetCapturedStderr();
    EXPECT_EQ(0u, out.find("System Information: OS: ")) << out;
    EXPECT_NE(std::string::npos, out.find("\nNum CPU's: "));
    EXPECT_NE(std::string::npos, out.find("\nPage File Mem: "));
    EXPECT_EQ(std::string::npos, out.find("Command Line Parameters"));  // only the first box
}

TEST(CommandLine, PuntLogStartsAfresh) {
    testutil::ScratchDir dir;
    testutil::writeFile("_PUNT.TXT", "old line\r\n");
    ASSERT_EQ(1, parse("prog /PUNT.TXT"));
    const std::string text = testutil::readText("_PUNT.TXT");
    EXPECT_EQ(std::string::npos, text.find("old line"));
    ASSERT_GE(text.size(), 14u);
    EXPECT_EQ(" : START : \r\n", text.substr(text.size() - 13)) << text;
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[text.size() - 14])));  // ctime form, line break cut
    resetFlags();
}

TEST(StartupErrors, ListFormatsAndDropsBeyondSixtyFour) {
    main_ClearStartupErrors();
    main_AddStartupError(STARTUP_MEMORY_FAILED, "trn_Load", "terrain.pol");
    main_AddStartupError(STARTUP_FILE_NOT_FOUND, "mission", nullptr);
    main_AddStartupError(STARTUP_TOO_MUCH_MEMORY, "heap", "");
    EXPECT_STREQ("trn_Load: Memory allocation failed - 'terrain.pol'", main_GetStartupErrorText(0));
    EXPECT_STREQ("mission: Critical file not found", main_GetStartupErrorText(1));
    EXPECT_STREQ("heap: Too much memory allocated", main_GetStartupErrorText(2));
    EXPECT_EQ(nullptr, main_GetStartupErrorText(3));
    EXPECT_EQ(nullptr, main_GetStartupErrorText(-1));
    const std::string longDetail(100, 'x');
    for (int i = 0; i < 70; ++i) main_AddStartupError(STARTUP_MEMORY_FAILED, "m", longDetail.c_str());
    EXPECT_EQ(64, main_GetStartupErrorCount());
    EXPECT_EQ("m: Memory allocation failed - '" + std::string(63, 'x') + "'", main_GetStartupErrorText(63));
    main_ClearStartupErrors();
}

TEST(KeyboardDevice, ReportRaisesTheKeySetFlagOnOneFourteenOne) {
    struct Case {
        int a, b, c, flag;
    } cases[] = {{1, 14, 1, 1}, {0x301, 0x70E, 0x101, 1}, {1, 14, 2, 0}, {2, 14, 1, 0}};
    EXPECT_EQ(1, main_KeyDeviceAccept());
    for (const Case& k : cases) {
        main_KeySetFlag = 0;
        EXPECT_EQ(0, main_KeyDeviceReport(k.a, k.b, k.c));  // no device: registration fails
        EXPECT_EQ(k.flag, main_KeySetFlag) << k.a << " " << k.b << " " << k.c;
    }
    main_KeySetFlag = 0;
}

TEST(EarlyError, ShowsTheLineOrSaysWhatIsMissing) {
    struct Case {
        const char* file;  // null: no "earlyerr.txt"
        int line;
        const char* shown;
    } cases[] = {
        {kEarlyErr, 3, ": line three\n"},
        {kEarlyErr, 1, ": line one\n"},
        {nullptr, 3, ": Error: Unable to open EARLYERR.TXT\n"},
        {"only\n", 4, ": Error: EARLYERR.TXT has no line 4\n"},  // never an unfilled buffer
        {"", 1, ": Error: EARLYERR.TXT has no line 1\n"},
    };
    for (const Case& c : cases) {
        testutil::ScratchDir dir;
        if (c.file) testutil::writeFile("earlyerr.txt", c.file);
        CaptureStderr();
        main_EarlyError(c.line);
        EXPECT_EQ(c.shown, GetCapturedStderr());
    }
}

// Each pack is looked for under its bare name, then under "MOD\", then in the asset folder, and
// lands in the archive slot of its list position (0 the mod, then exp4 .. exp1, localres,
// resource). Files are placed on disk; each slot is checked for the path that was mounted.
TEST(PackFiles, OpensTheListAndReportsWhenNoneOpened) {
    ASSERT_EQ(0, mem_InitSys());       // pack records live in "SYSMEM"
    const char* kAsset = "D:\\kqamr";  // the drive stands for the asset root below
    struct Case {
        const char* what;
        std::vector<std::string> files;  // host paths, relative to the scratch folder
        const char* mod;
        std::vector<std::string> slots;  // the path mounted in archive slots 0..6, "" for none
        int result;
    } cases[] = {
        {"nothing anywhere", {}, "", {"", "", "", "", "", "", ""}, 1},
        {"bare names", {"resource.pff", "exp4.pff"}, "", {"", "exp4.pff", "", "", "", "", "resource.pff"}, 0},
        {"the mod first, from MOD",
         {"MOD/ctf.pff", "MOD/exp1.pff"},
         "ctf.pff",
         {"MOD\\ctf.pff", "", "", "", "MOD\\exp1.pff", "", ""},
         0},
        {"the asset folder last",
         {"root/kqamr/localres.pff", "root/kqamr/exp3.pff", "exp2.pff"},
         "",
         {"", "", "D:\\kqamr\\exp3.pff", "exp2.pff", "", "D:\\kqamr\\localres.pff", ""},
         0},
        {"bare before MOD before the asset folder",
         {"exp4.pff", "MOD/exp4.pff", "root/kqamr/exp4.pff", "MOD/exp3.pff", "root/kqamr/exp3.pff"},
         "",
         {"", "exp4.pff", "MOD\\exp3.pff", "", "", "", ""},
         0},
        {"other names open nothing", {"other.pff", "MOD/other.pff"}, "", {"", "", "", "", "", "", ""}, 1},
        {"a mod name not on disk", {"resource.pff"}, "gone.pff", {"", "", "", "", "", "", "resource.pff"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::ScratchDir dir;
        path_SetAssetRoot((dir.path() + "/root").c_str());
        path_ForgetCache();
        for (const std::string& f : c.files) {
            const size_t slash = f.rfind('/');
            if (slash != std::string::npos) std::filesystem::create_directories(f.substr(0, slash));
            ASSERT_TRUE(fixtures::pff_WriteFile(f, {{"who.txt", {1}}}));
        }
        snprintf(main_PackList[0], sizeof main_PackList[0], "%s", c.mod);
        EXPECT_EQ(c.result, main_OpenPackFiles(kAsset));
        for (int i = 0; i < 7; ++i) {
            const PffArchive* a = file_GetArchive(i);
            EXPECT_EQ(c.slots[size_t(i)], a ? std::string(a->path) : std::string()) << "slot " << i;
        }
        main_Shutdown();  // closes what opened
        for (int i = 0; i < 7; ++i) EXPECT_EQ(nullptr, file_GetArchive(i)) << "slot " << i << " after the shutdown";
    }
    path_SetAssetRoot("");
    path_ForgetCache();
    main_PackList[0][0] = '\0';
}

// --- Start-up and shutdown orders ---------------------------------------------------------------

std::vector<std::string> g_trace;
std::string g_failing;
// Records each step as its name, followed by its arguments where they matter.
int recordStep(const char* name, const char* args) {
    g_trace.push_back(args[0] ? std::string(name) + " " + args : std::string(name));
    return g_failing != name;
}

std::string hex32(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}
std::string pointerText(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return p ? text : "null";
}

// A clock that moves a millisecond at every reading, so that every loop state gets its steps.
unsigned g_startupNow = 0;
unsigned startupNow() { return ++g_startupNow; }
void startupSleep(unsigned ms) { g_startupNow += ms; }

class StartupOrder : public ::testing::Test {
protected:
    void SetUp() override {
        resetFlags();
        g_trace.clear();
        g_failing.clear();
        main_SetStepHook(recordStep);
        sys_SetClock(startupNow, startupSleep);
        missionclock_State.exitCode = 2;  // the first loop state ends at once
        testutil::writeFile("earlyerr.txt", kEarlyErr);
        fixtures::pff_WriteFile("resource.pff", {});
        // The video mode needs a main window; the null graphics device draws nothing.
        gfx_SetDefaultBackend(GFX_BACKEND_NULL);
        if (!sys_State.window) sys_State.window = plat_WindowCreate("main", 0, 0, 64, 48, PLAT_WINDOW_HIDDEN);
    }
    void TearDown() override {
        plat_WindowDestroy(sys_State.window);
        sys_State.window = nullptr;
        main_SetStepHook(nullptr);
        sys_SetClock(nullptr, nullptr);
        missionclock_State.exitCode = 0;
        resetFlags();
    }
    std::string run() {
        char line[] = "prog";
        CaptureStderr();
        main_GameMain(line);
        return GetCapturedStderr();
    }
    testutil::ScratchDir dir_;
};

const std::vector<std::string> kInitOrder = {
    "mem_Init", "mem_InitTemp", "mem_InitSys", "math_InitSinTable", "input_ResetKeyboard", "file_Init",
    "input_InitDirectInput", "ffb_Init", "ffb_OpenSharedBlock", "keyboard device", "pump_messages", "server_Start",
    "client_Start", "objdraw_InitFixedMatrix1", "objdraw_InitFixedMatrix2", "assets.cd and CC.BIN", "cmd_ArrangeTable",
    "main_OpenPackFiles", "text_LoadBank gameerr.bin 4096", "text_LoadBank gametext.bin 4096",
    "text_LoadBank keyhelp.bin 4096", "keymap_Init", "netsvc_ReadGatewayOverride", "loadout_LoadWeaponDefs", "cfg_Read",
    // A first start names no 3D device in the settings: the video test runs.
    "swap-file warning", "main_EnumDevices", "vidtest_Run", "cfg_BuildResolutionList", "world-sound start values",
    // The definitions are read with the definition files' seed; names come from the game text bank
    // (none in this run: its check with a bank is below).
    "itemdef_Load items.def " + hex32(kScrambleDefinitionSeed), "itemdef_LoadNames null",
    "itemdef_LoadHitPointFile hparmdta.csv " + hex32(kScrambleDefinitionSeed), "font_Init", "itemdef_BindClasses",
    "server_LoadTeamNames", "hooks", "main_SetVideoMode", "sys_HideCursor", "audio_Start", "input_ScrollLockOff"};
const std::vector<std::string> kShutdownOrder = {"powerup_FreeDefs",
                                                 "ammodef_FreeAll",
                                                 "audio_StopAll",
                                                 "music_Stop",
                                                 "sys_StopTimer",
                                                 "audio_Stop",
                                                 "pfx_Shutdown",
                                                 "ffb_Reset",
                                                 "ffb_CloseSharedBlock",
                                                 "ffb_Release",
                                                 "input_ReleaseDirectInput",
                                                 "ghw_DestroyDevice",
                                                 "ghw_Shutdown",
                                                 "pump_messages",
                                                 "net_Shutdown",
                                                 "server_WriteBannedFile",
                                                 "sys_ShowCursor",
                                                 "input_ScrollLockOff",
                                                 "input_SetNumLock",
                                                 "input_CapsLockOff",
                                                 "pff_Close"};

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(StartupOrder, FullRunInitialisesRunsTheLoopAndShutsDownInOrder) {
    const std::string out = run();
    const auto expected = concat({{"score_LoadTable", "dcb_AllocArrays"},
                                  kInitOrder,
                                  {"charattr_Load", "loop_Run MainMenu", "cfg_Write"},
                                  kShutdownOrder,
                                  {"dcb_FreeArrays", "score_FreeTable"}});
    EXPECT_EQ(expected, g_trace);
    EXPECT_STREQ("SYSDUMP.TXT", sys_State.dumpFile);
    EXPECT_EQ(1, mission_ShutdownFlag);
    EXPECT_EQ(nullptr, sys_State.destroyHook);                // cleared first by the shutdown
    EXPECT_NE(std::string::npos, out.find(": line five\n"));  // no "gameerr.bin" yet
}

TEST_F(StartupOrder, StartUpEmptiesTheSharedFontsSizesTheCanvasAndHooksTheNetCounters) {
    for (FontHandle& h : font_State.shared) h = FontHandle{nullptr, 2, 2};
    testutil::writeFile("_VIDTEST.TXT", "x");  // the settings' 640 x 480 stays: no video test picks a size
    run();
    for (const FontHandle& h : font_State.shared) EXPECT_EQ(0.0f, h.xScale);
    EXPECT_EQ(640, draw2d_State.screen.width);
    EXPECT_EQ(479, draw2d_State.screen.clipBottom);
    // The vehicles' target choice asks the client whether it is stopping: its lost connection.
    ASSERT_NE(nullptr, aiveh_State.hooks.clientStopped);
    client_State.connectionLost = 1;
    EXPECT_EQ(1, aiveh_State.hooks.clientStopped());
    client_State.connectionLost = 0;
    EXPECT_EQ(0, aiveh_State.hooks.clientStopped());

    // The counters draw in the text font through the canvas.
    ASSERT_EQ(0, ghw_Init());
    ASSERT_EQ(0, ghw_CreateDevice(nullptr, sys_State.window, 0, 640, 480, 1, 1, 3, 0));
    const std::vector<uint8_t> file = fixtures::makeFont(fixtures::blockFont(8, 12));
    GFont* font = ghw_FontCreate();
    ASSERT_EQ(0, ghw_FontLoad(font, file.data(), file.size()));
    font_State.shared[FONT_TEXT] = FontHandle{font, 1, 1};
    server_SetNetworked(1);
    msg_State.showCounters = 1;
    ghw_BeginScene();
    gfxnull_ClearCalls(ghw_GetDevice());
    msg_DrawNetCounters();
    ghw_EndScene();
    server_SetNetworked(0);
    msg_State.showCounters = 0;
    bool drew = false;
    for (const GfxCall& c : *gfxnull_Calls(ghw_GetDevice())) drew = drew || c.op == GFXCALL_DRAW;
    EXPECT_TRUE(drew);
    EXPECT_EQ(0xFF7F7F7Fu, font->lastStyle[0]);  // white, halved for the glyph material
    font_Free(&font_State.shared[FONT_TEXT]);
    ghw_DestroyDevice();
    ghw_Shutdown();
}

TEST_F(StartupOrder, LoadsTheThreeTextBanksFromThePackFile) {
    ASSERT_TRUE(fixtures::writeStartupTextBanks("."));
    std::vector<fixtures::PffWriterEntry> banks;
    for (const char* name : {"gameerr.bin", "gametext.bin", "keyhelp.bin"})
        banks.push_back({name, testutil::readFile(name)});
    ASSERT_TRUE(fixtures::pff_WriteFile("resource.pff", banks));
    const std::string out = run();
    EXPECT_EQ(std::string::npos, out.find(": line five\n")) << out;
    ASSERT_NE(nullptr, text_State.errorBank);
    ASSERT_NE(nullptr, text_State.gameBank);
    ASSERT_NE(nullptr, text_State.keyHelpBank);
    EXPECT_NE(nullptr, text_Find(text_State.errorBank, "MP Errors", "BBONLY"));
    EXPECT_STREQ("Blue", text_Get("Team Names", "TEAM001"));
    EXPECT_STREQ("Esc", text_GetKeyHelp("Keys", "ESCAPE", "?"));
    // The item names are read from the game text bank, not another one.
    EXPECT_NE(g_trace.end(),
              std::find(g_trace.begin(), g_trace.end(), "itemdef_LoadNames " + pointerText(text_State.gameBank)));
}

TEST_F(StartupOrder, LooseFilesSwitchAndVideoTestAddTheirSteps) {
    resetFlags();
    main_State.looseFirst = 1;
    main_State.vidTest = 1;
    run();
    auto at = [](const char* name) { return std::find(g_trace.begin(), g_trace.end(), name) - g_trace.begin(); };
    EXPECT_EQ(at("main_OpenPackFiles") + 1, at("file_SetLooseFirst"));
    EXPECT_EQ(at("main_EnumDevices") + 1, at("vidtest_Run"));
}

TEST_F(StartupOrder, FailingStepsEndInitialisationButShutdownStillRuns) {
    struct Case {
        const char* failing;
        bool vidTest;
        const char* lastInitStep;
        bool settingsWritten;
        const char* shown;
    } cases[] = {
        {"mem_Init", false, "mem_Init", false, ": line three\n"},
        {"main_EnumDevices", false, "main_EnumDevices", true, nullptr},
        {"vidtest_Run", true, "vidtest_Run", true, nullptr},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        main_State.vidTest = c.vidTest;
        g_failing = c.failing;
        const std::string out = run();
        const auto last = std::find(g_trace.begin(), g_trace.end(), c.lastInitStep);
        ASSERT_NE(g_trace.end(), last) << c.failing;
        std::vector<std::string> after(last + 1, g_trace.end());
        const auto expected =
            concat({c.settingsWritten ? std::vector<std::string>{"cfg_Write"} : std::vector<std::string>{},
                    kShutdownOrder,
                    {"dcb_FreeArrays", "score_FreeTable"}});
        EXPECT_EQ(expected, after) << c.failing;
        if (c.shown) {
            EXPECT_NE(std::string::npos, out.find(c.shown)) << out;
        }
    }
}

TEST_F(StartupOrder, AutoRestartResumesInPreMenuOnlyWithItsFile) {
    fe_AutoRestart = 1;
    run();
    EXPECT_NE(g_trace.end(), std::find(g_trace.begin(), g_trace.end(), "loop_Run MainMenu"));

    g_trace.clear();
    fixtures::AutoResFixture host;  // a dedicated host's file; any other is ignored
    host.missions = {{"m1.bms", "", 0}};
    const std::vector<uint8_t> bytes = fixtures::autoResFile(host);
    testutil::writeFile("autores.bin", bytes.data(), bytes.size());
    fe_AutoRestart = 1;
    run();
    const auto from = std::find(g_trace.begin(), g_trace.end(), "charattr_Load");
    ASSERT_NE(g_trace.end(), from);
    // A dedicated host has no listener: its sound output is closed before the mission starts.
    const std::vector<std::string> expected = {
        "charattr_Load",   "fe_Restart",          "profile_Read", "mpmenu_ReadAutoRestart",
        "audio_RunSilent", "mission_StartServer", "fe_Stop",      "loop_Run PreMenu"};
    EXPECT_EQ(expected, std::vector<std::string>(from, from + 8));
}

// --- The program itself ------------------------------------------------------------------------------

// True when the process has a handler installed for the signal.
bool catchesSignal(pid_t pid, int sig) {
    const std::string status = testutil::readText("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("SigCgt:");
    if (at == std::string::npos) return false;
    const unsigned long long mask = std::strtoull(status.c_str() + at + 7, nullptr, 16);
    return (mask >> (sig - 1)) & 1;
}

// Runs the built program in the working folder, with `env` added to its environment; returns its
// exit status, or -1.
// Runs the program; with `termAfterMs` it gets SIGTERM after that time, or as soon as `stopEarly`
// answers true.
int runProgram(const std::vector<std::string>& args, int termAfterMs, std::string* err,
               const std::vector<std::pair<std::string, std::string>>& env = {},
               const std::function<bool()>& stopEarly = nullptr) {
    const std::string program = testutil::buildDir() + "/brannoch";
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        // Under the sanitizers the program's leak check at exit cannot name the frames of the GL
        // drivers SDL has unloaded by then; these tests are about exit codes and messages.
        setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        dup2(pipeFd[1], 2);
        close(pipeFd[0]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeFd[1]);
    if (termAfterMs > 0) {
        // SIGTERM goes once the program catches it (a slow start must not meet the default action).
        for (int i = 0; i < 1000 && !catchesSignal(pid, SIGTERM); ++i) usleep(10 * 1000);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(termAfterMs);
        while (std::chrono::steady_clock::now() < deadline && !(stopEarly && stopEarly())) usleep(20 * 1000);
        kill(pid, SIGTERM);
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(pipeFd[0], buf, sizeof buf)) > 0) err->append(buf, static_cast<size_t>(n));
    close(pipeFd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, HelpAndSystemBoxesExitZeroWithoutAWindow) {
    testutil::ScratchDir dir;
    std::string err;
    EXPECT_EQ(0, runProgram({"/?"}, 0, &err));
    EXPECT_EQ(0u, err.find("Command Line Parameters: /d ")) << err;
    err.clear();
    EXPECT_EQ(0, runProgram({"/SYS"}, 0, &err));
    EXPECT_EQ(0u, err.find("System Information: ")) << err;
}

TEST(Program, RunsHeadlessUntilTerminatedAndEndsCleanly) {
    testutil::ScratchDir dir;
    testutil::writeFile("earlyerr.txt", kEarlyErr);
    fixtures::pff_WriteFile("resource.pff", {});
    std::string err;
    EXPECT_EQ(0, runProgram({"/w"}, 2000, &err)) << err;  // time for a slow start-up under the sanitizers
}

// SDL's disk driver stands in for a sound card: the sample data's menu music reaches the device.
TEST(Program, SampleDataMakesASound) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string heard = dir.file("heard.raw");
    const auto loudSamples = [&heard] {
        const std::vector<uint8_t> out = testutil::readFile(heard);
        size_t loud = 0;
        for (size_t i = 0; i + 1 < out.size(); i += 2) loud += std::abs(int16_t(out[i] | out[i + 1] << 8)) > 100;
        return loud;
    };
    const size_t halfSecond = 22050;  // of stereo samples
    std::string err;
    // A slow start (sanitizers, a loaded machine) only makes the wait longer.
    EXPECT_EQ(0, runProgram({"/w"}, 60000, &err, {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", heard}},
                            [&] { return loudSamples() > halfSecond; }))
        << err;
    EXPECT_GT(loudSamples(), halfSecond);
}

TEST(Program, NoPackFileEndsWithTheEarlyErrorAndExitCodeMinusOne) {
    testutil::ScratchDir dir;
    testutil::writeFile("earlyerr.txt", kEarlyErr);
    std::string err;
    EXPECT_EQ(255, runProgram({"/w"}, 0, &err));
    EXPECT_NE(std::string::npos, err.find(": line four\n")) << err;
}

}  // namespace
