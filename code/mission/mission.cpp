/*
 * Holds the mission's shared record, mission_State, and the steps that a frame takes on it:
 * splitting the mouse, counting the frame, running down the time limit, following a value,
 * gathering statistics and bracketing the picture. When a frame is done, mission_EndOfMissionCheck
 * turns the exit code into the next loop state or restarts a single-player mission in place.
 * Folders that rank beside or above the mission are reached through the record's hooks. The
 * digests condense the world and the mission state into one CRC for comparison.
 */
#include "mission/mission.h"
#include "mission/mission_stats.h"

#include "ai/aiveh.h"
#include "ai/brain.h"
#include "ai/nav.h"
#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/local_player.h"
#include "character/organic.h"
#include "character/player.h"
#include "character/rec.h"
#include "engine/audio.h"
#include "engine/ffb.h"
#include "engine/input.h"
#include "engine/music.h"
#include "engine/scramble.h"
#include "engine/sys.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "frontend/fe.h"
#include "gfx/face.h"
#include "gfx/frame_report.h"
#include "mission/cine.h"
#include "mission/dlg.h"
#include "mission/event.h"
#include "mission/loadscr.h"
#include "mission/mission_controls.h"
#include "mission/mission_env.h"
#include "mission/mission_frame.h"
#include "mission/mission_start.h"
#include "mission/wac_run.h"
#include "net/net.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "program/loop.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "weapons/round.h"
#include "weapons/wpndigest.h"
#include "weapons/wpnstate.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/debris.h"
#include "world/digest.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/tick.h"
#include "world/world_state.h"

MissionState mission_State;
int32_t mission_ShutdownFlag = 0;
int32_t loadscr_ShowBar = 0;

const uint32_t mission_ParticleSeed = kScrambleDefinitionSeed;

namespace {

// Frames in a statistics period, and also the spacing in ticks of the local death check.
constexpr int32_t kStatsFrames = 62;

int32_t hookZero() { return 0; }
void hookNothing() {}
void hookNoTally(MissionStats*) {}
void hookMap(int32_t, int32_t) {}
// Reads the record at the time of the call, so a name set later by mission_SetMissionFile is seen
// without installing the hook again.
const char* hookMissionFile() { return mission_State.missionFile; }

void missionLog(const char* text) { util_ErrLog(text); }

void stopMissionSounds() {
    dlg_Reset();
    audio_StopAll();
    wsnd_StopAll();
    dlg_PurgeFinished();
}

void deleteAllObjects() {
    for (int a = 0; a < 3; ++a) {
        const DcbSpan span = dcb_ObjectArrays()[size_t(a)];
        // Goes through the arrays' full capacity and not span.count; array 0 has its own size. A
        // slot with def_index 0 is free, and a null array is passed over.
        const int32_t slots = a == 0 ? DCB_PEOPLE : DCB_ITEMS;
        for (int32_t i = 0; span.array && i < slots; ++i)
            if (span.array[i].def_index) dcb_Delete(&span.array[i]);
    }
}

// Exit code 4 in single play: the mission starts again in place, the loop state stays.
void restartInPlace() {
    // The order matters: sounds and music stop first, then the objects are deleted one by one
    // before world_ClearAll wipes the world. The profile gets its figures before the server's
    // players are reset, since that reset clears their statistics. The new start comes last, on
    // the emptied world.
    MissionState& s = mission_State;
    s.restartCounter = 0;
    stopMissionSounds();
    music_Stop();
    deleteAllObjects();
    world_ClearAll();
    pfx_KillAll();
    if (server_IsHost()) event_RunEndEvents();
    s.hooks.missionStatsToProfile();
    s.hooks.resetServerPlayers();
    Vudavo_Start(1);
}

// The sound sets started since the last drawn frame go into the frame's report, one note a set;
// taken every frame, so a report shows only its own frame's sounds.
void noteStartedSounds() {
    SndTrigStarted started[SNDTRIG_STARTED_KEPT];
    const int n = sndtrig_TakeStarted(started, SNDTRIG_STARTED_KEPT, nullptr);
    for (int i = 0; i < n; ++i) framerep_Note(FDRAW_SOUND, started[i].set, started[i].sound, started[i].plays);
}
}  // namespace

int mission_EndOfMissionCheck() {
    // The cases are tried in order and the first match wins. Returning 0 keeps the current loop
    // state running; returning 1 ends it after the next one has been named.
    const int32_t code = mission_ExitCode;
    if (code == MISSION_LINK) {
        loop_SetNextState(&mission_GameLoop);
        return 1;
    }
    if (code == MISSION_OVER && !server_IsNetworked()) {
        restartInPlace();
        return 0;
    }
    // A networked client starts the loop state afresh. A networked host with the same code matches
    // neither MISSION_OVER case and, unless the program is shutting down, goes on to "Post Menu"
    // below.
    if (code == MISSION_OVER && !server_IsHost()) {
        loop_SetNextState(&mission_GameLoop);
        return 1;
    }
    // Tested before MISSION_RUNNING because the flag can be set while the exit code is still 0. A
    // null next state ends the program.
    if (mission_ShutdownFlag) {
        loop_SetNextState(nullptr);
        return 1;
    }
    if (code == MISSION_RUNNING) return 0;
    loop_SetNextState(&fe_PostMenu);
    return 1;
}

namespace {

bool localPlayerDead() {
    const DCB* p = localperson_State.object;
    // Having no person at all does not count as dead.
    return p && ((p->flags & DCB_DESTROYED) || p->hit_points <= 0);
}

}  // namespace

MissionHooks mission_DefaultHooks() {
    // Filled by position, so the entries must follow the field order of MissionHooks. Many share
    // one signature, and a swapped pair would still compile.
    return MissionHooks{hookZero,    hookMap,     hookNothing, hookMissionFile, hookNothing, hookNothing,
                        hookNothing, hookNothing, hookNothing, hookNothing,     hookNoTally};
}

const char* mission_UnfilledHook() {
    const MissionHooks& h = mission_State.hooks;
    // A fresh set of defaults to compare addresses with. The mission file's default is usable as
    // it is, so that entry fails only when null.
    const MissionHooks d = mission_DefaultHooks();
    struct Entry {
        const char* name;
        bool unfilled;
    };
    const Entry entries[] = {
        {"clientStartDelay", !h.clientStartDelay || h.clientStartDelay == d.clientStartDelay},
        {"toggleMapScreen", !h.toggleMapScreen || h.toggleMapScreen == d.toggleMapScreen},
        {"missionStatsToProfile", !h.missionStatsToProfile || h.missionStatsToProfile == d.missionStatsToProfile},
        {"missionFile", !h.missionFile},
        {"startServer", !h.startServer || h.startServer == d.startServer},
        {"initHostPlayer", !h.initHostPlayer || h.initHostPlayer == d.initHostPlayer},
        {"spawnPlayers", !h.spawnPlayers || h.spawnPlayers == d.spawnPlayers},
        {"resetServerPlayers", !h.resetServerPlayers || h.resetServerPlayers == d.resetServerPlayers},
        {"overlayStart", !h.overlayStart || h.overlayStart == d.overlayStart},
        {"overlayEnd", !h.overlayEnd || h.overlayEnd == d.overlayEnd},
        {"tallyStats", !h.tallyStats || h.tallyStats == d.tallyStats},
    };
    for (const Entry& e : entries)
        if (e.unfilled) return e.name;
    return nullptr;
}

void mission_SetPaused(int32_t paused) { missionclock_SetPaused(paused); }
void mission_SetExitCode(int32_t code) { missionclock_SetExitCode(code); }
void mission_SetMapMode(int32_t mode) { mission_State.mapMode = mode; }
void mission_FirstFramePresented() { mission_State.firstFrame = 0; }
void mission_SetMissionFile(const char* file) {
    str_Copy(mission_State.missionFile, sizeof mission_State.missionFile, file);
}
void mission_SetMissionOnDisk(int32_t onDisk) { mission_State.missionOnDisk = onDisk; }
void mission_SetGameType(int32_t type) { mission_State.gameType = type; }
void mission_SetHudColour(int32_t index) { mission_State.hudColour = index >= 0 && index <= 5 ? index : 0; }
void mission_SetRestartCounter(int32_t counter) { mission_State.restartCounter = counter; }
void mission_SetLocalPlayer(int32_t present) { mission_State.localPlayer = present; }

void mission_Reset() {
    // This also puts the hooks back to their defaults, so the program's own must be installed
    // again afterwards. mission_ShutdownFlag and loadscr_ShowBar lie outside the record and keep
    // their values.
    mission_State = MissionState{};
    missionclock_Reset();
    mstart_Reset();
}

uint32_t mission_WorldDigest(bool asSaved) {
    uint32_t crc = world_ObjectDigest(!asSaved);
    crc = asSaved ? round_SavedDigest(crc) : round_Digest(crc);
    // Runs from the inside out: weapons, debris, paths, then brains, each seeded with the CRC
    // before it. Changing the order changes the digest even for an identical world.
    return ai_BrainDigest(ainav_PathDigest(debris_Digest(wpn_Digest(crc))));
}

uint32_t mission_StateDigest(uint32_t parts[kMissionDigestParts]) {
    uint32_t crc = mission_WorldDigest();
    if (parts) parts[0] = crc;
    const uint32_t vehicles = aiveh_Digest();
    crc = world_DigestWord(crc, int32_t(vehicles));
    if (parts) parts[1] = vehicles;
    crc = event_Digest(crc);
    // Digested again from 0, because the running CRC already carries the objects and vehicles;
    // this way a difference in those does not show up as one in the events.
    if (parts) parts[2] = event_Digest(0);
    uint8_t script[WAC_STATE_BYTES];
    wac_SaveState(script);
    const uint32_t scriptCrc = util_Crc32(script, WAC_STATE_BYTES);
    crc = world_DigestWord(crc, int32_t(scriptCrc));
    if (parts) parts[3] = scriptCrc;
    if (parts) parts[4] = uint32_t(mission_tick);
    return world_DigestWord(crc, mission_tick);
}

uint32_t mission_Digest() { return world_DigestWord(mission_StateDigest(), mission_ExitCode); }

bool mission_PostMenuPending() { return loop_GetNextState() == &fe_PostMenu; }

void mission_ToPostMenu() { loop_SetNextState(&fe_PostMenu); }

void mission_ShareMouse(const int32_t moved[2], int32_t n, bool first, bool last, bool focus, bool menu,
                        int32_t handed[2]) {
    MissionState& s = mission_State;
    if (n < 1) n = 1;
    if (first && focus) {
        for (int i = 0; i < 2; ++i) {
            // Example: a movement of 5 over 3 frames gives 20, shares of 6 and 6, and a last share
            // of 20 - 12 = 8, so the division loses nothing. A batch of one frame takes this
            // branch and gets the whole at once.
            const int32_t whole = menu ? 0 : moved[i] * 4;
            s.share[i] = whole / n;
            s.lastShare[i] = whole - (n - 1) * s.share[i];
        }
    } else if (last && focus) {
        s.share[0] = s.lastShare[0];
        s.share[1] = s.lastShare[1];
    }
    for (int i = 0; i < 2; ++i) {
        // Adding the previous share smooths the step between batches. After a rest, shares of 6, 6
        // and 8 are handed on as 6, 12 and 14, and the next frame still carries the 8.
        handed[i] = s.share[i] + s.previousShare[i];
        s.previousShare[i] = s.share[i];
    }
}

void mission_CheckLocalDeath() {
    // Passes at ticks 0, 62, 124 and so on. The game-over test below keeps the end from being
    // reported again.
    if (mission_tick % kStatsFrames != 0) return;
    if (!server_IsNetworked() && !mission_gameover && localPlayerDead()) {
        missionLog("person dead: winner 2");
        event_State.hooks.missionOver(2);
    }
}

void mission_InitLoop() {
    missionclock_ClearDrawn();
    // Installed before the start, so that the loading screen can already be refreshed during the
    // load.
    loadscr_Install();
    Vudavo_Start(0);
}

void mission_SplitMouse(bool menuOpen) {
    const bool focus = sys_State.active != 0;
    // At least one frame, as the count becomes a divisor.
    const int32_t n = loop_Timing.framesDue > 0 ? loop_Timing.framesDue : 1;
    // Stays zero on later frames of a batch, where mission_ShareMouse works from the shares it
    // stored on the first.
    int32_t moved[2] = {0, 0};
    if (loop_Timing.firstFrame && focus) {
        pump_messages();
        // The game has the mouse, every move counted whole; a menu over the mission has the pointer
        // where the person puts it: it is not read (the read would bring it back to the centre), and
        // the game does not turn.
        sys_HoldMouse(menuOpen ? 0 : 1);
        if (!menuOpen) {
            sys_ReadMouseMove();
            moved[0] = input_State.mouse.dx;
            moved[1] = input_State.mouse.dy;
        }
    }
    int32_t handed[2];
    mission_ShareMouse(moved, n, loop_Timing.firstFrame != 0, loop_Timing.lastSteps != 0, focus, menuOpen, handed);
    input_SetMouseMove(handed[0], handed[1]);
}

void mission_CountFrame() {
    MissionState& s = mission_State;
    if (!mission_paused) {
        // The dialogs learn whether a picture was drawn since the last counted frame. The mark is
        // cleared only here, so one set during a pause lasts until play resumes.
        dlg_Update(s.drawnSinceFrame);
        s.drawnSinceFrame = 0;
        missionclock_Tick();
    }
    ++s.restartCounter;
}

void mission_CountDownTimeLimit(bool startDelay) {
    MissionState& s = mission_State;
    // Stops at 0, and a limit of -1, meaning none, is never counted down.
    if (server_IsHost() && !mission_paused && !s.cinematic && !startDelay && s.timeLimit > 0) --s.timeLimit;
}

void mission_FollowTarget() {
    MissionState& s = mission_State;
    // A gap under 10 is left alone, so the value does not swing around its target: from 0 towards
    // 95 it climbs to 90 and stays there.
    if (s.followTarget - s.followValue >= 10) s.followValue += 10;
    else if (s.followValue - s.followTarget >= 10) s.followValue -= 10;
}

bool mission_TakeStatsPeriod(int32_t* drawn) {
    MissionState& s = mission_State;
    // Until the period is full, `drawn` is left unwritten; callers may read it only after true.
    if (++s.statsCounter < kStatsFrames) return false;
    *drawn = s.drawnInPeriod;
    s.drawnInPeriod = 0;
    s.statsCounter -= kStatsFrames;
    return true;
}

void mission_Tick() {
    if (mission_paused || !localperson_State.object) return;
    organic_CharacterTick();
}

void mission_DrawBegin() {
    if (!mission_paused) music_Update();
    noteStartedSounds();
}

void mission_DrawEnd() {
    MissionState& s = mission_State;
    for (int a = 0; a < 2; ++a) {
        const DcbSpan span = dcb_ObjectArrays()[size_t(a)];
        // Unlike deleteAllObjects, this covers the first two arrays only, and those up to their
        // current count.
        for (int32_t i = 0; span.array && i < span.count; ++i)
            if (span.array[i].def_index) span.array[i].draw_flags &= ~0x6;
    }
    // The argument is false while paused or in a cinematic; the two counters below advance
    // regardless.
    missionclock_CountDrawn(!mission_paused && !cine_IsRunning());
    ++s.drawnInPeriod;
    s.drawnSinceFrame = 1;
}

void mission_ToggleMapScreen() {
    MissionState& s = mission_State;
    // The new state comes from the command map itself, and mapOpen is then set to match it.
    const int32_t open = cmdact_State.commandMap ? 0 : 1;
    cmdact_SetCommandMap(open);
    s.mapOpen = open;
    const DCB* p = localperson_State.object;
    const int32_t mode = (p && (p->flags & 0x1000000u)) || s.hooks.clientStartDelay() ? 4 : 0;
    s.hooks.toggleMapScreen(s.mapOpen, mode);
    // The movement gathered so far is read and thrown away, so the view does not jump when the map
    // opens or closes.
    sys_ReadMouseMove();
    input_SetMouseMove(0, 0);
}

void mission_CycleMapMode() { mission_State.mapMode = (mission_State.mapMode + 1) % 3; }

void mission_CycleViewSetting() {
    MissionState& s = mission_State;
    if (s.opticsActive) {
        // The optics have their own setting, running 0 to 10 and back to 0, and leave the view
        // setting untouched.
        s.opticsSetting = s.opticsSetting >= 10 ? 0 : s.opticsSetting + 1;
        return;
    }
    // From 0 with the flag clear, ten presses reach 10 and the eleventh sets the flag and returns
    // to 0. With the flag set, the eleventh clears it and leaves the setting at 11, so the
    // following press sets the flag and starts at 0 again.
    if (++s.viewSetting <= 10) return;
    if (s.viewFlag) {
        s.viewFlag = 0;
    } else {
        s.viewFlag = 1;
        s.viewSetting = 0;
    }
}

int32_t mission_ResetViewShake() {
    mission_State.shakeScale = 0x10000;
    mission_State.shakeOffset[0] = mission_State.shakeOffset[1] = 0;
    return 0;
}

void mission_MissionOver(int32_t winner) {
    // The first result stands: a later call changes neither the winner nor the ending.
    if (mission_gameover) return;
    mission_State.winner = winner;
    missionclock_SetGameOver(1);
    // A networked game records the winner and the flag but plays no ending here.
    if (server_IsNetworked()) return;
    dlg_Reset();
    // Any winner other than 1 leads to the defeat ending.
    if (winner == 1) cine_StartVictory();
    else cine_StartDefeat();
}

int32_t mission_RouteMenuCommand(int32_t command, int32_t a, int32_t b, int32_t c, int32_t d) {
    return cine_FilterCommand(command, a, b, c, d) ? 1 : 0;
}

void mission_CineUpdate() { cine_Update(); }
void mission_CineRender() { cine_Render(); }
void mission_CineEndCheck() { cine_RenderPasses(); }
void mission_CineDrawOverlay() { cine_DrawOverlay(); }
int32_t mission_CineIsRunning() { return cine_IsRunning() ? 1 : 0; }
