// Mission start and tear-down: Vudavo_Start loads a mission and makes it ready to run (argument 1:
// a single-player restart in place, which reloads only the mission's objects and per-mission
// state); Vudavo_Clear releases what a mission holds. Paths out of a start that end the loop state
// early name "Post Menu" through mission_ToPostMenu with the exit code they set.
#include <cstring>

#include "ai/aiveh.h"
#include "ai/farp.h"
#include "ai/nav.h"
#include "ai/trun.h"
#include "ai/wing.h"
#include "character/cmd.h"
#include "character/local_player.h"
#include "character/player.h"
#include "character/rec.h"
#include "engine/audio.h"
#include "engine/ffb.h"
#include "engine/file.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/mem.h"
#include "engine/music.h"
#include "engine/pff.h"
#include "engine/startup.h"
#include "engine/sys.h"
#include "engine/text.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "gfx/box.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/envcube.h"
#include "gfx/face.h"
#include "gfx/font.h"
#include "gfx/ghw.h"
#include "gfx/image.h"
#include "gfx/material.h"
#include "gfx/model_cache.h"
#include "gfx/model_pool.h"
#include "gfx/r3d.h"
#include "mission/cine.h"
#include "mission/dlg.h"
#include "mission/event.h"
#include "mission/loadscr.h"
#include "mission/mission.h"
#include "mission/mission_controls.h"
#include "mission/mission_env.h"
#include "mission/mission_frame.h"
#include "mission/mission_start.h"
#include "mission/savegame.h"
#include "mission/session.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "particles/pfx_device.h"
#include "platform/bytes.h"
#include "program/loop.h"
#include "render/optics.h"
#include "render/render_mission.h"
#include "render/scar.h"
#include "render/visibility.h"
#include "render/wavetable.h"
#include "terrain/env.h"
#include "weapons/ammodef.h"
#include "weapons/powerup.h"
#include "weapons/round.h"
#include "weapons/weapondef.h"
#include "world/action.h"
#include "world/animmap.h"
#include "world/cam.h"
#include "world/class_scenery.h"
#include "world/dcb.h"
#include "world/debris.h"
#include "world/destroy.h"
#include "world/game_type.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/services.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace {

constexpr uint32_t kEscKey = 27;
constexpr int64_t kMissionHeapReserve = 0xC00000;
constexpr int32_t kCountdownPerMinute = 3720;
constexpr size_t kStartHeaderSaveCount = 600;  // the mission header's save count byte
constexpr size_t kStartHeaderMusic = 601;      // and its music value
constexpr int kStartMusicPacks = 5;            // the pack files that may carry a mission's music

void startNoDevice() {}

// Names "Post Menu" and ends the start.
void startEnd() {
    mission_ToPostMenu();
    mission_State.starting = 0;
}

// The abort check of the start: the program quitting keeps its exit code, Esc leaves to the
// menus. True when the start must end ("Post Menu" is then named).
bool startAborted() {
    MissionState& s = mission_State;
    if (mission_ExitCode == MISSION_QUIT) {
        s.abort = 1;
    } else if ((input_GetKey() & 0xFF) == kEscKey) {
        s.abort = 1;
        missionclock_SetExitCode(MISSION_TO_MENUS);
    } else {
        return false;
    }
    startEnd();
    return true;
}

void startLog(const char* text) { ghw_Log(text); }

// The definitions and the scenery groups outlive a mission but not its models: they let go of them
// whenever the model cache is emptied (at the end, and at a first start, which frees whatever was
// loaded outside a mission) and take them again as the mission enables its types and reads its
// weapons.
void forgetDefinitionModels() {
    itemdef_ClearRuntime();
    wpn_ForgetModels();
    class_TgrpForget();
}

void startFlush() { mstart_State.hooks.flush(); }

void startHeapSnapshot() {
    int32_t blocks = 0;
    int64_t size = 0;
    mem_GetHeapFigures(&blocks, &size, &mstart_State.heapFree);
}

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
    text_SetMissionBank(text_LoadBank(file_Exists(bank) ? bank : "medmssn.bin", 0x3000));
}

// The mission music's base name: the path of the pack file (one of the first five) the mission
// file is read from; a mission read loose from disk plays the default music.
void takeMusicBase(const char* file) {
    MissionStartState& m = mstart_State;
    m.musicBase[0] = '\0';
    if (mission_State.missionOnDisk) return;
    for (int slot = 0; slot < kStartMusicPacks; ++slot) {
        PffArchive* pack = file_GetArchive(slot);
        if (!pack || !pff_Exists(file, pack)) continue;
        str_Copy(m.musicBase, sizeof m.musicBase, pack->path);
        return;
    }
}

// The mission header ahead of the objects, for the terrain. A header only the full loader accepts
// (a later version) is not read here: the terrain then follows the objects' load.
bool readMissionHeader(const char* file, MissionHeader* out) {
    uint8_t raw[kMissionHeaderSize];
    const int ok =
        mission_State.missionOnDisk ? world_ReadMissionHeaderFile(file, raw) : world_ReadMissionHeader(file, raw);
    if (ok) world_ParseMissionHeader(raw, out);
    return ok != 0;
}

// The wind by a wind setting: 0 the mission's, 1 none, 2 random.
void applyWind(int32_t setting) {
    const MissionHeader& h = world_State.missionHeader;
    if (setting == 1) env_SetWind(0, 0);
    else if (setting == 2) env_RandomizeWind();
    else env_SetWind(h.windDirection, h.windSpeed);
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
        draw2d_TextV(screen, 64, 172 + 24 * i, 0, main_GetStartupErrorText(i), &font_State.shared[FONT_BOLD],
                     0xFFFFFF7F, DRAW2D_LEFT);
    }
    ghw_EndScene();
    ghw_Present();
    for (int i = 0; i < 10; ++i) {
        pump_messages();
        sys_Sleep(500);
    }
}

// The host's check of the mission file: a missing or damaged file ends the program.
void checkMissionFile(const char* file) {
    if (world_CheckMissionFile(file, mission_State.missionOnDisk)) return;
    char text[96];
    str_Format(text, sizeof text, "Unable to load mission file \"%s\"!", file);
    main_ProgramError(text);
}

uint32_t weaponTableChecksum() {
    uint32_t crc = 0;
    for (int32_t i = 0; i < 4096; ++i) {
        const uint32_t c = wpn_GetDefChecksum(i);
        if (i > 0 && c == 0) break;
        crc = crc * 31u + c;
    }
    return crc;
}

// Steps 1-11: the server's loading state, the logs, the device callbacks, the seeds, the profile
// and the loading screen.
void startOpening(int32_t restart) {
    MissionState& s = mission_State;
    MissionStartHooks& h = mstart_State.hooks;
    s.starting = 1;
    // A mission opens with no overlay of the last one (a network game, a restart and a loaded game
    // play no opening scene that would close them).
    cmd_CloseOverlays();
    if (server_IsHost()) h.serverLoading();
    s.abort = 0;
    h.resetSessionLists();
    startLog("<BREAK>");
    startLog("Vudavo_Start()\n");
    pump_messages();
    sys_CenterCursor();
    if (restart) r3d_RegisterDeviceCallbacks();
    else ghw_SetDeviceCallbacks(startNoDevice, startNoDevice);
    s.errorsShown = 0;
    startHeapSnapshot();
    h.serverMissionState(0);
    startFlush();
    // One seed, one mission: every generator the world reads starts from the run's seed.
    math_SeedMissionGenerators(s.seed);
    player_SeedView(s.seed);
    draw2d_ResetClip(&draw2d_State.screen);
    if (!restart) {
        mstart_State.title[0] = '\0';
        h.applyProfile();
        r3d_MissionInit(1024.0f);
        pump_messages();
    } else {
        h.copyWeaponNames();
    }
    if (server_IsNetworked() && server_IsHost() && !world_CheckMissionFile(s.hooks.missionFile(), s.missionOnDisk))
        mstart_State.title[0] = '\0';
    h.serverInformation();
    h.beginGameInfo();
    if (!restart) loadscr_Show();
    mstart_State.startMs = sys_TickCount();
    for (int32_t& p : mstart_State.progress) p = 0;
    h.sessionInformation();
}

// Steps 12-15: the particle definitions, the per-mission resets and a saved game's mission name.
void startDefinitions(int32_t restart) {
    MissionState& s = mission_State;
    if (!restart) {
        loadscr_Step(1);
        pfx_LoadDefinitions(mission_ParticleSeed);  // a failure is not reported: the start goes on
        loadscr_Step(2);
        pfx_ResolveStockEffects();
        itemdef_ResolveFoliageDebris();
        loadscr_Step(3);
        pfx_BuildTexturePages();
        loadscr_Step(4);
    }
    mstart_State.hooks.resetGameState();
    mission_Session.loadingSave = save_State.pending ? 1 : 0;
    cam_Clear();
    // A restart keeps the weapon definitions it read, and with them the actions they own: their
    // functions, animations and sounds.
    if (restart) action_EndSwings();
    else action_ClearAll();
    debris_Clear();
    destroy_ClearStates();
    if (mission_PlaybackSwitch) rec_StartPlayback(mission_PlaybackFile);
    cmd_SetFilterMode(0);
    missionclock_SetGameOver(0);
    s.timeLimit = -1;
    startFlush();
}

// Step 16 (restart): the same mission's objects again and the wind.
void startReloadObjects(const char* file) {
    if (!world_CheckMissionFile(file, mission_State.missionOnDisk)) main_ProgramError("Unable to load mission file!");
    applyWind(mstart_State.windSetting);
    startFlush();
    loadscr_Step(20);
    if (!world_LoadMissionObjects(file, mission_State.missionOnDisk))
        main_ProgramError("Error while loading mission file!");
}

// Step 17: a networked client joins the server's mission; the server sends the objects. False
// when the join ended the start (result 1: "Game Loop" again; 2 to 4: exit code 1, "Post Menu").
bool startJoin(int32_t (*step)()) {
    const int32_t result = step();
    if (result == 0) return true;
    if (result == 1) {
        loop_SetNextState(&mission_GameLoop);
    } else {
        missionclock_SetExitCode(MISSION_TO_MENUS);
        mission_ToPostMenu();
    }
    mission_State.starting = 0;
    return false;
}

bool startClientJoin(const char* file) {
    loadscr_Step(5);
    if (!startJoin(mstart_State.hooks.requestSetup)) return false;
    render_MissionLoadTerrain(world_State.missionHeader);  // the header came with the set-up
    startFlush();
    loadscr_Step(20);
    if (!startJoin(mstart_State.hooks.requestSync)) return false;
    applyWind(0);
    loadMissionTextBank(file);
    return true;
}

// Step 18: the host reads the mission: its text bank, its objects and the time limit.
void startHostLoad(const char* file) {
    MissionState& s = mission_State;
    if (!server_IsNetworked() && !s.keepHostPlayer) s.hooks.initHostPlayer();
    loadscr_Step(5);
    takeMusicBase(file);
    loadMissionTextBank(file);
    dlg_LoadMissionDialogs(file);
    MissionHeader header{};
    const bool headerRead = readMissionHeader(file, &header);
    checkMissionFile(file);
    startFlush();
    // The terrain is there before the objects, the navigation and the models that stand on it.
    loadscr_Step(10);
    if (headerRead) render_MissionLoadTerrain(header);
    loadscr_Step(25);
    startFlush();
    loadscr_Step(20);
    world_LoadMissionObjects(file, s.missionOnDisk);
    if (!headerRead) render_MissionLoadTerrain(world_State.missionHeader);
    applyWind(server_IsNetworked() ? mstart_State.netWindSetting : mstart_State.windSetting);
    if (server_IsNetworked() && s.gameType != GAMETYPE_COOP && s.timeLimitMinutes > 0)
        s.timeLimit = s.timeLimitMinutes * kCountdownPerMinute;
    startFlush();
}

// Steps 20-29: navigation, environment, models, sounds, definitions, object types and the
// mission-start resets of the other modules.
bool startModules(int32_t restart, const char* file) {
    startHeapSnapshot();
    loadscr_Step(26);
    ainav_Clear();
    loadscr_Step(27);
    ainav_LoadForMission(file);
    loadscr_Step(28);
    ainav_InitPaths();
    loadscr_Step(29);
    startHeapSnapshot();
    startFlush();
    if (!restart) {
        loadscr_Step(30);
        // The model cache starts empty with each mission (the last one's end freed it): the
        // models are read again as the mission's definitions, objects and terrain ask for them.
        model_InitSystem(mstart_State.hooks.modelSwitches());
        // A game that draws (it makes its environment cubes) gives the model textures their
        // device textures; a dedicated server keeps them as named objects without one.
        const MissionState& s = mission_State;
        model_SetEnvOption(!s.localPlayer && server_IsNetworked() ? 0 : 1);
        forgetDefinitionModels();
        mstart_State.hooks.hudRelease();
        face_Init();
    } else {
        face_ClearAttachments();
    }
    animmap_Init();
    if (!restart) {
        loadscr_Step(31);
        wsnd_InitBanks("kqvgame.lwf", "ckqvnew.lwf");
        startHeapSnapshot();
        ammodef_LoadAll("ammo.def");
        loadscr_Step(34);
        wpn_InitTable();
        wpn_LoadDefs("weapon.def");
        startHeapSnapshot();
    } else {
        wpn_RestartAnims();
    }
    mission_EnableObjectTypes(restart ? 0 : 1);
    if (!restart) {
        loadscr_Step(32);
        if (startAborted()) return false;
        itemdef_ResolveSounds();
    }
    const char* music = mstart_State.musicBase;
    if (music[0]) {
        char bank[80], script[80];
        str_Copy(bank, sizeof bank, music);
        util_SetExtension(bank, sizeof bank, "sbf");
        str_Copy(script, sizeof script, music);
        util_SetExtension(script, sizeof script, "bin");
        music_Start(bank, script, "kqvmusic");
    } else {
        music_Start("GAMEMUS.SBF", "GAMEMUS.BIN", "kqvmusic");
    }
    // Variable 1 is the mission's music value; 7 starts at 100, the others at 0.
    for (int n = 1; n <= 12; ++n) music_SetVariable(n, n == 7 ? 100 : 0);
    music_SetVariable(1, world_State.missionHeader.raw[kStartHeaderMusic]);
    if (!restart) loadscr_Step(33), loadscr_Step(35);
    aiveh_ClearAll();
    if (!restart) loadscr_Step(36);
    world_BindLoadedObjects();
    if (!restart) loadscr_Step(37);
    char line[48];
    str_Format(line, sizeof line, "Weapon Table CRC: %x", weaponTableChecksum());
    util_ErrLog(line);
    if (powerup_AllocDefs("powerup.def") != 0) util_ErrLog("Unable to load powerup.def");
    // The mission's pickups take their definitions now that the table is loaded: unbound, a
    // pickup has no action and gives nothing when touched.
    powerup_BindAll();
    if (!restart) loadscr_Step(38), loadscr_Step(39);
    round_ClearAll();
    env_ResetDownwash();
    mstart_State.hooks.hudLoadDefs();
    farp_LoadPos();
    wing_LoadMenu();
    wpn_PreloadSounds();
    ammodef_BindSounds();
    // World sound plays from here on; the mission's clear lowers the flag again.
    wsnd_SetEnabled(1);
    startHeapSnapshot();
    wpn_BindResources();
    if (server_IsNetworked() && mission_State.localPlayer) mstart_State.hooks.sendWeaponNames();
    startHeapSnapshot();
    return true;
}

// Steps 30-32: labels and building parts, the colour table, the client's mission values.
void startLabels(int32_t restart) {
    if (!restart) loadscr_Step(40);
    mission_SetObjectLabels();
    mission_RegisterBuildingParts();
    startFlush();
    if (!restart) {
        startFlush();
        loadscr_Step(45);
        setColourTable();
    }
    mstart_State.hooks.resetClientMission();
    startFlush();
    mission_State.hooks.overlayStart();
}

// Steps 34-36 (first start): the memory check, the render resources (none on a dedicated server),
// the loading screen again, the textures, fonts and box style; false when start-up errors ended
// the start.
bool startResources() {
    MissionState& s = mission_State;
    if (startAborted()) return false;
    startHeapSnapshot();
    loadscr_Step(50);
    startHeapSnapshot();
    mainHeapCheck();
    loadscr_Release();
    const bool dedicated = !s.localPlayer && server_IsNetworked();
    pfx_SetUnseen(dedicated ? 1 : 0);
    if (!dedicated) {
        r3d_CreateEnvCubes();
        model_CreateSkinBuffers();
        pfx_InitGfx();
    }
    // The terrain's render resources, the scars and the optics (a dedicated server's terrain keeps
    // no view); its map data was loaded with the mission file.
    render_MissionResources();
    optics_MissionInit();
    if (!dedicated) optics_CreateTargets();
    loadscr_Show();
    r3d_RegisterDeviceCallbacks();
    loadscr_Step(70);
    startFlush();
    if (startAborted()) return false;
    // Every model of the mission is loaded now: their vertex buffers and materials are built;
    // without them no model is drawn.
    if (dedicated) {
        loadscr_Step(73);
        model_BuildPools();
        model_BuildMaterials();
    } else {
        loadscr_Step(72);
        loadscr_Step(78);
        model_BuildPools();
        model_BuildMaterials();
        loadscr_Step(79);
        pfx_Prepare();
        loadscr_Step(80);
        loadscr_Step(82);
        mstart_State.hooks.loadTextures();
        loadscr_Step(84);
        loadscr_Step(85);
        optics_CreateShaders();
        loadscr_Step(86);
        face_LoadAllTextures();
        loadscr_Step(87);
    }
    // The checksums the server asks its players for (and compares with its own) go in the order
    // of the models' names: a joining client loads its models in the order the server's objects
    // reach it, so the load order differs between honest ends.
    model_BuildChecksumsByName();
    loadscr_Step(dedicated ? 79 : 88);
    mission_LoadFonts(sys_State.width > 0 ? sys_State.width : 640);
    loadscr_Step(90);
    BoxStyle* box = box_Find("stdbox");
    if (!box) box = box_Add("stdbox");
    if (box) box_LoadAll(box, "border.tga", "boxtile.tga", "monogram.tga");
    startFlush();
    startHeapSnapshot();
    if (main_GetStartupErrorCount() == 0) return true;
    showStartupErrors();
    missionclock_SetExitCode(MISSION_TO_MENUS);
    s.errorsShown = 1;
    startEnd();
    return false;
}

// Step 37: message 0x09 tells the server the mission is loaded.
void startSendLoaded(const char* name) {
    if (!mission_State.localPlayer) return;
    pump_messages();
    uint32_t tiles[2] = {0, 0};
    mstart_State.hooks.tileValues(tiles);
    mstart_State.hooks.sendMissionLoaded(name, tiles[0], tiles[1], kMissionVersionWord);
}

// Steps 39-43: the start events, the players' persons, the local player and the script.
bool startPlayers(int32_t restart) {
    MissionState& s = mission_State;
    MissionStartHooks& h = mstart_State.hooks;
    missionclock_SetExitCode(MISSION_RUNNING);
    if (server_IsHost()) {
        event_RunStartEvents();
        world_InitGroupCounts();
        h.resetMissionCounters();
    }
    h.buildGameInfo();
    missionclock_SetTick(0);
    missionclock_SetPaused(0);
    s.cinematic = 0;
    cmd_MissionStart();
    h.resetClientFrame();
    if (server_IsHost()) s.hooks.spawnPlayers();
    // Without the local player's person the mission cannot run: the start ends at the menus.
    if (s.localPlayer && !player_initPlayer()) {
        util_ErrLog("Vudavo_Start: the local player cannot be set up; the mission does not start");
        missionclock_SetExitCode(MISSION_TO_MENUS);
        startEnd();
        return false;
    }
    h.hudMissionReset();
    if (localperson_State.object) util_ResetViewShake();
    if (mission_RecordSwitch) rec_OpenNext();
    mission_RebuildNeighboursWithPlayer(localperson_State.object);
    if (server_IsHost()) h.readyRobots();
    wac_Load();
    mission_AttachAllLights();
    if (!restart) loadscr_Step(100);
    return true;
}

// The server's answer to the load request, after the start so that the loaded game keeps the
// timers it saved: without a server to ask the answer comes at once; a server that never answers
// leaves the mission to restart clean.
void startLoadAnswer(bool asked) {
    if (!save_State.pending || server_IsNetworked()) return;
    const int32_t answered = asked ? mstart_State.hooks.awaitLoadAnswer() : 0;
    if (answered == 0) save_AnswerLoadAtOnce();
    else if (answered < 0) save_AbandonLoad();
}

// Steps 45-53: the mission runs: effects, cinematic, callbacks, saves, the role and the server's
// timers.
void startRunning(int32_t restart) {
    MissionState& s = mission_State;
    MissionStartHooks& h = mstart_State.hooks;
    loadscr_Release();
    h.serverMissionState(1);
    h.tallyMissionPeople();
    mission_LoadCinematic(restart);
    mission_StartAllObjectEffects();
    world_BuildStaticList();
    helievac_Reset();
    if (!restart) render_LinkPortals();
    missionclock_SetEpilogRunning(0);
    cine_CreateTarget();
    s.running = 1;
    if (server_IsHost()) h.serverRunning();
    mission_RunItemStartCallbacks();
    save_SetSlotCounters(world_State.missionHeader.raw[kStartHeaderSaveCount]);
    mission_SetAttackDefendRole();
    cmd_FlushInput();
    s.firstFrame = 1;
    wave_Install();
    save_TakeSlotRequest(h.takeLoadSlot());
    // Single play asks its own server for the load; the answer performs it once the start is done.
    const bool asked = save_State.pending && !server_IsNetworked() && h.requestLoad() != 0;
    save_ReportLoadFailure();
    if (server_IsHost()) h.resetFrameTimers();
    s.starting = 0;
    startLoadAnswer(asked);
    mission_Session.loadingSave = 0;
}
}  // namespace

void mission_StartServer() {
    server_SetHost(1);
    mission_State.hooks.startServer();
}

void util_ResetViewShake() {
    cam_Clear();
    if (localperson_State.object) cam_SetTarget(localperson_State.object, cam_State.mode);
    mission_ResetViewShake();
}

void mission_SetAttackDefendRole() {
    MissionState& s = mission_State;
    s.attackDefendRole = 0;
    if (s.gameType != GAMETYPE_ATTACK_AND_DEFEND) return;
    const DCB* p = localperson_State.object;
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
    startOpening(restart);
    startDefinitions(restart);
    char name[24];
    const char* file = s.hooks.missionFile();
    const bool named = takeMissionName(file, name, sizeof name);
    if (named && restart) {
        startReloadObjects(file);
    } else if (named && server_IsNetworked() && !server_IsHost()) {
        if (!startClientJoin(file)) return;
    } else if (named) {
        startHostLoad(file);
    }
    char line[200];
    str_Format(line, sizeof line, "Mission:\"%s\" - \"%s\" - \"%s\" - \"%s\"\n", name, "", "",
               text_GetMission("info", "title"));
    startLog(line);
    if (!startModules(restart, named ? file : "")) return;
    startLabels(restart);
    if (!restart && !startResources()) return;
    startSendLoaded(name);
    if (!restart) loadscr_Step(95);
    if (!startPlayers(restart)) return;
    if (!restart && !server_IsNetworked() && loadscr_State.keyWait && loadscr_State.picture) mission_KeyWait();
    startRunning(restart);
}

void Vudavo_Clear() {
    MissionState& s = mission_State;
    ffb_Reset();
    startLog("Vudavo_Clear()\n");
    sys_HoldMouse(0);  // the menus after the mission have the normal pointer
    if (!s.errorsShown && mission_PostMenuPending()) loadscr_ShowReload();
    rec_StopRecording();
    const bool played = rec_State.playing != 0;
    rec_StopPlayback();
    if (played) missionclock_SetExitCode(MISSION_QUIT);
    mstart_State.hooks.flush();
    powerup_FreeDefs();
    ammodef_FreeAll();
    s.keepHostPlayer = mission_ExitCode == MISSION_LINK ? 1 : 0;
    mission_Session.keepWeapons = s.keepHostPlayer;
    if (mission_ExitCode == MISSION_LINK) s.missionOnDisk = mission_SessionOnDisk;
    dlg_Reset();
    audio_StopAll();
    wsnd_SetEnabled(0);
    wsnd_StopAll();
    dlg_PurgeFinished();
    dlg_Unload();
    music_Stop();
    audio_StopAll();
    pfx_ReleaseDefinitions();
    model_FreeMaterials();
    pfx_ReleaseGfx();
    model_ClearVBFlags();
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
    mstart_State.hooks.hudRelease();
    box_FreeAll();
    r3d_FreeEnvCubes();
    ainav_FreeAll();
    ainav_FreePaths();
    wac_Unload();
    for (int a = 0; a < 3; ++a) {
        const DcbSpan span = dcb_ObjectArrays()[size_t(a)];
        for (int32_t i = 0; span.array && i < span.count; ++i)
            if (span.array[i].def_index) dcb_Delete(&span.array[i]);
    }
    world_ClearAll();
    pfx_KillAll();
    animmap_Shutdown();
    // The mission's models go last: deleting an object may still read its model (a person drops
    // what it carries and leaves its seat).
    forgetDefinitionModels();
    debris_Clear();
    destroy_ClearStates();
    model_FreeAll();
    ghw_SetDeviceCallbacks(startNoDevice, startNoDevice);
    s.running = 0;
}

void mission_RebuildNeighboursWithPlayer(DCB* player) {
    if (player) {
        player->flags &= ~(DCB_IN_BUILDING | DCB_HELD);
        player->revive_word = 0;
    }
    world_RebuildNeighbourLists();
    if (player) player->flags |= DCB_HELD;
}
