// Mission start and tear-down: Vudavo_Start loads a mission and makes it ready to run (argument 1:
// a single-player restart in place, which reloads only the mission's objects and per-mission
// state); Vudavo_Clear releases what a mission holds. Paths out of a start that end the loop state
// early name "Post Menu" through mission_State.hooks.toPostMenu with the exit code they set.
#include <cstring>

#include "character/animmap.h"
#include "character/cmd.h"
#include "character/player.h"
#include "character/player_local.h"
#include "character/rec.h"
#include "engine/audio.h"
#include "engine/ffb.h"
#include "engine/file.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/mem.h"
#include "engine/music.h"
#include "engine/startup.h"
#include "engine/sys.h"
#include "engine/text.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/font.h"
#include "gfx/ghw.h"
#include "gfx/image.h"
#include "mission/cine.h"
#include "mission/cmdlink.h"
#include "mission/dlg.h"
#include "mission/event.h"
#include "mission/loadscr.h"
#include "mission/mission.h"
#include "mission/mission_env.h"
#include "mission/mission_frame.h"
#include "mission/savegame.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "particles/pfx_device.h"
#include "platform/bytes.h"
#include "render/optics.h"
#include "render/render_mission.h"
#include "render/wavetable.h"
#include "weapons/ammodef.h"
#include "weapons/powerup.h"
#include "weapons/round.h"
#include "weapons/weapondef.h"
#include "world/action.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/debris.h"
#include "world/destroy.h"
#include "world/itemdef.h"
#include "world/mission_load.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace {

constexpr uint32_t kEscKey = 27;
constexpr int64_t kMissionHeapReserve = 0xC00000;

// The abort check of the start: the program quitting keeps its exit code, Esc leaves to the
// menus. True when the start must end ("Post Menu" is then named).
bool startAborted() {
    MissionState& s = mission_State;
    if (s.exitCode == MISSION_QUIT) {
        s.abort = 1;
    } else if ((input_GetKey() & 0xFF) == kEscKey) {
        s.abort = 1;
        s.exitCode = MISSION_TO_MENUS;
    } else {
        return false;
    }
    s.hooks.toPostMenu();
    s.starting = 0;
    return true;
}

void startLog(const char* text) { ghw_Log(text); }

// The mission's name for the logs and the text bank: the file name as given, but at most 23
// characters, and a name that could leave the data folder (a separator, a drive or "..") dropped.
bool takeMissionName(const char* given, char* out, size_t capacity) {
    out[0] = '\0';
    if (!given || !given[0]) return false;
    if (std::strchr(given, '/') || std::strchr(given, '\\') || std::strchr(given, ':') || std::strstr(given, "..")) {
        util_ErrLog("Mission file name refused: it names a folder or a drive");
        return false;
    }
    str_Copy(out, capacity < 24 ? capacity : 24, given);
    return true;
}

void loadMissionTextBank(const char* missionFile) {
    char bank[64];
    str_Copy(bank, sizeof bank, missionFile);
    util_SetExtension(bank, sizeof bank, "bin");
    if (text_State.missionBank) mem_Free(text_State.missionBank);
    text_State.missionBank = text_LoadBank(file_Exists(bank) ? bank : "medmssn.bin", 0x3000);
}

void mainHeapCheck() {
    int32_t blocks = 0;
    int64_t size = 0, freeBytes = 0;
    mem_GetHeapFigures(&blocks, &size, &freeBytes);
    if (size > 0 && freeBytes < kMissionHeapReserve)
        main_AddStartupError(STARTUP_TOO_MUCH_MEMORY, "Mission is too large", "Remove some object types and re-export");
}

// The colour table of the messages for the player (entry 10 is not set here; 11 follows the HUD
// colour setting).
void setColourTable() {
    static constexpr uint32_t kColours[15] = {0xFFFFFFFF, 0xFF010101, 0xFF00FF00, 0xFFA0C0FF, 0xFFFFFF00,
                                              0xFFFF0101, 0xFFFF40FF, 0xFFFF6000, 0xFF6F6F6F, 0xFF4040FF,
                                              0,          0,          0x0000FF00, 0x41018101, 0x1E093309};
    for (int i = 0; i < 15; ++i)
        if (i != 10 && i != 11) mission_State.colours[i] = kColours[i];
    mission_State.colours[11] =
        kColours[mission_State.hudColour >= 0 && mission_State.hudColour <= 5 ? mission_State.hudColour : 0];
}

// The start-up errors over the loading picture for five seconds, the window kept alive meanwhile.
void showStartupErrors() {
    loadscr_Show();
    const Canvas2D* screen = &draw2d_State.screen;
    ghw_BeginScene();
    ghw_SetClearColor(0xFF000000);
    ghw_Clear(nullptr, 3);
    if (loadscr_State.picture) {
        const int32_t rect[4] = {0, 0, screen->width, screen->height};
        ghw_ImageDraw(loadscr_State.picture, rect, loadscr_State.colour);
    }
    for (int i = 0; i < main_GetStartupErrorCount(); ++i) {
        util_ErrLog(main_GetStartupErrorText(i));
        draw2d_TextV(screen, 64, 172 + 24 * i, 0, main_GetStartupErrorText(i), &font_State.shared[1], 0xFFFFFF7F,
                     DRAW2D_LEFT);
    }
    ghw_EndScene();
    ghw_Present();
    for (int i = 0; i < 10; ++i) {
        pump_messages();
        sys_Sleep(500);
    }
    loadscr_Release();
}

void loadObjects(int32_t restart, const char* file) {
    const int onDisk = mission_State.missionOnDisk;
    if (!world_CheckMissionFile(file, onDisk)) {
        if (restart) main_ProgramError("Unable to load mission file!");
        char text[96];
        str_Format(text, sizeof text, "Unable to load mission file \"%s\"!", file);
        main_ProgramError(text);
    }
    if (!world_LoadMissionObjects(file, onDisk) && restart) main_ProgramError("Error while loading mission file!");
}

}  // namespace

void mission_StartServer() {
    server_SetHost(1);
    mission_State.hooks.startServer();
}

void util_ResetViewShake() {
    cam_Clear();
    mission_ResetViewShake();
}

void mission_SetAttackDefendRole() {
    MissionState& s = mission_State;
    s.attackDefendRole = 0;
    if (s.gameType != 6) return;
    const DCB* p = player_State.object;
    for (const DcbSpan span : {dcb_ObjectArrays()[2], dcb_ObjectArrays()[1]})
        for (int32_t i = 0; span.array && i < span.count; ++i) {
            const DCB& o = span.array[i];
            if (!o.def_index || !o.def || !(o.def->attributes & 0x8000)) continue;
            s.attackDefendRole = p && o.side == p->side ? 1 : 2;
            return;
        }
}

void Vudavo_Start(int32_t restart) {
    MissionState& s = mission_State;
    s.starting = 1;
    s.abort = 0;
    startLog("<BREAK>");
    startLog("Vudavo_Start()\n");
    pump_messages();
    sys_CenterCursor();
    s.errorsShown = 0;
    // One seed, one mission: every generator the world reads starts from the run's seed.
    math_SeedMissionGenerators(s.seed);
    cam_Clear();
    action_ClearAll();
    debris_Clear();
    destroy_ClearStates();
    if (!restart) {
        loadscr_Show();
        loadscr_Step(1);
        pfx_LoadDefinitions(mission_ParticleSeed);
        loadscr_Step(2);
        pfx_ResolveStockEffects();
        itemdef_ResolveFoliageDebris();
        loadscr_Step(3);
        pfx_BuildTexturePages();
        loadscr_Step(4);
    }
    if (mission_PlaybackSwitch) rec_StartPlayback(mission_PlaybackFile);
    cmd_SetFilterMode(0);
    mission_gameover = 0;
    s.timeLimit = -1;
    char name[24];
    const char* file = s.hooks.missionFile();
    const bool named = takeMissionName(file, name, sizeof name);
    if (named) {
        if (!restart && server_IsHost() && !server_Networked() && !s.keepHostPlayer) s.hooks.initHostPlayer();
        if (!restart) loadscr_Step(5);
        if (!restart) loadMissionTextBank(file);
        if (!restart) dlg_LoadMissionDialogs(file);
        loadscr_Step(20);
        loadObjects(restart, file);
        if (server_Networked() && s.gameType != 2 && s.timeLimitMinutes > 0) s.timeLimit = s.timeLimitMinutes * 3720;
    }
    char line[160];
    str_Format(line, sizeof line, "Mission:\"%s\" - \"%s\" - \"%s\" - \"%s\"\n", name, "", "",
               text_GetMission("info", "title"));
    startLog(line);
    if (!restart) {
        loadscr_Step(31);
        ammodef_LoadAll("ammo.def");
        loadscr_Step(34);
        wpn_InitTable();
        wpn_LoadDefs("weapon.def");
        animmap_Init();
        loadscr_Step(32);
    }
    if (!restart && startAborted()) return;
    if (!restart) loadscr_Step(36);
    world_BindLoadedObjects();
    if (!restart) loadscr_Step(37);
    mission_SetObjectLabels();
    if (!restart && powerup_AllocDefs("powerup.def") != 0) util_ErrLog("Unable to load powerup.def");
    round_ClearAll();
    if (!restart) {
        setColourTable();
        if (startAborted()) return;
        loadscr_Step(50);
        mainHeapCheck();
        loadscr_Release();
        pfx_InitGfx();
        pfx_Prepare();
        render_MissionStart(world_State.missionHeader);
        optics_MissionInit();
        optics_CreateShaders();
        optics_CreateTargets();
        loadscr_Show();
        loadscr_Step(70);
        loadscr_Step(88);
        mission_LoadFonts(sys_State.width > 0 ? sys_State.width : 640);
        loadscr_Step(90);
        if (main_GetStartupErrorCount() > 0) {
            showStartupErrors();
            s.exitCode = MISSION_TO_MENUS;
            s.errorsShown = 1;
            s.hooks.toPostMenu();
            s.starting = 0;
            return;
        }
    }
    if (!restart) loadscr_Step(95);
    s.exitCode = MISSION_RUNNING;
    if (server_IsHost()) {
        event_RunStartEvents();
        world_InitGroupCounts();
    }
    s.frameCounter = 0;
    mission_tick = 0;
    mission_TickCount = 0;
    mission_paused = 0;
    s.cinematic = 0;
    if (server_IsHost()) s.hooks.spawnPlayers();
    cmd_MissionStart();
    // Without the local player's person the mission cannot run: the start ends at the menus.
    if (s.localPlayer && !player_initPlayer()) {
        util_ErrLog("Vudavo_Start: the local player cannot be set up; the mission does not start");
        s.exitCode = MISSION_TO_MENUS;
        s.hooks.toPostMenu();
        s.starting = 0;
        return;
    }
    if (player_State.object) util_ResetViewShake();
    if (mission_RecordSwitch) rec_OpenNext();
    world_RebuildNeighbourLists();
    wac_Load();
    mission_AttachAllLights();
    if (!restart) loadscr_Step(100);
    loadscr_Release();
    mission_StartAllObjectEffects();
    epilog_Running = 0;
    cine_CreateTarget();
    mission_LoadCinematic(restart);
    s.hooks.overlayStart();
    s.running = 1;
    s.savesAllowed = world_State.missionHeader.raw[600] < 1   ? 1
                     : world_State.missionHeader.raw[600] > 9 ? 9
                                                              : world_State.missionHeader.raw[600];
    s.savesLeft = s.savesAllowed;
    mission_SetAttackDefendRole();
    cmd_FlushInput();
    s.firstFrame = 1;
    wave_Install();
    save_AfterStart();
    s.starting = 0;
}

void Vudavo_Clear() {
    MissionState& s = mission_State;
    ffb_Reset();
    startLog("Vudavo_Clear()\n");
    if (!s.errorsShown && mission_PostMenuPending()) loadscr_ShowReload();
    rec_StopRecording();
    const bool played = rec_State.playing != 0;
    rec_StopPlayback();
    if (played) s.exitCode = MISSION_QUIT;
    powerup_FreeDefs();
    ammodef_FreeAll();
    s.keepHostPlayer = s.exitCode == MISSION_LINK ? 1 : 0;
    dlg_Reset();
    audio_StopAll();
    wsnd_StopAll();
    dlg_PurgeFinished();
    dlg_Unload();
    music_Stop();
    audio_StopAll();
    pfx_ReleaseDefinitions();
    pfx_ReleaseGfx();
    optics_ReleaseTargets();
    optics_ReleaseShaders();
    render_MissionEnd();
    if (server_IsHost()) event_RunEndEvents();
    s.hooks.missionStatsToProfile();
    s.hooks.overlayEnd();
    if (server_IsHost()) s.hooks.resetServerPlayers();
    mission_FreeFonts();
    cine_Clear();
    cine_FreeTarget();
    loadscr_Release();
    wac_Unload();
    for (int a = 0; a < 3; ++a) {
        const DcbSpan span = dcb_ObjectArrays()[size_t(a)];
        for (int32_t i = 0; span.array && i < span.count; ++i)
            if (span.array[i].def_index) dcb_Delete(&span.array[i]);
    }
    world_ClearAll();
    pfx_KillAll();
    animmap_Shutdown();
    s.running = 0;
}
