// Program start-up and shutdown: the command line, the ordered start-up and the game sequence.
#include "program/main.h"
#include "program/gunship_hooks.h"
#include "program/mission_hooks.h"
#include "program/run_script.h"
#include "program/sound_world.h"
#include "program/squad_hooks.h"
#include "program/status_hooks.h"
#include "wire/mpwire.h"

#include <strings.h>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "ai/ai_classes.h"
#include "ai/aiveh.h"
#include "ai/gunship.h"
#include "character/character_classes.h"
#include "character/charattr.h"
#include "character/cmd.h"
#include "character/player.h"
#include "client/client.h"
#include "client/gunship_net.h"
#include "engine/audio.h"
#include "engine/bytes.h"
#include "engine/containers.h"
#include "engine/crash_prepare.h"
#include "engine/ffb.h"
#include "engine/file.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/mem.h"
#include "engine/mixer.h"
#include "engine/music.h"
#include "engine/path.h"
#include "engine/pff.h"
#include "engine/scramble.h"
#include "engine/startup.h"
#include "engine/sys.h"
#include "engine/text.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "frontend/fe.h"
#include "frontend/mpmenu.h"
#include "gfx/canvas.h"
#include "gfx/display.h"
#include "gfx/font.h"
#include "gfx/ghw.h"
#include "hud/hud.h"
#include "hud/hud_marks.h"
#include "mission/kill.h"
#include "mission/loadscr.h"
#include "mission/mission.h"
#include "mission/mission_controls.h"
#include "mission/notes.h"
#include "net/dplay.h"
#include "net/inet.h"
#include "net/msg.h"
#include "net/net.h"
#include "net/netsock.h"
#include "net/netsvc.h"
#include "particles/pfx.h"
#include "particles/pfx_device.h"
#include "platform/crash.h"
#include "platform/gfxdev.h"
#include "platform/keydevice.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "program/loop.h"
#include "render/device_steps.h"
#include "server/mpnet.h"
#include "server/outgoing.h"
#include "server/score.h"
#include "server/server.h"
#include "server/wreck_net.h"
#include "terrain/noop.h"
#include "weapons/loadout.h"
#include "weapons/weapon_classes.h"
#include "world/class_register.h"
#include "world/dcb.h"
#include "world/event_notes.h"
#include "world/faceowner.h"
#include "world/mission_load.h"
#include "world/world_state.h"

char main_VersionShort[16];
char main_VersionLong[16];
char main_MapStem[16];
const uint32_t main_VersionNumber = 0x01050005;

char main_PackList[kPackSlots][16] = {"",         "exp4.pff",     "exp3.pff",    "exp2.pff",
                                      "exp1.pff", "localres.pff", "resource.pff"};
char main_AssetFolder[4];
char main_CodeText[4];
uint32_t main_CodeWord = 0;
int32_t main_KeySetFlag = 0;
int32_t main_SettingsRead = 0;

static std::string g_commandLine;
static int32_t g_numLockAtStart = 0;
static MainStepHook g_stepHook = nullptr;
static const char kTitle[] = "Brannoch, ";
// The program's network games are told apart by this identifier.
static const uint8_t kApplicationGuid[16] = {0x6b, 0x51, 0x2e, 0x93, 0x0c, 0x4f, 0x4a, 0xd1,
                                             0x9e, 0x27, 0x55, 0xb8, 0x13, 0xc6, 0x70, 0x3a};

static PffArchive* g_packs[kPackSlots];

// --- Display -------------------------------------------------------------------------------------------

// The device list, for the main window and the adapter of the command line.
static int enumDevices() {
    MainDisplay& d = main_Display();
    d.window = sys_State.window;
    d.adapter = uint32_t(main_State.adapter);
    d.windowed = main_State.windowed;
    return main_EnumDevices();
}

// The device at the configured resolution; the settings' adapter only when it is listed. Without
// a device start-up cannot go on.
static int setVideoMode() {
    MainDisplay& d = main_Display();
    if (!main_State.adapter && cfg_State.deviceNo > 0 && cfg_State.deviceNo < main_DeviceList().count)
        d.adapter = uint32_t(cfg_State.deviceNo);
    if (ghw_DepthFormatName(cfg_Settings.bit_depth)[0] != '<') d.colourDepth = cfg_Settings.bit_depth;
    d.depthOverride = main_State.colorDepth;
    d.antialias = cfg_Settings.detail.antialias_mode;
    if (!main_SetVideoMode(cfg_Settings.game_res)) return 0;
    sys_SetDisplayMode(d.windowed, d.width, d.height);
    return 1;
}

// --- Steps ------------------------------------------------------------------------------------------

// The four shared font handles start empty (the mission loads them); the network counters draw in
// the text font on the screen canvas.
static int initFonts() {
    font_InitShared();
    msg_SetDrawTextHook([](int x, int y, const char* text) {
        draw2d_TextV(&draw2d_State.screen, x, y, 0, text, &font_State.shared[FONT_TEXT], 0xFFFFFFFFu, DRAW2D_LEFT);
    });
    return 1;
}

// Runs one named start-up or shutdown step; the step hook sees it first and may fail it.
static int step(const char* name, int (*fn)()) {
    if (g_stepHook && !g_stepHook(name, "")) return 0;
    return fn();
}

// One argument as the step hook sees it (see main_SetStepHook).
template <class A>
static void appendArg(std::string& out, const A& a) {
    char text[32];
    if constexpr (std::is_convertible_v<A, const char*>) {
        const char* str = a;
        out += str ? str : "null";
        return;
    } else if constexpr (std::is_pointer_v<A>) {
        if (!a) {
            out += "null";
            return;
        }
        str_Format(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a)));
    } else if constexpr (std::is_unsigned_v<A>) {
        str_Format(text, sizeof text, "0x%08X", static_cast<unsigned>(a));
    } else {
        str_Format(text, sizeof text, "%lld", static_cast<long long>(a));
    }
    out += text;
}

// Runs a step that is one call whose arguments matter: the step hook sees the arguments actually
// passed, so a test of the order also checks them. When the hook fails the step the call is
// skipped and the result is the type's empty value.
template <class R, class... P, class... A>
static R stepCall(const char* name, R (*fn)(P...), const A&... args) {
    if (g_stepHook) {
        std::string text;
        ((text += text.empty() ? "" : " ", appendArg(text, args)), ...);
        if (!g_stepHook(name, text.c_str())) return R();
    }
    return fn(args...);
}

void main_SetStepHook(MainStepHook hook) { g_stepHook = hook; }

void main_SetCommandLine(const char* text) { g_commandLine = text ? text : ""; }
const char* main_GetCommandLine() { return g_commandLine.c_str(); }

// --- Boxes ------------------------------------------------------------------------------------------

int main_MessageBox(PlatWindow* window, const char* text, const char* caption, int type) {
    sys_ForceShowCursor();
    const int r = plat_MessageBox(window, caption, text, type);
    sys_HideCursor();
    return r;
}

void main_DebugBox(const char* caption, const char* text) {
    main_MessageBox(sys_State.window, text ? text : "NULL", caption ? caption : "NULL", PLAT_MB_OK);
}

void main_EarlyError(int line) {
    char text[1024] = {};
    FILE* f = std::fopen("earlyerr.txt", "rt");
    if (!f) {
        str_Copy(text, sizeof text, "Error: Unable to open EARLYERR.TXT");
    } else {
        bool found = false;
        for (int n = 1; n <= line && std::fgets(text, sizeof text, f); ++n) found = n == line;
        std::fclose(f);
        if (found) {
            text[std::strcspn(text, "\r\n")] = '\0';
        } else {
            str_Format(text, sizeof text, "Error: EARLYERR.TXT has no line %d", line);
        }
    }
    main_MessageBox(sys_State.window, text, "", PLAT_MB_OK);
}

void main_ShowHelp() {
    char text[512];
    str_Format(text, sizeof text, "%s\n%s\n%s\n%s\n%s\n%s\n%s",
               "/d             - Read resources form directory instead of pff.",
               "/r             - Record demo (single player only)", "/p filename    - Playback demo.",
               "/l             - Turn on error log.", "/s             - Turn on save scores mode.",
               "/vt\t\t\t- record tgas of playback./sys           - Get system information.",
               "/?             - Show this list.");
    main_MessageBox(sys_State.window, text, "Command Line Parameters", PLAT_MB_OK);
}

void main_ShowSysInfo() {
    SysInfoRecord s{};
    sysinfo_Query(&s);
    char l[10][160];
    if (s.osPlatform == 1) {
        str_Format(l[0], sizeof l[0], "OS: Windows %i.%i, %s", s.osMajor, s.osMinor, s.servicePack);
    } else if (s.osPlatform == 2) {
        str_Format(l[0], sizeof l[0], "OS: NT %i.%i, %s", s.osMajor, s.osMinor, s.servicePack);
    } else {
        str_Format(l[0], sizeof l[0], "OS: %i.%i, %s", s.osMajor, s.osMinor, s.servicePack);
    }
    str_Format(l[1], sizeof l[1], "Num CPU's: %i", s.processors);
    str_Format(l[2], sizeof l[2], "CPU Vendor: %s", s.vendor);
    str_Format(l[3], sizeof l[3], "CPU type/family/model/stepping: %i/%i/%i/%i", s.processorType, s.family, s.model,
               s.stepping);
    if (s.cacheKnown) {
        str_Format(l[4], sizeof l[4], "L1 chip cache: %iK/%iK (code/data)\nL2 chip cache: %iK", s.l1CodeCacheKb,
                   s.l1DataCacheKb, s.l2CacheKb);
    } else {
        str_Copy(l[4], sizeof l[4], "chip cache: unknown");
    }
    str_Format(l[5], sizeof l[5], "MMX/3DNow/SIMD: %i/%i/%i", s.mmx, s.amd3DNow, s.simd);
    str_Format(l[6], sizeof l[6], "Physical Mem: %iK", static_cast<int>(s.totalPhysical >> 10));
    str_Format(l[7], sizeof l[7], "  Available: %iK", static_cast<int>(s.availablePhysical >> 10));
    str_Format(l[8], sizeof l[8], "Page File Mem: %iK", static_cast<int>(s.totalPageFile >> 10));
    str_Format(l[9], sizeof l[9], "  Available: %iK", static_cast<int>(s.availablePageFile >> 10));
    char text[1400];
    str_Format(text, sizeof text, "%s\n%s\n%s\n%s\n%s\n%s\n%s\n%s\n%s\n%s", l[0], l[1], l[2], l[3], l[4], l[5], l[6],
               l[7], l[8], l[9]);
    main_MessageBox(sys_State.window, text, "System Information", PLAT_MB_OK);
}

// --- Command line ----------------------------------------------------------------------------------

static int sw_LooseFirst() {
    main_SetLooseFirst();
    return 1;
}
static int sw_Frisk() {
    file_SetOpenLog(1);
    return 1;
}
static int sw_NoReload() {
    main_SetNoReload();
    return 1;
}
static int sw_Windowed() {
    main_SetWindowed();
    return 1;
}
static int sw_AutoRestart() {
    fe_AutoRestart = 1;
    return 1;
}
static int sw_BadPackets() {
    msg_SetShowCounters(1);
    return 1;
}
static int sw_PuntLog() {
    std::remove("_PUNT.TXT");
    server_PuntLogOn = 1;
    server_LogPunt(nullptr, "START", "");
    return 1;
}
static int sw_ShadowMap() {
    main_SetShadowMap();
    return 1;
}
static int sw_SaveScores() {
    ovl_SaveScores = 1;
    return 1;
}
static int sw_Sys() {
    main_ShowSysInfo();
    return 0;
}
static int sw_Help() {
    main_ShowHelp();
    return 0;
}
static int sw_SecondAdapter() {
    main_SetAdapter(1);
    return 1;
}
static int sw_NoParticles() {
    pfx_SetDisabled(1);
    return 1;
}
static int sw_VidTest() {
    main_SetVidTest();
    return 1;
}
static int sw_NoHud() {
    hud_SetMode(0);
    return 1;
}
static int sw_StackTrace() {
    sys_SetStackTrace(1);
    return 1;
}
static int sw_NoStackTrace() {
    sys_SetStackTrace(0);
    return 1;
}
static int sw_LoadBar() {
    loadscr_ShowBar = 1;
    return 1;
}
static int sw_Colour16() {
    main_SetColorDepth(16);
    return 1;
}
// "/nulldevice": the null graphics device, which draws nothing (a played script's ending is the
// same, in a fraction of the time).
static int sw_NullDevice() {
    gfx_SetDefaultBackend(GFX_BACKEND_NULL);
    return 1;
}
static int sw_Record() {
    mission_RecordSwitch = 1;
    return 1;
}

// The switches in the order every word is compared with them; a null effect marks "/mod", "/p",
// "/script", "/joinlimit" and "/jitter", which take the next word as their value.
static const struct {
    const char* name;
    int (*effect)();  // 0 ends the program
} kSwitches[] = {
    {"/D", sw_LooseFirst},
    {"/FRISK", sw_Frisk},
    {"/mod", nullptr},
    {"/noreload", sw_NoReload},
    {"/w", sw_Windowed},
    {"/autorestart", sw_AutoRestart},
    {"/BADPACKETS", sw_BadPackets},
    {"/PUNT.TXT", sw_PuntLog},
    {"/shadowmap", sw_ShadowMap},
    {"/S", sw_SaveScores},
    {"/sys", sw_Sys},
    {"/?", sw_Help},
    {"/2", sw_SecondAdapter},
    {"/NOPARTICLES", sw_NoParticles},
    {"/VIDTEST", sw_VidTest},
    {"/NOHUD", sw_NoHud},
    {"/STACKTRACE", sw_StackTrace},
    {"/NOSTACKTRACE", sw_NoStackTrace},
    {"/LOADBAR", sw_LoadBar},
    {"/16", sw_Colour16},
    {"/r", sw_Record},
    {"/p", nullptr},
    {"/script", nullptr},  // scripted menu input for headless runs (program/run_script.h)
    {"/jitter", nullptr},  // the script's waits and mouse moves shifted at random (program/run_script.h)
    {"/nulldevice", sw_NullDevice},
    {"/joinlimit", nullptr},  // a host's limit of players per address (net/netsock.h)
};

static void setModName(const char* name) {
    if (std::strlen(name) >= 12) return;
    str_Format(main_PackList[0], sizeof main_PackList[0], "%s.pff", name);
    str_Copy(server_ModName, sizeof server_ModName, name);
}

// "/joinlimit N": a host admits at most N players from one address (0, or a word that is not a
// number of 0 or more, sets no limit: players behind one router share an address).
static void setJoinLimit(const char* word) {
    char* end = nullptr;
    const long n = std::strtol(word, &end, 10);
    netsock_SetJoinsPerAddress(end != word && *end == '\0' && n > 0 && n <= 1024 ? static_cast<int>(n) : 0);
}

// Compares every word after the program path with the switch table; 0 when a switch ends the
// program.
static int applySwitches() {
    const TokenLine words = util_Tokenize(main_GetCommandLine());
    const int count = words.count;
    for (int i = 1; i < count; ++i) {
        const char* word = words.word[i];
        for (const auto& sw : kSwitches) {
            if (strcasecmp(word, sw.name) != 0) continue;
            if (sw.effect) {
                if (!sw.effect()) return 0;
            } else if (i + 1 < count) {
                word = words.word[++i];
                if (strcasecmp(sw.name, "/p") == 0) mission_SetPlayback(word);
                else if (strcasecmp(sw.name, "/joinlimit") == 0) setJoinLimit(word);
                else if (strcasecmp(sw.name, "/script") == 0) {
                    if (!runscript_Load(word)) return 0;  // a script that cannot run ends the program
                } else if (strcasecmp(sw.name, "/jitter") == 0) {
                    if (!runscript_SetJitter(word)) return 0;
                } else setModName(word);
            }
        }
    }
    return 1;
}

int main_ParseCommandLine() {
    net_RegisterDriver(NET_DRIVER_SOCKETS, inet_Driver());
    net_RegisterDriver(NET_DRIVER_DIRECTPLAY, dplay_Driver());
    net_SetPumpCallback(pump_messages);
    net_SetApplicationGuid(kApplicationGuid);
    g_numLockAtStart = input_IsNumLockOn();
    input_SetNumLock(1);
    if (!applySwitches()) return 0;
    netsvc_ReadDeveloperGateway();
    sys_SetHeapSizes(0x20000000, 0x200000, 0x100000);
    str_Format(main_VersionShort, sizeof main_VersionShort, "V%i.%i.%i", 1, 5, 0);
    str_Format(main_VersionLong, sizeof main_VersionLong, "V%i.%i.%i.%i", 1, 5, 0, 5);
    str_Format(main_MapStem, sizeof main_MapStem, "%s%i_%i_%i_%i", "R", 1, 5, 0, 5);
    sys_SetNames(kTitle, main_VersionLong, main_MapStem);
    mission_ShutdownFlag = 0;
    loop_CaptureStep = 2;
    SysInfoRecord info{};
    sysinfo_Query(&info);
    cfg_MemoryMB = static_cast<int32_t>((static_cast<uint64_t>(info.totalPhysical) + 786432) >> 20);
    if (!info.mmx) main_EarlyError(1);
    return 1;
}

// --- Files read at start-up ----------------------------------------------------------------------------

// Reads up to `count` bytes of a disk file into `out`; the number read, 0 when it is missing.
static size_t readFileHead(const char* path, void* out, size_t count) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    const size_t n = std::fread(out, 1, count, f);
    std::fclose(f);
    return n;
}

void main_ReadCodeFile(char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    std::memset(buffer, 0, size);
    char path[64];
    str_Format(path, sizeof path, "%s\\%s\\%s", main_AssetFolder, "kqamr", "CC.BIN");
    char code[3] = {};
    readFileHead(path, code, 2);
    util_StrCopy(buffer, code, static_cast<int32_t>(size));
}

static int readAssetAndCodeFiles() {
    std::memset(main_AssetFolder, 0, sizeof main_AssetFolder);
    readFileHead("assets.cd", main_AssetFolder, 2);
    main_ReadCodeFile(main_CodeText, sizeof main_CodeText);
    uint8_t head[8] = {};
    main_CodeWord = readFileHead("CC.BIN", head, sizeof head) == sizeof head ? get_u32le(head + 4) : 0;
    return 1;
}

int main_ReadAssetAndCodeFiles() { return readAssetAndCodeFiles(); }

int main_OpenPackFiles(const char* assetPath) {
    int opened = 0;
    for (int i = 0; i < kPackSlots; ++i) {
        g_packs[i] = nullptr;
        const char* name = main_PackList[i];
        if (!name[0]) continue;
        char path[160];
        PffArchive* pack = pff_Open(name);
        if (!pack) {
            str_Format(path, sizeof path, "%s\\%s", "MOD", name);
            pack = pff_Open(path);
        }
        if (!pack) {
            str_Format(path, sizeof path, "%s\\%s", assetPath ? assetPath : "", name);
            pack = pff_Open(path);
        }
        if (!pack) continue;
        g_packs[i] = pack;
        file_MountArchive(i, pack);
        ++opened;
    }
    return opened ? 0 : 1;
}

static int closePackFiles() {
    for (int i = 0; i < kPackSlots; ++i) {
        if (!g_packs[i]) continue;
        file_MountArchive(i, nullptr);
        pff_Close(g_packs[i]);
        g_packs[i] = nullptr;
    }
    return 1;
}

// --- Hooks and keyboard device ---------------------------------------------------------------------------

void main_OnDestroy() { mission_SetExitCode(2); }

void main_OnCrash() {
    sys_ShowCursor();
    plat_MessageBox(sys_State.window, "Program Error", "SYSDUMP.TXT saved", PLAT_MB_OK);
    sys_HideCursor();
}

int main_KeyDeviceAccept() { return 1; }

int main_KeyDeviceReport(int a, int b, int c) {
    if ((a & 0xFF) == 1 && (b & 0xFF) == 14 && (c & 0xFF) == 1) main_KeySetFlag = 1;
    return RegisterClient(0) ? 1 : 0;
}

static int startKeyDevice() {
    main_KeySetFlag = 0;
    if (InitDll(main_KeyDeviceAccept, main_KeyDeviceReport, main_KeyDeviceAccept) && RegisterClient(1) &&
        !GetActiveCover())
        RegisterClient(0);
    return 1;
}

// Before the "Program Error" box: the open scene is ended and the device destroyed.
static void tearDownBeforeErrorBox() {
    if (ghw_SceneOpen()) ghw_EndScene();
    ghw_DestroyDevice();
}

// --- Initialisation -----------------------------------------------------------------------------------

static int warnShortSwapFile() {
    SysInfoRecord info{};
    sysinfo_Query(&info);
    if ((info.availablePageFile & 0xFFF00000u) < 0x8C00000u)
        main_MessageBox(nullptr,
                        "Warning:  Your Windows Virtual Memory swap file is less than the minimum recommended size of "
                        "140Mb\r\nYou may have to reduce video detail settings in the game in order to play the "
                        "game.\r\nPlease refer to the README.TXT for more information.",
                        "Brannoch", PLAT_MB_OK);
    return 1;
}

static int openPackFilesOrExit() {
    char assetPath[16];
    str_Format(assetPath, sizeof assetPath, "%s\\%s", main_AssetFolder, "kqamr");
    if (main_OpenPackFiles(assetPath) == 0) return 1;
    main_EarlyError(4);
    sys_FatalExit();
}

static void loadTextBanks() {
    text_SetErrorBank(stepCall("text_LoadBank", text_LoadBank, "gameerr.bin", 4096));
    if (!text_State.errorBank) main_EarlyError(5);
    text_SetGameBank(stepCall("text_LoadBank", text_LoadBank, "gametext.bin", 4096));
    text_SetKeyHelpBank(stepCall("text_LoadBank", text_LoadBank, "keyhelp.bin", 4096));
}

static int readSettings() {
    cfg_Read();
    main_SettingsRead = 1;
    return 1;
}

// The AI vehicles' way to the network and the mission conditions.
static void main_SendVehicleTarget(DCB* vehicle) {
    uint8_t buffer[1024];
    const int32_t length = server_PackObjectEvent(buffer, sizeof buffer, vehicle, 1);
    if (length <= 0) return;
    server_RecipientFilter = 0x0C;
    server_Broadcast(WIRE_OBJECT_EVENT, 1, 0x50, buffer, length);
}
static void main_NoteVehicleWaypoint(DCB* vehicle, int32_t path, int32_t point) {
    event_RecordNote(NOTE_AT_WAYPOINT, vehicle->group, vehicle->mission_id, path, point);
}

// A vehicle's sighting (targeted 0) or targeting (1) of an object, for the mission's conditions.
static void main_NoteVehicleSighting(DCB* vehicle, DCB* target, int32_t targeted) {
    event_RecordNote(targeted ? NOTE_TARGETED : NOTE_SAW, vehicle->group, vehicle->mission_id, target->group,
                     target->mission_id);
}

static void main_SendVehicleDestroyed(DCB* vehicle) { server_SendObjectDestroyed(vehicle, 0); }

static int setHooks() {
    sys_SetDestroyHook(main_OnDestroy);
    sys_SetCrashHook(main_OnCrash);
    sys_SetStopHook(render_NoOp);
    // The foundation reaches the game only through these; until now they answered "nothing".
    player_InstallUtilHooks();
    program_InstallMissionHooks();     // the mission flow reaches the server's start steps through it
    program_InstallSoundWorld();       // world sound hears the mission from the camera's object
    program_InstallStatusHooks();      // the mission draw shows the server status screen with the HUD's overlays
    world_InstallFaceHooks();          // the animated faces read their owners through it
    world_SetErrorBox(main_DebugBox);  // the mission loader's "Error" boxes
    mpnet_InstallNetHooks();
    hud_InstallClientHooks();       // the client's messages 61 and 59 reach the HUD's marked objects
    gunshipnet_Install();           // the gunship announces its states, its destruction and blade strikes
    program_InstallGunshipHooks();  // its arming point, pilot commands and transport runs
    program_InstallSquadHooks();    // the squad's radio calls, order menu and seats reach the mission
    gunship_State.hooks.gameOver = [] { return mission_gameover != 0; };
    gunship_State.hooks.noteTargeted = [](DCB* g, DCB* target) { main_NoteVehicleSighting(g, target, 1); };
    gunship_State.hooks.noteWaypoint = main_NoteVehicleWaypoint;
    // The client is stopping once its connection is lost (its waits end, the game is left): the
    // vehicles then choose no targets.
    aiveh_State.hooks = {main_SendVehicleTarget, main_NoteVehicleWaypoint, main_NoteVehicleSighting,
                         main_SendVehicleDestroyed, [] { return client_State.connectionLost; }};
    // A mission hook the installers above left at its default would quietly do nothing.
    if (const char* unfilled = mission_UnfilledHook()) {
        std::fprintf(stderr, "setHooks: the mission hook %s is not installed\n", unfilled);
        return 0;
    }
    // So would the world's facts for the mission's conditions without their recorder.
    if (!note_HasRecorder()) {
        std::fprintf(stderr, "setHooks: the world's note recorder is not installed\n");
        return 0;
    }
    // And the effect loads would leave the loading screen standing.
    if (!pfx_HasLoadRefresh()) {
        std::fprintf(stderr, "setHooks: the effects' loading-screen refresh is not installed\n");
        return 0;
    }
    return 1;
}

void main_RegisterClasses() {
    character_RegisterClasses();
    ai_RegisterClasses();
    weapons_RegisterClasses();
    server_InstallWorldEvents();
    note_SetRecorder(event_RecordNote);
    pfx_SetLoadRefresh(loadscr_Refresh);
}

int main_Init(const char*) {
    // The weapon and item models bind their drawers from the class tables as they load.
    main_RegisterClasses();
    if (!step("mem_Init", [] {
            mem_SetHeapSizes(sys_State.mainHeapSize, sys_State.tempHeapSize, sys_State.sysHeapSize);
            return mem_Init() == 0 ? 1 : 0;
        })) {
        main_EarlyError(3);
        return 0;
    }
    step("mem_InitTemp", [] { return mem_InitTemp() == 0 ? 1 : 0; });
    step("mem_InitSys", [] { return mem_InitSys() == 0 ? 1 : 0; });
    step("math_InitSinTable", [] {
        math_InitSinTable();
        return 1;
    });
    step("input_ResetKeyboard", [] {
        input_ResetKeyboard();
        return 1;
    });
    step("file_Init", [] {
        file_Init();
        return 1;
    });
    render_InstallDeviceHooks();  // the render core's device callbacks reach the world renderers
    pfx_InstallDeviceHooks();
    step("input_InitDirectInput", [] { return input_InitDirectInput(sys_State.instance, sys_State.window); });
    if (step("ffb_Init", ffb_Init) == -1) ffb_SetSwitch(0);
    step("ffb_OpenSharedBlock", [] {
        ffb_OpenSharedBlock();
        return 1;
    });
    step("keyboard device", startKeyDevice);
    step("pump_messages", [] {
        pump_messages();
        return 1;
    });
    step("server_Start", [] {
        server_Start();
        return 1;
    });
    step("client_Start", [] {
        client_Start();
        return 1;
    });
    step("objdraw_InitFixedMatrix1", [] {
        objdraw_InitFixedMatrix1();
        return 1;
    });
    step("objdraw_InitFixedMatrix2", [] {
        objdraw_InitFixedMatrix2();
        return 1;
    });
    step("assets.cd and CC.BIN", readAssetAndCodeFiles);
    step("cmd_ArrangeTable", [] {
        cmd_ArrangeTable();
        return 1;
    });
    sys_SetScreenSaverBlock(1);
    step("main_OpenPackFiles", openPackFilesOrExit);
    if (main_State.looseFirst) step("file_SetLooseFirst", [] { return file_SetLooseFirst(1); });
    loadTextBanks();
    step("keymap_Init", [] {
        keymap_Init(main_KeySetFlag);
        return 1;
    });
    step("netsvc_ReadGatewayOverride", [] {
        netsvc_ReadGatewayOverride();
        return 1;
    });
    step("loadout_LoadWeaponDefs", [] {
        loadout_LoadWeaponDefs();
        return 1;
    });
    step("cfg_Read", readSettings);
    step("swap-file warning", warnShortSwapFile);
    if (!step("main_EnumDevices", enumDevices)) return 0;
    if (main_State.vidTest || vidtest_MatchDevice()) {
        if (!step("vidtest_Run", vidtest_Run)) return 0;
    }
    step("cfg_BuildResolutionList", [] {
        cfg_BuildResolutionList();
        return 1;
    });
    step("world-sound start values", [] {
        wsnd_ResetVolumes();
        return 1;
    });
    stepCall("itemdef_Load", itemdef_Load, "items.def", kScrambleDefinitionSeed);
    stepCall("itemdef_LoadNames", itemdef_LoadNames, text_State.gameBank);
    stepCall("itemdef_LoadHitPointFile", itemdef_LoadHitPointFile, "hparmdta.csv", kScrambleDefinitionSeed);
    step("font_Init", initFonts);
    // A class-table row left without its functions ends start-up here (the binder names the call).
    if (!step("itemdef_BindClasses", itemdef_BindClasses) && class_MissingRegistration()) return 0;
    step("server_LoadTeamNames", [] {
        server_LoadTeamNames();
        return 1;
    });
    if (!step("hooks", setHooks) && (mission_UnfilledHook() || !note_HasRecorder() || !pfx_HasLoadRefresh())) return 0;
    if (!step("main_SetVideoMode", setVideoMode)) return 0;
    step("sys_HideCursor", [] {
        sys_HideCursor();
        return 1;
    });
    step("audio_Start", [] {
        audio_SetOutputChannels(cfg_Settings.audio_channels);
        audio_Start();
        return 1;
    });
    step("input_ScrollLockOff", [] {
        input_ScrollLockOff();
        return 1;
    });
    return 1;
}

// --- Shutdown -------------------------------------------------------------------------------------------

static int settle() {
    sys_Sleep(100);
    return 1;
}

void main_Shutdown() {
    sys_SetDestroyHook(nullptr);
    step("powerup_FreeDefs", [] {
        powerup_FreeDefs();
        return 1;
    });
    step("ammodef_FreeAll", [] {
        ammodef_FreeAll();
        return 1;
    });
    step("audio_StopAll", [] {
        audio_StopAll();
        return 1;
    });
    step("music_Stop", [] {
        music_Stop();
        return 1;
    });
    settle();
    // The timer thread refills the sound output: it is stopped and joined before the output goes.
    step("sys_StopTimer", [] {
        sys_StopTimer();
        return 1;
    });
    step("audio_Stop", [] {
        audio_Stop();
        return 1;
    });
    settle();
    step("pfx_Shutdown", [] {
        pfx_Shutdown();
        return 1;
    });
    step("ffb_Reset", [] {
        ffb_Reset();
        return 1;
    });
    step("ffb_CloseSharedBlock", [] {
        ffb_CloseSharedBlock();
        return 1;
    });
    step("ffb_Release", [] {
        ffb_Release();
        return 1;
    });
    step("input_ReleaseDirectInput", [] {
        input_ReleaseDirectInput();
        return 1;
    });
    step("ghw_DestroyDevice", [] { return ghw_DestroyDevice() == 0 ? 1 : 0; });
    step("ghw_Shutdown", [] {
        ghw_Shutdown();
        return 1;
    });
    step("pump_messages", [] {
        pump_messages();
        return 1;
    });
    settle();
    step("net_Shutdown", [] {
        net_Shutdown();
        return 1;
    });
    step("server_WriteBannedFile", [] {
        server_WriteBannedFile();
        return 1;
    });
    step("sys_ShowCursor", [] {
        sys_ShowCursor();
        return 1;
    });
    mission_ShutdownFlag = 1;
    std::remove(path_Resolve("lstartup.htm").c_str());  // where the lobby screen wrote it
    step("input_ScrollLockOff", [] {
        input_ScrollLockOff();
        return 1;
    });
    step("input_SetNumLock", [] {
        input_SetNumLock(g_numLockAtStart);
        return 1;
    });
    step("input_CapsLockOff", [] {
        input_CapsLockOff();
        return 1;
    });
    step("pff_Close", closePackFiles);
}

// --- Game sequence and entry ------------------------------------------------------------------------------

static const LoopState* firstState() {
    if (!fe_AutoRestart || !file_ExistsOnDisk("autores.bin")) return &fe_MainMenu;
    step("fe_Restart", [] {
        fe_Restart();
        return 1;
    });
    step("profile_Read", [] {
        profile_Read();
        return 1;
    });
    if (!step("mpmenu_ReadAutoRestart", [] { return mpmenu_ReadAutoRestart("autores.bin"); })) return &fe_MainMenu;
    // A dedicated host has no listener: its sounds keep their handles but nothing is mixed.
    step("audio_RunSilent", [] {
        audio_RunSilent();
        return 1;
    });
    fe_GameCounter = 0;
    step("mission_StartServer", [] {
        mission_StartServer();
        return 1;
    });
    step("fe_Stop", [] {
        fe_Stop();
        return 1;
    });
    return &fe_PreMenu;
}

void main_GameMain(char* cmdLine) {
    main_SetProgramErrorHook(tearDownBeforeErrorBox);
    step("score_LoadTable", [] {
        score_LoadTable();
        return 1;
    });
    step("dcb_AllocArrays", dcb_AllocArrays);
    sys_SetDumpFile("SYSDUMP.TXT");
    for (char* p = cmdLine; p && *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    main_SettingsRead = 0;
    if (main_Init(cmdLine) == 1) {
        step("charattr_Load", [] {
            charattr_Load();
            return 1;
        });
        const LoopState* first = firstState();
        step(first == &fe_PreMenu ? "loop_Run PreMenu" : "loop_Run MainMenu", [] { return 1; });
        loop_Run(first);
    }
    // Settings that were never read are not written over the player's file.
    if (main_SettingsRead)
        step("cfg_Write", [] {
            cfg_Write();
            return 1;
        });
    main_Shutdown();
    step("dcb_FreeArrays", [] {
        dcb_FreeArrays();
        return 1;
    });
    step("score_FreeTable", [] {
        score_FreeTable();
        return 1;
    });
}

int WinMain(const char* cmdLine) {
    int entryMarker = 0;
    sys_SetStackBase(&entryMarker);
    plat_CatchQuitSignals();  // a headless run ends with SIGINT or SIGTERM
    sys_Reset();
    sys_SetWindowClass(0x16CA0000u, "QXGAMECLASS");
    main_SetCommandLine(cmdLine);
    if (!main_ParseCommandLine()) return runscript_State.refused ? 2 : 0;
    if (!sys_CreateMainWindow(nullptr, 1)) return 0;
    sys_StartClock();
    sys_CenterCursor();
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    sys_SetDumpFile(nullptr);
    sys_EnableDump(1);
    sys_SetTimerPeriod(33);
    sys_StartTimer();
    sys_CrashPrepareInBackground();  // the symbol map is read while the game starts
    plat_CrashInstall(sys_ExceptionFilter);
    std::string line = main_GetCommandLine();
    main_GameMain(line.data());
    sys_StopTimer();
    sys_CrashPrepareWait(-1);
    plat_CrashRemove();
    int result = 0;
    if (sys_State.window) {
        sys_PostMessage(SYSMSG_CLOSE, 0, 0);
        result = sys_WaitForQuit();
    }
    sys_ReleaseClosedWindow();
    plat_VideoStop();
    return runscript_State.failed ? 3 : result;
}
