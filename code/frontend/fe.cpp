/*
 * Runs the menu front end as states of the program loop: the main menu is loaded, pumped and drawn
 * until a callback asks to leave, and the post-mission state chooses between quitting, another
 * networked game and the menus. Callbacks do not leave the menu themselves; they set the next loop
 * state and raise exitRequest, which the main-menu pump hands to the loop. The menusLoaded flag
 * pairs loading with fe_Stop, so a return from a mission has to load the menus again before the
 * main menu starts. A mission can also run behind the menus, and then its own frame and draw calls
 * are used.
 */
#include "frontend/fe.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "character/cmd.h"
#include "client/menu_services.h"
#include "engine/audio.h"
#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/music.h"
#include "engine/path.h"
#include "engine/sys.h"
#include "engine/text.h"
#include "frontend/controls.h"
#include "frontend/fe_briefing.h"
#include "frontend/fe_frame.h"
#include "frontend/fe_premenu.h"
#include "frontend/ibrowse.h"
#include "frontend/loadout_menu.h"
#include "frontend/menu.h"
#include "frontend/menu3d.h"
#include "frontend/mpmenu.h"
#include "frontend/mtable.h"
#include "frontend/options.h"
#include "frontend/profile.h"
#include "frontend/spmenu.h"
#include "frontend/wdloadout.h"
#include "gfx/display.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/movie.h"
#include "gfx/r3d.h"
#include "hud/hud.h"
#include "mission/mission.h"
#include "mission/savecheck.h"
#include "net/netmode.h"
#include "program/loop.h"
#include "terrain/cfg_detail.h"
#include "terrain/noop.h"

const LoopState fe_MainMenu = {"MainMenu",        fe_MainMenuInit, fe_MainMenuPump, nullptr,
                               fe_MainMenuRender, fe_MainMenuExit, "startup"};
const LoopState fe_PreMenu = {"PreMenu", fe_PreMenuInit, fe_PreMenuPump, nullptr, render_NoOp, render_NoOp, ""};
// fe_PostMenuPump returns 1 on every path, so this state lasts a single pass and needs neither
// drawing nor clean-up.
const LoopState fe_PostMenu = {"Post Menu", fe_PostMenuInit, fe_PostMenuPump, nullptr,
                               render_NoOp, render_NoOp,     "no menu"};

FrontEndState fe_State;
int32_t fe_AutoRestart = 0;
int32_t fe_GameCounter = 0;
int32_t fe_MenuMusicOn = 0;
int32_t fe_LoadoutOpen = 0;
int32_t profile_CameraMode = 0;

namespace {

// The menu texts of "game.bin", loaded once and kept for the rest of the run.
TextBank* g_feGameBank = nullptr;

void feBox(const char* caption, const char* text) { ghw_ShowMessage(caption, text); }

void feConfineCursor() { cmd_ClipCursor(); }
void feReleaseCursor() { cmd_SetMouseCaptured(false); }

void feOnTextFieldChanged() { menu_SuspendInput(0); }
// A reset device has lost what the last frame showed.
void feOnDeviceRelease() { fe_InvalidateMenuFrame(); }
void feOnDeviceRestore() { fe_InvalidateMenuFrame(); }

// Step 1 of the start: the menu system with its file, its callbacks and its sound callback.
void feLoadMenus() {
    FrontEndState& s = fe_State;
    // fe_Start and fe_Restart both come here; a repeated call does nothing until fe_Stop has
    // cleared the flag.
    if (s.menusLoaded) return;
    s.menuMutex = std::make_unique<std::recursive_timed_mutex>();
    input_FlushKeys();
    // The bank lies outside fe_State, so fe_Stop leaves it loaded. While the file is absent the
    // pointer stays null and the next menu load looks for it again.
    if (!g_feGameBank && file_Exists("game.bin")) g_feGameBank = text_LoadBank("game.bin", 8192);
    sys_HideCursor();
    r3d_MissionInit(1024.0f);
    r3d_SetFog(0.0f, 0.0f, 1);
    ghw_SetFogColor(0xFFFFFFu);
    ghw_SetFogMode(0);
    // Width and height fall back separately: a recorded size of 1024 by 0 gives a menu of 1024 by
    // 600.
    menu_Init(sys_State.width > 0 ? sys_State.width : 800, sys_State.height > 0 ? sys_State.height : 600);
    menu_SetSoundCallback(fe_MenuSoundCallback);
    menu_LoadFile("kqvmenus.mnu");
    menu_BindCallbacks(menu_CallbackTable());
    fe_InstallLoadoutHooks();
    fe_InstallCmapBriefing();
    // The menu system's own flag and menusLoaded are raised together, because feReturnToMenus
    // demands both before it goes on.
    menu_SetLoaded(true);
    s.menusLoaded = 1;
}

// Plays the opening movie, then a second one for a current pilot whose play_intro is not 0. The
// value -1 means once: after the movie all pilots are set to 0 and saved. Another non-zero value
// is left alone, so the movie plays again at the next start.
void fePlayIntro() {
    opt_PlayMovie("prolog.BIK");
    PilotRecord* p = profile_State.current;
    if (!p || p->play_intro == 0) return;
    const int32_t before = p->play_intro;
    opt_PlayMovie("kqamri.BIK");
    if (before != -1) return;
    for (PilotRecord& r : profile_State.pilots) r.play_intro = 0;
    profile_Write();
}

struct FeTextBinding {
    const char* name;
    int32_t size;
};

// Step 4 of the main-menu init: every text field the front-end screens share.
void feBindTextFields() {
    GameSettings& c = cfg_Settings;
    FrontEndState& s = fe_State;
    // The menu is handed the arrays of the settings record, so the sizes here must not exceed the
    // lengths declared in GameSettings, such as 128 for servermsg and 17 for a password.
    menu_BindTextField("tServerMsg", c.servermsg, 128, feOnTextFieldChanged, feOnTextFieldChanged);
    menu_BindTextField("mpgamename", c.game_name, 32, feOnTextFieldChanged, feOnTextFieldChanged);
    menu_BindTextField("mphostpw", c.host_password, 17, feOnTextFieldChanged, feOnTextFieldChanged);
    menu_BindTextField("mpjoinpw", c.join_password, 17, feOnTextFieldChanged, feOnTextFieldChanged);
    menu_BindTextField("mplocation", c.country, 3, feOnTextFieldChanged, feOnTextFieldChanged);
    menu_BindTextField("blue_pwd", c.blue_password, 17, feOnTextFieldChanged, feOnTextFieldChanged);
    menu_BindTextField("red_pwd", c.red_password, 17, feOnTextFieldChanged, feOnTextFieldChanged);
    menu_BindTextField("team_pwd", c.team_password, 17, feOnTextFieldChanged, feOnTextFieldChanged);
    menu_BindTextField("tCOMP_Pilot", s.currentPilotLine, 16, feOnTextFieldChanged, feOnTextFieldChanged);
    // Static because the binding outlasts this call; a local buffer would be gone when the screen
    // is drawn.
    static char version[32];
    str_Copy(version, sizeof version, sys_State.version ? sys_State.version : "");
    menu_BindTextField("tCOMP_Version", version, 32, feOnTextFieldChanged, feOnTextFieldChanged);
    static const char* const kTabs[4] = {"tCP_Tab0", "tCP_Tab1", "tCP_Tab2", "tCP_Tab3"};
    for (int32_t i = 0; i < 4; ++i)
        menu_BindTextField(kTabs[i], profile_State.pilots[i].name, 16, feOnTextFieldChanged, feOnTextFieldChanged);
    menu_BindTextField("tGameStatus", premenu_State.statusText, 128, feOnTextFieldChanged, feOnTextFieldChanged);
    // The position in this table picks the buffer: entry i is bound to textBuffers[i], so
    // TXTMP_TimeLimit, the fourth entry, uses textBuffers[3]. Inserting a row shifts the buffers
    // of all rows after it, and a longer table needs more buffers in fe_State.
    static const FeTextBinding kPlain[] = {
        {"TXTHOST_Status", 128},           {"TXTMP_PlayerLimit", 8},        {"TXTMP_RecMaxPL", 128},
        {"TXTMP_TimeLimit", 32},           {"TXTMP_RespawnTime", 32},       {"TXTMP_ScoreLimit", 8},
        {"TXTHTEAM_FFKills", 32},          {"tCOMP_SPLoadoutPrimary", 128}, {"tCOMP_SPLoadoutSecondary", 128},
        {"tCOMP_SPLoadoutAccessory", 128}, {"tCOMP_LOPrimary", 128},        {"tCOMP_LOSecondary", 128},
        {"tCOMP_LOAccessory", 128},        {"tCOMP_LOPrimaryDesc", 128},    {"tCOMP_LOSecondaryDesc", 128},
        {"tCOMP_LOAccessoryDesc", 128},    {"tMaxSavesAvail", 128},
    };
    for (size_t i = 0; i < sizeof kPlain / sizeof kPlain[0]; ++i)
        menu_BindTextField(kPlain[i].name, s.textBuffers[i], kPlain[i].size, nullptr, nullptr);
    profile_BindPilotStatFields();
    static char searchStat[128];
    menu_BindTextField("TXTMP_SearchStat", searchStat, 128, nullptr, nullptr);
    // Starts empty and stays so unless both string records exist. A record without text counts as
    // an empty string.
    searchStat[0] = '\0';
    MenuString* a = menu_GetStringRecord("MP_STATUS_STRING");
    MenuString* b = menu_GetStringRecord("MP_STATUS_NOTHING");
    if (a && b) str_Format(searchStat, sizeof searchStat, "%s %s", a->text ? a->text : "", b->text ? b->text : "");
}

// The shown-or-hidden state of the main windows and the post-game window.
void feShowPostGame(bool post) {
    // The two sets of windows exclude each other: each branch hides what the other one shows.
    if (post) {
        menu_HideWindow("MAIN");
        menu_HideWindow("MAIN_TXT");
        menu_HideWindow("MAIN_BUTTONS");
        menu_ShowWindow("wPOSTGAME");
    } else {
        menu_ShowWindow("MAIN");
        menu_ShowWindow("MAIN_BUTTONS");
        menu_ShowWindow("MAIN_TXT");
        menu_HideWindow("wPOSTGAME");
    }
}

// Back to the menus after a mission or a failed network step; false when they cannot be loaded.
bool feReturnToMenus() {
    fe_Restart();
    // fe_Restart returns 1 in every case, so success is read from the two load flags instead.
    if (!fe_State.menusLoaded || !menu_IsLoaded()) {
        feBox("Menu init error", "MNU_POST: Unable to initialize menu system");
        loop_SetNextState(nullptr);
        return false;
    }
    return true;
}

// Describes a game on this machine alone: not networked, yet host, with one slot and local player
// 1. initbms and loadgame_play call it before mission_StartServer, so that the server starts with
// these values rather than those of an earlier network game.
void feSessionLocalGame() {
    server_SetNetworked(0);
    server_SetHost(1);
    mission_SetLocalPlayer(1);
    mission_SetGameType(2);
    mission_SetRestartCounter(0);
    premenu_State.slots = 1;
    premenu_State.connectionRate = 1;
}

// Null and empty names count as missing, which also rules out list entries cleared by
// fe_ScanSaveGames.
bool feFileExists(const char* name) { return name && name[0] && file_ExistsOnDisk(name); }

// Creation time of a file as 100 ns units since 1601: the birth time when the file system keeps
// one, else the change time.
uint64_t feCreationTime(const char* name) {
    // Both stay 0 when statx fails; the file then counts as made at the start of 1970 and sorts
    // behind newer ones.
    int64_t sec = 0, nsec = 0;
    struct statx sx {};
    if (statx(AT_FDCWD, name, 0, STATX_BTIME | STATX_CTIME, &sx) == 0) {
        // The mask tells which times the file system really delivered; the birth time may be left
        // out even though it was asked for.
        if (sx.stx_mask & STATX_BTIME) {
            sec = sx.stx_btime.tv_sec;
            nsec = sx.stx_btime.tv_nsec;
        } else {
            sec = sx.stx_ctime.tv_sec;
            nsec = sx.stx_ctime.tv_nsec;
        }
    }
    // Seconds from the start of 1601 to the start of 1970. One second and 500 ns after 1970 gives
    // 11644473601 * 10000000 + 5 = 116444736010000005.
    constexpr int64_t kEpochGap = 11644473600LL;
    return static_cast<uint64_t>(sec + kEpochGap) * 10000000ull + static_cast<uint64_t>(nsec / 100);
}

// The callbacks below test the result for null before they use it.
MenuButton* feButton(void* element) { return menu_AsButton(element); }

// Draws and presents one menu frame; false when the device could not take it (nothing presented).
bool feRenderMenuFrame() {
    // A device that is not ready ends the frame before anything is cleared or drawn. The caller
    // then keeps its frame record invalid and tries again on the next pass.
    if (ghw_CheckDevice() != 0) return false;
    ghw_SetClearDepth(0.999f);
    ghw_SetClearColor(0);
    ghw_Clear(nullptr, 3);
    if (ghw_BeginScene() != 0) return false;
    menu_Render();
    ghw_EndScene();
    return ghw_Present() == 0;
}

}  // namespace

// Resets the state record alone. Shutting down the menu system and the sound is the work of
// fe_Stop.
void fe_Reset() {
    fe_State.menuMutex.reset();
    fe_State = FrontEndState{};
}

const char* fe_TextOrMissing(const TextBank* bank, const char* section, const char* key) {
    if (bank) {
        const TextEntry* e = text_Find(bank, section, key);
        if (e && e->text) return e->text;
    }
    str_Format(fe_State.missingText, sizeof fe_State.missingText, "??%s??", key ? key : "");
    return fe_State.missingText;
}

// A missing record or text gives an empty string, never null, so initloadgame can test the first
// character directly.
const char* fe_MenuString(const char* name) {
    const MenuString* s = menu_GetStringRecord(name);
    return s && s->text ? s->text : "";
}

// The onMovie hook is told of the movie even when no_anim suppresses it. A file in the working
// folder comes first; otherwise "prolog.BIK" is played as "kqamr/prolog.BIK".
void opt_PlayMovie(const char* name) {
    if (fe_State.onMovie) fe_State.onMovie(name);
    if (cfg_Settings.no_anim == 1) return;
    fe_InvalidateMenuFrame();  // the movie draws over the menu
    if (file_ExistsOnDisk(name)) {
        movie_Play(name);
        return;
    }
    char path[300];
    str_Format(path, sizeof path, "kqamr/%s", name);
    movie_Play(path);
}

// First start of the front end. The pilots must be read before the intro, because fePlayIntro
// looks at the current pilot's record.
void fe_Start() {
    feLoadMenus();
    profile_Read();
    opt_ReadMachineLimits();
    menu3d_AddMouseHandler();
    fe_State.started = 1;
    SysDetail detail{};
    sysinfo_DefaultDetail(&detail);
    // A front end that comes back to a remembered screen goes there directly, without the movies.
    if (fe_State.resumeScreen) return;
    fePlayIntro();
}

// Loads the menus again after fe_Stop, without the profile read and the movies of fe_Start.
int32_t fe_Restart() {
    feLoadMenus();
    menu3d_AddMouseHandler();
    return 1;
}

// Takes down what feLoadMenus and the mouse handler set up; a second call ends at the flag. The
// started mark stays set, so later returns must go through fe_Restart, since fe_MainMenuInit will
// not call fe_Start again.
void fe_Stop() {
    FrontEndState& s = fe_State;
    if (!s.menusLoaded) return;
    menu3d_RemoveMouseHandler();
    audio_StopAll();
    fe_StopMenuMusic();
    s.menuMutex.reset();
    menu_Shutdown();
    menu_SetLoaded(false);
    s.menusLoaded = 0;
}

void fe_MainMenuInit() {
    FrontEndState& s = fe_State;
    s.exitRequest = 0;
    sys_ClearQuit();
    s.updaterBusy = 0;
    // Has to come before the text fields are bound: they refer to the loaded menus and to the
    // pilot names.
    if (!s.started) fe_Start();
    ghw_SetDeviceCallbacks(feOnDeviceRelease, feOnDeviceRestore);
    fe_InvalidateMenuFrame();
    feBindTextFields();
    fe_PlayMenuMusic();
    if (s.resumeScreen) {
        // Looked up before the history is shortened to this index, because the entry then lies
        // past the end of the list.
        const LoopState* entry = loop_HistoryEntry(s.resumeHistoryIndex);
        loop_SetHistoryLength(s.resumeHistoryIndex);
        menu_ActivateScreen(entry ? entry->menu : "Startup", 0);
        // The request counts once; the next entry into the main menu opens "Startup" unless it is
        // set again.
        s.resumeScreen = 0;
    } else {
        menu_ActivateScreen("Startup", 0);
    }
}

// A non-zero result leaves the main menu. exitRequest is tested last, so a callback that raises it
// during the menu update takes effect in the same pass.
int fe_MainMenuPump() {
    if (mission_ExitCode == 2) {
        loop_SetNextState(nullptr);
        return 1;
    }
    if (fe_PumpMenu()) return 1;
    if (fe_State.backgroundRunning && mission_GameLoop.frame()) return 1;
    return fe_State.exitRequest == 1;
}

// One pass of messages, menu and browser; 1 means that the program is to quit. The main menu and
// the in-game menu share it.
int32_t fe_PumpMenu() {
    pump_messages();
    // Cleared ahead of the menu update, so that a 1 afterwards means initbms started a mission in
    // this very pass. fe_IngameMenuFrame relies on that.
    fe_State.backgroundStarted = 0;
    menu_Update();
    if (browser_State.awake) browser_Frame();
    // Tested after messages and menu have run, so a quit raised by either of them is acted on at
    // once.
    if (sys_State.quit) {
        loop_SetNextState(nullptr);
        return 1;
    }
    return 0;
}

void fe_MainMenuRender() {
    FrontEndState& s = fe_State;
    // With a mission behind the menus the picture changes all the time, so the comparison with the
    // last frame is passed over.
    if (s.backgroundRunning) {
        fe_DrawBackground();
        return;
    }
    FeMenuFrame& f = s.menuFrame;
    if (!fe_MenuFrameChanged()) {
        // The device is still asked every pass, as a drawn frame asks it: a lost device is reset
        // when it can be, and the frame after that is drawn on the new one.
        if (ghw_CheckDevice() != 0) f.valid = 0;
        ++f.skipped;
        return;
    }
    ++f.drawn;
    // Taken before the drawing: the refresh callbacks a render makes are part of what the next
    // render of the same primitives does again.
    f.digest = menu_FrameDigest();
    f.repaints = sys_State.repaints;
    f.musicOn = fe_MenuMusicOn;
    f.musicPlays = music_IsPlaying();
    f.pumpChanges = menu_State.pumpChanges;
    f.browserPaints = browser_State.paints;
    // A frame that was not presented leaves valid at 0, and the next pass draws again even if
    // nothing else has changed.
    f.valid = feRenderMenuFrame() ? 1 : 0;
}

void fe_RenderMenu() { feRenderMenuFrame(); }

void fe_InvalidateMenuFrame() { fe_State.menuFrame.valid = 0; }

// Tells whether the last presented frame is out of date. The counters are compared first: with 4
// repaints recorded and 5 now, the answer is true at once. The digest is worked out only when all
// of them agree.
bool fe_MenuFrameChanged() {
    const FeMenuFrame& f = fe_State.menuFrame;
    if (!f.valid || f.repaints != sys_State.repaints) return true;
    if (f.musicOn != fe_MenuMusicOn || f.musicPlays != music_IsPlaying()) return true;
    if (f.browserPaints != browser_State.paints) return true;  // its page is painted into a picture of the menu
    // A screen's pump may change what its buttons' refresh calls show in the next drawing; a pump
    // that says it changed nothing brings no frame.
    if (f.pumpChanges != menu_State.pumpChanges) return true;
    return menu_FrameLive() || menu_FrameDigest() != f.digest;
}

// Draws the menu over a picture that is already there. Unlike feRenderMenuFrame it neither begins
// a scene nor presents, which is left to the surrounding frame.
void fe_RenderMenuOverlay() {
    if (ghw_CheckDevice() != 0) return;
    ghw_SetClearDepth(0.999f);
    ghw_Clear(nullptr, 2);
    menu_Render();
}

// Both branches release the menus. The first also frees the cursor, which initbms confines in
// full-screen mode when it sets ingameMenuOpen.
void fe_MainMenuExit() {
    FrontEndState& s = fe_State;
    menu_DeactivateScreen("Startup");
    if (s.ingameMenuOpen) {
        // The menus were drawn over a background mission: release all that fe_Stop releases, so
        // that the next return loads them again instead of showing an empty menu.
        menu_DeactivateScreen("Startup");
        s.ingameMenuOpen = 0;
        fe_Stop();
        feReleaseCursor();
    } else {
        fe_Stop();
    }
    // Does nothing unless initbms has started a mission.
    fe_StopBackgroundMission();
}

// With automatic restart on, exit code 1 becomes 2 before the pump reads it. fe_PostMenuPump then
// ends the program instead of returning to the menus.
void fe_PostMenuInit() {
    if (fe_AutoRestart && mission_ExitCode == 1) {
        mission_SetExitCode(2);
        std::remove("autores.bin");
    }
}

// Chooses what follows a mission from its exit code: 2 quits, 6 quits after a message, and the
// rest lead to a replay or to the main menu.
int fe_PostMenuPump() {
    FrontEndState& s = fe_State;
    const int32_t code = mission_ExitCode;
    if (code == 2) {
        loop_SetNextState(nullptr);
        return 1;
    }
    if (code == 6) {
        feBox("", fe_TextOrMissing(text_State.errorBank, "Generic Error Strings", "STRE_SYSTEM"));
        loop_SetNextState(nullptr);
        return 1;
    }
    // These are the codes for which initloadgame shows a message. They pass over the replay even
    // on a host and resume at the first history entry.
    if (code == 9 || code == 10 || code == 11) {
        s.resumeScreen = 1;
        s.resumeHistoryIndex = 0;
    } else if (code != 1 && server_IsNetworked() && server_IsHost()) {
        // Reached only on a networked host and with a code other than 1. Replay 1 keeps the
        // rotation as it stands, 2 moves it on first; both go to the pre-game state without
        // loading the menus.
        if (premenu_State.replay == 1 || premenu_State.replay == 2) {
            if (premenu_State.replay == 2) premenu_NextRotation();
            premenu_State.preGameState = 7;
            loop_SetNextState(&fe_PreMenu);
            return 1;
        }
    }
    if (!feReturnToMenus()) return 1;
    fe_PlayMenuMusic();
    // Local games only: music variable 2 becomes 2 after exit code 1, and 1 after any other code.
    if (!server_IsNetworked()) music_SetVariable(2, code == 1 ? 2 : 1);
    if (server_IsHost()) server_ResetStats();
    if (server_IsNetworked()) mpmenu_ResetNetwork();
    premenu_ResetNetwork();
    premenu_State.preGameState = 1;
    // Makes fe_MainMenuInit return to the remembered screen instead of "Startup".
    s.resumeScreen = 1;
    loop_SetNextState(&fe_MainMenu);
    return 1;
}

// ---- in-game menu and background mission

int32_t fe_OpenIngameMenu(const char* menuFile, void (*init)()) {
    FrontEndState& s = fe_State;
    s.exitRequest = 0;
    sys_ClearQuit();
    s.updaterBusy = 0;
    menu_Init(sys_State.width > 0 ? sys_State.width : 800, sys_State.height > 0 ? sys_State.height : 600);
    // The init function runs after the callbacks are bound and before the screen is activated, so
    // it can prepare what the screen first shows. The result is 1 even when the file does not
    // load; fe_IsIngameMenuOpen tells the two cases apart.
    if (menu_LoadFile(menuFile)) {
        menu_BindCallbacks(menu_CallbackTable());
        if (init) init();
        menu_ActivateScreen("Startup", 0);
        s.ingameMenuOpen = 1;
    }
    feConfineCursor();
    return 1;
}

// Counterpart of fe_OpenIngameMenu. It leaves menusLoaded alone, because that flag belongs to the
// menus loaded by feLoadMenus.
void fe_CloseIngameMenu() {
    menu_DeactivateScreen("Startup");
    fe_State.ingameMenuOpen = 0;
    menu_Shutdown();
    feReleaseCursor();
}

void fe_IngameLoadoutInit() { wd_Open(); }

bool fe_IsIngameMenuOpen() { return fe_State.ingameMenuOpen != 0; }

// Pumps the menu itself only while no mission runs behind it. If that pump starts one, its first
// frame is run at once, so the mission has advanced before the menu is drawn over it.
void fe_IngameMenuFrame() {
    FrontEndState& s = fe_State;
    if (!s.backgroundRunning) {
        if (mission_ExitCode == 2) {
            loop_SetNextState(nullptr);
        } else if (fe_PumpMenu() == 0 && s.backgroundStarted) {
            fe_RunBackgroundFrame();
        }
    }
    fe_RenderMenuOverlay();
}

// Called with the BMS element's file-name text (at most 31 characters and its NUL).
int32_t initbms(void* element, int32_t) {
    FrontEndState& s = fe_State;
    const auto* file = static_cast<const char*>(element);
    // One background mission at a time: a call while one is running changes nothing.
    if (s.backgroundRunning || !file) return 0;
    mission_SetMissionFile(file);
    premenu_State.savedGame = 0;
    feSessionLocalGame();
    mission_StartServer();
    // Set before Vudavo_Start, so the mission's start already finds it.
    premenu_State.menuBackground = 1;
    Vudavo_Start(0);
    s.ingameMenuOpen = 1;
    // From here on fe_MainMenuPump runs the mission's frames and fe_MainMenuRender draws the
    // mission instead of the menu frame.
    s.backgroundRunning = 1;
    s.backgroundStarted = 1;
    hud_SetMode(0);
    if (!sys_State.windowed) feConfineCursor();
    return 0;
}

// Undoes initbms. Each exit from the main menu calls it, so the guard keeps the HUD mode untouched
// when no mission was running.
void fe_StopBackgroundMission() {
    FrontEndState& s = fe_State;
    if (!s.backgroundRunning) return;
    Vudavo_Clear();
    s.backgroundRunning = 0;
    premenu_State.menuBackground = 0;
    hud_SetMode(3);
}

int32_t fe_RunBackgroundFrame() { return fe_State.backgroundRunning ? mission_GameLoop.frame() : 0; }

void fe_DrawBackground() { mission_GameLoop.draw(); }

int32_t fe_IsLoadoutOpen() { return fe_LoadoutOpen; }

// ---- load-game list

int32_t fe_ScanSaveGames() {
    FrontEndState& s = fe_State;
    // This also clears the selected marks, so a selection does not survive a rescan.
    std::memset(s.saves, 0, sizeof s.saves);
    s.saveCount = 0;
    struct Found {
        std::string name;
        uint64_t created;
    };
    std::vector<Found> found;
    std::error_code ec;
    // The error code keeps the walk from throwing: an unreadable folder or a failed step ends the
    // loop, and what was found so far is listed.
    for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The extension is matched without regard to case and needs a name before it: "a.BMX" is
        // taken, ".bmx" is not.
        if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".bmx") == 0 && name.size() < 260)
            found.push_back({name, feCreationTime(name.c_str())});
    }
    // Only the newest 128 fit the list.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // Newest first. Equal times are ordered by name, so the list does not depend on the order
        // in which the folder is read.
        return a.created != b.created ? a.created > b.created : a.name < b.name;
    });
    // Must follow the sort, otherwise newer saves could be dropped in place of the oldest.
    if (found.size() > static_cast<size_t>(kFeSaveListEntries)) found.resize(kFeSaveListEntries);
    for (const Found& f : found) {
        SaveListEntry& e = s.saves[s.saveCount++];
        str_Copy(e.fileName, sizeof e.fileName, f.name.c_str());
        SaveHeader header{};
        if (world_CheckSaveFile(f.name.c_str(), &header)) {
            // One byte longer than the header's title, so a title that fills its array keeps its
            // last character.
            char title[sizeof header.title + 1];
            str_Copy(title, sizeof title, header.title);
            str_Copy(e.description, sizeof e.description, title);
        } else {
            // A file that fails the header check is still listed, under its file name.
            str_Copy(e.description, sizeof e.description, f.name.c_str());
        }
        e.valid = 1;
        // The 64-bit time is kept in two halves: 0x100000002 becomes low 2 and high 1.
        e.createdLow = static_cast<uint32_t>(f.created);
        e.createdHigh = static_cast<uint32_t>(f.created >> 32);
    }
    fe_SortSaveGames(s.saveCount);
    return s.saveCount;
}

// Bubble sort, newest first, until a pass makes no swap. Times 5, 9, 7 become 9, 7, 5 in the first
// pass and the second ends it. Only a strictly older entry moves back, so entries with equal times
// keep their order.
void fe_SortSaveGames(int32_t count) {
    SaveListEntry* list = fe_State.saves;
    if (count > kFeSaveListEntries) count = kFeSaveListEntries;
    if (count < 2) return;
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int32_t i = 0; i + 1 < count; ++i) {
            const SaveListEntry& a = list[i];
            const SaveListEntry& b = list[i + 1];
            // The low halves count only when the high halves are equal.
            const bool older =
                a.createdHigh < b.createdHigh || (a.createdHigh == b.createdHigh && a.createdLow < b.createdLow);
            if (older) {
                std::swap(list[i], list[i + 1]);
                swapped = true;
            }
        }
    }
}

// Value 3 selects the button's row, after clearing all other marks so that at most one stays.
// Value 0 asks whether the row has a file: 1 if it is listed and still on disk.
int32_t loadgame_slct(void* element, int32_t value) {
    MenuButton* b = feButton(element);
    if (!b) return 0;
    const int32_t row = b->value;
    const bool inList = row >= 0 && row < fe_State.saveCount;
    if (value == 3) {
        for (SaveListEntry& e : fe_State.saves) e.selected = 0;
        if (inList && feFileExists(fe_State.saves[row].fileName)) fe_State.saves[row].selected = 1;
        return 0;
    }
    if (value == 0) return inList && feFileExists(fe_State.saves[row].fileName) ? 1 : 0;
    return 0;
}

int32_t loadgame_del(void* element, int32_t value) {
    if (value == 0) return 0;
    for (int32_t i = 0; i < fe_State.saveCount; ++i) {
        const SaveListEntry& e = fe_State.saves[i];
        if (e.selected && feFileExists(e.fileName)) std::remove(e.fileName);
    }
    // Read again from disk, so that the rows and their indices match the files that are left. This
    // happens even when nothing was selected.
    const int32_t count = fe_ScanSaveGames();
    MenuButton* b = feButton(element);
    if (b) {
        spmenu_FillSaveRows(b->param1);
        spmenu_State.listCount = count;
        menu_InitGroup(b->group, nullptr);
    }
    return 0;
}

int32_t loadgame_play(void* element, int32_t value) {
    (void)element;
    if (value == 0 || fe_State.saveCount == 0) return 0;
    const SaveListEntry* chosen = nullptr;
    for (int32_t i = 0; i < fe_State.saveCount; ++i) {
        const SaveListEntry& e = fe_State.saves[i];
        // Files are tested again here, since one may have vanished after it was selected.
        if (e.selected && feFileExists(e.fileName)) chosen = &e;
    }
    if (!chosen) return 0;
    fe_PrepareSession();
    mission_SetMissionFile(chosen->fileName);
    premenu_State.savedGame = 1;
    feSessionLocalGame();
    mission_StartServer();
    loop_SetNextState(&mission_GameLoop);
    // The next state alone would not end the menu; this makes fe_MainMenuPump return 1 so that the
    // loop moves on.
    fe_State.exitRequest = 1;
    return 0;
}

// ---- small callbacks

int32_t fe_disable(void* element, int32_t) {
    if (MenuButton* b = feButton(element)) b->state = 3;
    return 0;
}

int32_t initloadgame(void*, int32_t) {
    FrontEndState& s = fe_State;
    const char* label = fe_MenuString("MM_Currentpilot");
    if (!label[0]) label = "!CURRENT PILOT: ";
    // One byte longer than the record's name, which leaves room for a terminator.
    char name[sizeof profile_State.pilots[0].name + 1] = {};
    if (profile_State.current) str_Copy(name, sizeof name, profile_State.current->name);
    str_Format(s.currentPilotLine, sizeof s.currentPilotLine, "%s%s", label, name);
    const int32_t code = mission_ExitCode;
    // Any other code gives no key and so no message. Code 10 looks up "PING_TOO_HIGH"; if the
    // bank, the entry or its text is missing, the main windows are shown as usual.
    const char* key = code == 9 ? "PING_TOO_LOW" : code == 10 ? "PING_TOO_HIGH" : code == 11 ? "BBONLY" : nullptr;
    const TextEntry* e = key && text_State.errorBank ? text_Find(text_State.errorBank, "MP Errors", key) : nullptr;
    if (e && e->text && e->text[0]) {
        feShowPostGame(true);
        static char message[256];
        str_Copy(message, sizeof message, e->text);
        // The size counts the terminator: a message of 20 characters is bound with 21. The buffer
        // is static because the field is used after this call.
        menu_BindTextField("tPostMsg", message, static_cast<int32_t>(std::strlen(message)) + 1, nullptr, nullptr);
    } else {
        feShowPostGame(false);
    }
    profile_State.fromLoadout = 0;
    return 0;
}

// Value 1 opens the screen named by param1, any other non-zero value the one named by param2.
int32_t change_screen(void* element, int32_t value) {
    MenuButton* b = feButton(element);
    if (!b || value == 0) return 0;
    loop_ChangeMenu(value == 1 ? b->param1 : b->param2);
    return 0;
}

// Leaves a screen and drops its changes: both files are read again, which replaces values edited
// but not written.
int32_t menus_Back(void* element, int32_t value) {
    MenuButton* b = feButton(element);
    if (value == 0) return 0;
    cfg_Read();
    profile_Read();
    loop_BackToMenu(b ? b->param1 : nullptr);
    return 0;
}

// Goes back without reading the files, so values changed in memory stay in use.
int32_t menus_BackNR(void* element, int32_t value) {
    MenuButton* b = feButton(element);
    if (value == 0) return 0;
    loop_BackToMenu(b ? b->param1 : nullptr);
    return 0;
}

int32_t menus_accept(void* element, int32_t value) {
    MenuButton* b = feButton(element);
    if (value == 0) return 0;
    // Written before the display mode is compared, because a changed mode returns early below and
    // would otherwise skip the saving.
    cfg_Write();
    profile_Write();
    opt_PublishSettings();
    // A changed display mode restarts the front end in the new mode at the screen shown now.
    const GameSettings& c = cfg_Settings;
    MainDisplay& d = main_Display();
    if (c.game_res != d.resolutionCode || c.bit_depth != d.colourDepth || c.detail.antialias_mode != d.antialias) {
        d.colourDepth = c.bit_depth;
        d.antialias = c.detail.antialias_mode;
        opt_ApplyVideoMode();
        return 0;
    }
    loop_BackToMenu(b ? b->param1 : nullptr);
    return 0;
}

int32_t menus_exit(void*, int32_t value) {
    if (value == 0) return 0;
    // Both lines are needed: this one ends the menu state, and the null next state ends the
    // program.
    fe_State.exitRequest = 1;
    loop_SetNextState(nullptr);
    return 0;
}

// The updater is not part of this program: its button is disabled and nothing is started.
int32_t update_game(void* element, int32_t) {
    if (MenuButton* b = feButton(element)) b->state = 3;
    return 0;
}

// Ties a button to the text field named by its string. A non-zero value gives that field the focus
// and marks the button; a later call with 0 removes the mark once the focus has gone elsewhere.
int32_t fe_textentry(void* element, int32_t value) {
    MenuButton* b = feButton(element);
    if (!b) return 0;
    if (value != 0) {
        menu_FocusText(b->string);
        b->state = 2;
        b->input |= MENU_IN_CHECKED;
        return 1;
    }
    MenuText* focused = menu_GetFocusedText();
    if (!focused || strcasecmp(focused->name, b->string) != 0) {
        b->state = 0;
        b->input &= ~MENU_IN_CHECKED;
    }
    return 1;
}

int32_t PostAccept(void*, int32_t value) {
    if (value != 0) feShowPostGame(false);
    return 0;
}

int32_t hostgame_use_stat_srvr(void* element, int32_t) {
    MenuButton* b = feButton(element);
    // State 3 marks the work as done, so the image and label are cleared once and later calls
    // change nothing.
    if (b && b->state != 3) {
        b->image[0] = '\0';
        b->string[0] = '\0';
        b->state = 3;
    }
    return 0;
}

// The splash screen's line list has no reader: nothing is kept.
int32_t splash_init(void*, int32_t) { return 0; }

int32_t initEULA(void* element, int32_t) {
    fe_State.eulaPosition = 0;
    auto* e = menu_AsScreenElement(element);
    if (cfg_Settings.mp_eula_accepted == 1 && e) {
        // Terms already accepted are not shown again: the button named by the element's data is
        // treated as pressed, which leads back by way of menus_Back.
        if (MenuButton* b = menu_FindButton(e->data)) menus_Back(b, 1);
    }
    return 0;
}

int32_t eula_accept(void* element, int32_t value) {
    if (value == 0) return 0;
    cfg_Settings.mp_eula_accepted = 1;
    // Saved at once, because menus_Back reads the settings again and would bring back the old
    // value.
    cfg_Write();
    MenuButton* b = feButton(element);
    loop_BackToMenu(b ? b->param1 : nullptr);
    return 0;
}

// param1 names the screen for players who have accepted the terms, param2 the one for all others.
int32_t mp_change_screen(void* element, int32_t value) {
    MenuButton* b = feButton(element);
    if (!b || value == 0) return 0;
    loop_ChangeMenu(cfg_Settings.mp_eula_accepted == 1 ? b->param1 : b->param2);
    return 0;
}

int32_t EULA_step(void* element, int32_t value) {
    MenuButton* b = feButton(element);
    if (b && value != 0 && b->scrollBar) menu_ScrollBy(b->scrollBar, value);
    return 0;
}

// Serves two requests. Value -1 returns the scroll bar's range and puts the text back to its top;
// any other value moves the text to the bar's position.
int32_t scroll_EULA(void* element, int32_t value) {
    auto* bar = menu_AsScrollBar(element);
    if (!bar) return 0;
    MenuScrollDef* def = nullptr;
    // The loop runs to the end of the list, so the last definition with the bar's name counts.
    for (MenuScrollDef* d = menu_State.scrollDefs; d; d = d->next)
        if (strcasecmp(d->name, bar->name) == 0) def = d;
    MenuText* text = def ? menu_FindText(def->callback[0] ? def->thumb : nullptr) : nullptr;
    // Without a field from the definition, the text that shares the bar's own name is scrolled.
    if (!text) text = menu_FindText(bar->name);
    if (value == -1) {
        if (!text) return 0;
        text->linesSkipped = 0;
        int32_t lines = 0, fitting = 0;
        const char* body = text->text ? text->text : (text->str && text->str->text ? text->str->text : "");
        menu_MeasureWrapped(body, text->fnt, text->width, text->height, text->scale, &lines, &fitting);
        fe_State.eulaPosition = 0;
        // The range is the number of lines that do not fit: 50 lines with room for 20 give 30,
        // while 12 lines give 0.
        return lines > fitting ? lines - fitting : 0;
    }
    if (bar->position != fe_State.eulaPosition) {
        fe_State.eulaPosition = bar->position;
        if (text) text->linesSkipped = bar->position;
    }
    return 0;
}
