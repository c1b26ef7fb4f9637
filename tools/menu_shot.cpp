// Loads a menu file on the offscreen GL device (or the null device), activates a screen, feeds
// input steps through the input layer's queues and prints the menu state after each step: the
// active screen, the shown windows, every button's state, value and checked bit, the focused field
// and its text, the scroll positions, the callbacks called and the trace lines; then writes the
// picture. Time is the steps' own (33 ms and one timer tick a frame), so a run is repeatable. The
// step "fit" (either form) prints each shown window, button, text or scroll bar that leaves its
// window or its box, or shows a missing text ("  misfit ..."), or "  fit SCREEN" when none does.
//   menu_shot <folder> --frontend [--size WxH] [--step STEP]... runs the program's loop states from "MainMenu"
//             instead (at 800x600, or in the display mode --size names, which becomes the
//             settings' mode as the player's choice would): each step runs frames of the current state ("frames N" counts frames; "end N"
//             ends a running mission with exit code N) and every state change, screen, movie and the
//             session's mission and game type are printed.
//             Steps that wait for the network run frames paced at 33 ms of real time: "wait N" runs
//             them for N seconds, "until STATE N" until the loop state named STATE runs (at most N
//             seconds), "listed N" until the multiplayer screen lists a found game (at most N
//             seconds), "ingame N [P]" until this copy's player is in the game and, on a host, P of the
//             server's players are (at most N seconds); "hunt N" until a player's person is killed or the
//             game is over (at most N seconds), this copy's person facing the nearest other player
//             all the while; "over N" until this copy has the game's end-of-game table (at most N
//             seconds); "scored N P" until this copy's score list from the server holds P players (at
//             most N seconds); "pages N" until the last frame drew the end-of-game pages' rows (at most N
//             seconds); "windows" prints the menu windows
//             shown; "scores" prints the game's players and, once the game is over, its score table;
//             "people" prints this copy's client (in the game or not, its start delay, the messages it refused
//             and the game-state messages it took), the server's players and their states on a host,
//             and where each player's person stands in this copy and the model it is drawn with; "report"
//             prints what the last frame drew ("  drew: KIND NAME DETAIL VALUE" a thing, a person's
//             with its height on the screen after it, as the frame report holds it); "shot FILE" writes the last presented picture to FILE as a PNG;
//             "overlay" turns the overlay mode on to its next list (score list, kill list, none) as
//             its command does, and runs a frame; "play NAME" plays the
//             recording NAME in the next mission, as the program's "/p NAME" does. --peer "STEP;STEP;..." also starts a
//             second copy of the tool in the same folder (or the one --peer-folder DIR names) as its
//             own process with those steps (for hosting in one and joining in the other over the
//             loopback); its lines follow this copy's, each after "peer| ", and its exit status joins
//             this one's.
//   menu_shot <folder> <menu file> <screen> [--step "click X Y" | "press X Y" | "release X Y" |
//             "key NAME" | "type TEXT" | "frames N" | "fit"]... [--size WxH] [--out shot.pcx] [--null] [--keylist]
//             [--caps FILE]
// The settings, the key bindings and the pilots are read from the folder first, as the program does
// at start-up; --keylist copies the current pilot's bindings into the command table at the end and
// writes "keylist.key" there.
//   --caps FILE (either form) runs on the null device with the machine the file describes, one
//   "key value" a line ('#' starts a comment): "antialias MASK" (the multisample types the device
//   answers, bit n for n samples), "gamma 0|1" (full-screen gamma), "resolutions BITS" (the
//   resolutions the video test left usable, as the settings keep them), "joystick", "throttle",
//   "rudder", "forcefeedback" 0|1 (the input devices found). Unnamed keys keep the defaults.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "character/charattr.h"
#include "character/cmd.h"
#include "character/player.h"
#include "client/client.h"
#include "client/client_overlays.h"
#include "client/client_roster.h"
#include "client/client_text.h"
#include "client/gameover.h"
#include "client/mp_controls.h"
#include "engine/audio.h"
#include "engine/bytes.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/mem.h"
#include "engine/mixer.h"
#include "engine/music.h"
#include "engine/scramble.h"
#include "engine/sys.h"
#include "frontend/cfg.h"
#include "frontend/fe.h"
#include "frontend/fe_premenu.h"
#include "frontend/keymap.h"
#include "frontend/menu.h"
#include "frontend/mtable.h"
#include "frontend/options.h"
#include "frontend/profile.h"
#include "gfx/canvas.h"
#include "gfx/display.h"
#include "gfx/draw2d.h"
#include "gfx/frame_report.h"
#include "gfx/ghw.h"
#include "gfx/model.h"
#include "menu_fit.h"
#include "menu_tool.h"
#include "mission/mission.h"
#include "mission/mission_controls.h"
#include "net/inet.h"
#include "net/net.h"
#include "pfx_scene.h"
#include "platform/audio_out.h"
#include "platform/gfxdev_null.h"
#include "platform/window.h"
#include "program/loop.h"
#include "program/main.h"
#include "program/mission_hooks.h"
#include "program/run_script.h"
#include "server/mpnet.h"
#include "server/score.h"
#include "server/server.h"
#include "server/server_player.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "write_bytes.h"

namespace {

unsigned g_shotMs = 10000;
int32_t g_shotTick = 1000;
unsigned shotMs() { return g_shotMs; }
int32_t shotTick() { return g_shotTick; }
std::vector<std::string> g_shotLines;
char g_shotName[32] = "Pilot";

void shotTrace(const char* line) {
    std::string s(line);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    g_shotLines.push_back("trace " + s);
}

int32_t shotSound(const char* name, SndTrigBank*) {
    g_shotLines.push_back(std::string("sound ") + (name ? name : ""));
    return 1;
}

// The program's screens that this tool stands in for: the name field takes the focus, the volume
// slider runs over 0..100 and its arrows move it.
int32_t shotTextEntry(void* element, int32_t value) {
    if (value == 0) return 1;
    g_shotLines.push_back(std::string("callback textentry ") + static_cast<MenuButton*>(element)->name);
    menu_FocusText("NameField");
    return 1;
}
int32_t g_shotVolume = 50;
int32_t shotVolume(void* element, int32_t value) {
    auto* bar = static_cast<MenuScrollBar*>(element);
    if (value == -1) {
        bar->position = g_shotVolume;
        return 101;
    }
    if (value != g_shotVolume) g_shotLines.push_back("callback MainVol_slider " + std::to_string(value));
    g_shotVolume = value;
    return 0;
}
int32_t shotVolumeStep(void* element, int32_t value) {
    auto* b = static_cast<MenuButton*>(element);
    if (value == 0 || !b->scrollBar) return 1;
    g_shotLines.push_back(std::string("callback ") + (value > 0 ? "Main_Volup" : "Main_Voldn"));
    menu_ScrollBy(b->scrollBar, value > 0 ? 1 : -1);
    return 1;
}
const MenuCallbackEntry kShotTable[] = {
    {"textentry", shotTextEntry, 1},
    {"MainVol_slider", shotVolume, 0},
    {"Main_Volup", shotVolumeStep, 1},
    {"Main_Voldn", shotVolumeStep, -1},
    {"", nullptr, 0},
};

// Every setting an options callback changes, and a restart of the front end in a new video mode.
void shotSetting(const char* name, const char* value) {
    g_shotLines.push_back(std::string("setting ") + name + " = " + value);
}
void shotRestart(int32_t code) { g_shotLines.push_back("restart front end at resolution " + std::to_string(code)); }

void shotPrintState(const char* step) {
    std::printf("== %s\n", step);
    for (const std::string& l : g_shotLines) std::printf("  %s\n", l.c_str());
    g_shotLines.clear();
    std::printf("  screen %s\n", menu_ActiveScreen());
    for (int32_t i = 0; i < menu_State.wnd.count; ++i) {
        auto* w = static_cast<MenuWindow*>(menu_State.wnd.entries[i].record);
        if (w->shown) std::printf("  window %s shown\n", w->name);
    }
    for (int32_t i = 0; i < menu_State.button.count; ++i) {
        auto* b = static_cast<MenuButton*>(menu_State.button.entries[i].record);
        std::printf("  button %s state %d value %d checked %d\n", b->name, b->state, b->value,
                    (b->input & MENU_IN_CHECKED) ? 1 : 0);
    }
    if (MenuText* t = menu_GetFocusedText()) {
        std::printf("  focus %s \"%s\" caret %d anchor %d\n", t->name, t->text ? t->text : "", t->caret, t->anchor);
    } else {
        std::printf("  focus none\n");
    }
    for (int32_t i = 0; i < menu_State.scrollbar.count; ++i) {
        auto* s = static_cast<MenuScrollBar*>(menu_State.scrollbar.entries[i].record);
        std::printf("  scroll %s position %d of 0..%d\n", s->name, s->position, s->maximum);
    }
}

void shotFrame(int width, int height, fixtures::PfxShot* shot) {
    g_shotMs += 33;
    ++g_shotTick;
    menu_Update();
    ghw_BeginScene();
    ghw_SetClearColor(0xFF000000u);
    ghw_Clear(nullptr, 3);
    menu_Render();
    ghw_EndScene();
    shot->width = width;
    shot->height = height;
    shot->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    if (gfx_DefaultBackend() == GFX_BACKEND_GL) {
        ghw_GetSnapshot(nullptr, shot->pixels.data(), static_cast<int32_t>(shot->pixels.size()), 1);
    }
}

struct ShotKey {
    const char* name;
    int vk;
    int ch;
};
const ShotKey kShotKeys[] = {{"Escape", 27, 27}, {"Enter", 13, 13},   {"Backspace", 8, 8}, {"Delete", 0x2E, 0},
                             {"Left", 0x25, 0},  {"Right", 0x27, 0},  {"Home", 0x24, 0},   {"End", 0x23, 0},
                             {"Tab", 9, 9},      {"CtrlZ", 0x5A, 26}, {"CtrlC", 0x43, 3},  {"CtrlV", 0x56, 22},
                             {"CtrlX", 0x58, 24}};

void shotKey(int vk, int ch) {
    input_OnKeyDown(vk, 0);
    if (ch) input_OnChar(ch);
    input_OnKeyUp(vk, 0);
}

// One step; false when it cannot be read.
bool shotStep(const std::string& step, int width, int height, fixtures::PfxShot* shot) {
    char word[16] = {};
    int x = 0, y = 0;
    if (std::sscanf(step.c_str(), "%15s %d %d", word, &x, &y) >= 1) {
        const std::string w = word;
        if (w == "click" || w == "press" || w == "release") {
            input_State.mouse.x = x;
            input_State.mouse.y = y;
            if (w != "release") {
                input_State.mouse.buttons = 1;
                shotFrame(width, height, shot);
            }
            if (w != "press") {
                input_State.mouse.buttons = 0;
                shotFrame(width, height, shot);
            }
            return true;
        }
        if (w == "frames") {
            for (int i = 0; i < x && i < 100000; ++i) shotFrame(width, height, shot);
            return true;
        }
        if (w == "fit") {
            const std::vector<std::string> faults = fixtures::menuFit_Faults();
            for (const std::string& f : faults) std::printf("  misfit %s\n", f.c_str());
            if (faults.empty()) std::printf("  fit %s\n", menu_ActiveScreen());
            return true;
        }
        const std::string rest = step.size() > w.size() + 1 ? step.substr(w.size() + 1) : "";
        if (w == "key") {
            for (const ShotKey& k : kShotKeys) {
                if (rest == k.name) {
                    shotKey(k.vk, k.ch);
                    shotFrame(width, height, shot);
                    return true;
                }
            }
            if (rest.size() == 1) {
                shotKey(std::toupper(static_cast<unsigned char>(rest[0])), static_cast<unsigned char>(rest[0]));
                shotFrame(width, height, shot);
                return true;
            }
            return false;
        }
        if (w == "type") {
            for (char c : rest) shotKey(std::toupper(static_cast<unsigned char>(c)), static_cast<unsigned char>(c));
            shotFrame(width, height, shot);
            return true;
        }
    }
    return false;
}

// ---- the front end's loop states, headless

const LoopState* g_feCurrent = nullptr;
char g_feScreen[32] = {};

void feShotMovie(const char* name) { std::printf("  movie %s\n", name); }

void feShotPrint(const char* what) {
    std::printf("== %s\n", what);
    for (const std::string& l : g_shotLines) std::printf("  %s\n", l.c_str());
    g_shotLines.clear();
    std::printf("  state %s\n", g_feCurrent ? g_feCurrent->name : "none");
    if (std::strcmp(g_feScreen, menu_ActiveScreen()) != 0) {
        str_Copy(g_feScreen, sizeof g_feScreen, menu_ActiveScreen());
    }
    std::printf("  screen %s\n", g_feScreen[0] ? g_feScreen : "none");
    std::printf("  session mission \"%s\" type %d\n", mission_State.missionFile, mission_State.gameType);
    const int32_t* v2 = music_VariableAddress(2);
    std::printf("  menu music %d variable 2 = %d\n", fe_MenuMusicOn, v2 ? *v2 : 0);
    // Hosting and joining: where the pre-game steps stand and what the status line says.
    const PreGameState& p = premenu_State;
    if (p.screenInitialised || p.step != 0 || p.error != 0)
        std::printf("  pre-game state %d step %d error %d status \"%s\"\n", p.preGameState, p.step, p.error,
                    p.statusText);
}

// One frame of the current state; a state that ends hands over to the next one.
void feShotFrame(int width, int height) {
    if (!g_feCurrent) return;
    g_shotMs += 33;
    ++g_shotTick;
    loop_Timing.firstFrame = 1;
    loop_Timing.lastSteps = 1;
    loop_Timing.framesDue = 1;
    const int ended = g_feCurrent->frame ? g_feCurrent->frame() : 1;
    if (!ended) {
        if (g_feCurrent->tick)
            for (int t = 0; t < 4; ++t) g_feCurrent->tick();
        draw2d_State.screen = Canvas2D{width, height, 0, 0, width - 1, height - 1};
        if (g_feCurrent->draw) g_feCurrent->draw();
        return;
    }
    const LoopState* next = loop_GetNextState();
    if (g_feCurrent->exit) g_feCurrent->exit();
    std::printf("  state %s -> %s\n", g_feCurrent->name, next ? next->name : "none");
    if (g_feCurrent == &mission_GameLoop) std::printf("  mission exit code %d\n", missionclock_State.exitCode);
    g_feCurrent = next;
    loop_SetNextState(nullptr);
    if (g_feCurrent && g_feCurrent->init) g_feCurrent->init();
    if (g_feCurrent)
        std::printf("  entered %s, mission \"%s\" type %d\n", g_feCurrent->name, mission_State.missionFile,
                    mission_State.gameType);
}

// Frames paced at 33 ms of real time, so that a peer process and the network keep up with them:
// for `seconds`, or until the loop state named `until` runs (empty: no such end). True when that
// state was reached.
bool feShotPaced(int width, int height, double seconds, const char* until) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point next = start;
    while (g_feCurrent && std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        if (until && g_feCurrent && std::strcmp(g_feCurrent->name, until) == 0) return true;
        feShotFrame(width, height);
        next += std::chrono::milliseconds(33);
        std::this_thread::sleep_until(next);
    }
    return until && g_feCurrent && std::strcmp(g_feCurrent->name, until) == 0;
}

// Whether this copy's player is in the game and, on a host, at least `players` of the server's
// players are: what "ingame" waits for.
int g_feShotPlayersWanted = 0;
bool feShotInGame() {
    if (!g_feCurrent || g_feCurrent != &mission_GameLoop || client_State.notInGame) return false;
    if (!server_IsHost()) return true;
    int inGame = 0;
    for (int32_t slot = 0; slot < 64; ++slot)
        if (const ServerPlayer* sp = server_GetPlayer(slot); sp && sp->inUse && sp->state == SPS_IN_GAME) ++inGame;
    return inGame >= g_feShotPlayersWanted;
}

// Paced frames until `done` answers true (at most `seconds`); whether it did.
bool feShotPacedUntil(int width, int height, double seconds, bool (*done)()) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point next = start;
    while (g_feCurrent && !done() && std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        feShotFrame(width, height);
        next += std::chrono::milliseconds(33);
        std::this_thread::sleep_until(next);
    }
    return done();
}

// Paced frames until the multiplayer screen lists a found game (at most `seconds`); the games listed.
int feShotUntilListed(int width, int height, double seconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point next = start;
    while (g_feCurrent && mtable_State.count == 0 &&
           std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        feShotFrame(width, height);
        next += std::chrono::milliseconds(33);
        std::this_thread::sleep_until(next);
    }
    // A few frames more, so that the list's rows show the games before the next click.
    for (int i = 0; i < 4 && g_feCurrent; ++i) {
        feShotFrame(width, height);
        next += std::chrono::milliseconds(33);
        std::this_thread::sleep_until(next);
    }
    return mtable_State.count;
}

// The game's players as both copies know them, in slot order: the roster's names where it has
// them, and every person that carries a player's slot with its side; then the end-of-game table
// once the server sent one.
void feShotScores() {
    Roster* roster = client_Roster();
    for (RosterEntry* e = roster ? roster->inUse.first : nullptr; e; e = e->next)
        std::printf("  score roster slot %d name \"%s\" side %d\n", e->slot, e->name ? e->name : "", e->side);
    std::vector<std::pair<int32_t, int32_t>> players;
    for (int32_t i = 0; dcb_Arrays.people && i < dcb_Arrays.peopleCount; ++i) {
        const DCB& p = dcb_Arrays.people[i];
        if (p.def_index && (p.flags & DCB_PLAYER_SLOT)) players.emplace_back(p.net_word, p.side);
    }
    std::sort(players.begin(), players.end());
    for (const auto& [slot, side] : players) std::printf("  score player slot %d side %d\n", slot, side);
    std::printf("  score players %zu\n", players.size());
    if (const GameOverTable* t = client_GetGameOverTable()) {
        std::printf("  score game over winner %d blue %d red %d\n", t->winner, t->blueScore, t->redScore);
        for (int32_t i = 0; i < t->playerCount && i < kGameOverPlayers; ++i) {
            const GameOverRow& row = t->players[i];
            std::printf("  score row \"%.*s\" team %d score %d counters %d %d %d %d %d %d\n", kGameOverNameSize,
                        row.name, row.team, row.rowValues[0], row.rowValues[1], row.rowValues[2], row.rowValues[3],
                        row.rowValues[4], row.rowValues[5], row.rowValues[6]);
        }
    }
}

// Every player's person as this copy holds it (its own or a replica), in slot order: a copy that
// sees the other player move shows that person's position change between two calls.
void feShotPeople() {
    std::vector<const DCB*> people;
    for (int32_t i = 0; dcb_Arrays.people && i < dcb_Arrays.peopleCount; ++i) {
        const DCB& p = dcb_Arrays.people[i];
        if (p.def_index && (p.flags & DCB_PLAYER_SLOT)) people.push_back(&p);
    }
    std::sort(people.begin(), people.end(), [](const DCB* a, const DCB* b) { return a->net_word < b->net_word; });
    std::printf("  client %s in game %d start delay %d refused %d game states %d\n",
                server_IsClient() ? "remote" : "host", client_State.notInGame ? 0 : 1, client_GetStartDelay(),
                client_State.refused, client_State.handled[0x0a]);
    for (int32_t slot = 0; server_IsHost() && slot < 64; ++slot)
        if (const ServerPlayer* sp = server_GetPlayer(slot); sp && sp->inUse)
            std::printf("  server slot %d state %d%s team %d kills %d deaths %d\n", slot, sp->state,
                        sp->hostOwn ? " host" : "", sp->team, sp->stats.word(STATS_ENEMY_KILLS),
                        sp->stats.word(STATS_DEATHS));
    for (const DCB* p : people) {
        // The texture of the model this copy draws the person with (the other side's uniform for
        // the other side's players).
        const ModelNode* model = dcb_ChooseModel(p);
        char look[17] = "none";
        if (model && model->textures && model->textureCount > 0)
            std::snprintf(look, sizeof look, "%.16s", reinterpret_cast<const char*>(model->textures));
        std::printf("  person slot %d pos %d %d %d hp %d side %d look %s draws %s\n", p->net_word, p->pos[0], p->pos[1],
                    p->pos[2], p->hit_points, p->side, look, model ? model->name : "none");
    }
}

// What the last presented frame drew, one "  drew: KIND NAME DETAIL VALUE" line a thing (a
// person's with its height on the screen after it), after a "  report frame F things K" line.
void feShotReport() {
    const FrameReportState& f = framerep_State;
    std::printf("  report frame %d things %d\n", f.frames, int(f.last.size()));
    const std::string text = framerep_Text();
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::printf("  drew: %.*s\n", int(end - at), text.c_str() + at);
        at = end + 1;
    }
}

// What "over" waits for: this copy's client holds the end-of-game table with its statistics.
bool feShotGameOver() {
    const GameOverTable* t = client_GetGameOverTable();
    return t && t->statsReceived;
}

// What "scored" waits for: the score list the server sends (every few seconds) holds the players
// wanted.
int g_feShotScoredWanted = 0;
bool feShotScored() { return clitext_State.scoreCount >= g_feShotScoredWanted; }

// What "pages" waits for: the last frame drew the rows of the end-of-game pages.
bool feShotEndPagesDrawn() { return !framerep_Find(FDRAW_OVERLAY, "endrow").empty(); }

// Turns this copy's person to face the nearest living person of another player's slot (the
// recording does the walking and the firing).
void feShotFaceNearest() {
    DCB* me = localperson_State.object;
    if (!me || me->hit_points <= 0 || !dcb_Arrays.people) return;
    const DCB* best = nullptr;
    double bestDistance = 0;
    for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
        const DCB& o = dcb_Arrays.people[i];
        if (!o.def_index || &o == me || !(o.flags & DCB_PLAYER_SLOT) || o.hit_points <= 0 || (o.flags & DCB_DESTROYED))
            continue;
        const double dx = double(o.pos[0]) - me->pos[0], dy = double(o.pos[1]) - me->pos[1];
        if (!best || dx * dx + dy * dy < bestDistance) best = &o, bestDistance = dx * dx + dy * dy;
    }
    if (!best) return;
    me->yaw = static_cast<int32_t>(
        math_RadiansToAngle(std::atan2(double(best->pos[1]) - me->pos[1], double(best->pos[0]) - me->pos[0])));
}

// What "hunt" waits for: the end-of-game table or a player's person killed; until then the person
// keeps facing its quarry.
bool feShotHuntOver() {
    if (client_GetGameOverTable()) return true;
    for (int32_t i = 0; dcb_Arrays.people && i < dcb_Arrays.peopleCount; ++i) {
        const DCB& o = dcb_Arrays.people[i];
        if (o.def_index && (o.flags & DCB_PLAYER_SLOT) && o.hit_points <= 0) return true;
    }
    feShotFaceNearest();
    return false;
}

// The peer copy: the tool again as its own process, its output read by a thread (so that a full
// pipe never stops it) and printed after this copy's.
struct ShotPeer {
    pid_t pid = -1;
    int fd = -1;
    std::string output;
    std::thread reader;
};

bool feShotStartPeer(const char* self, const char* folder, const std::string& steps, bool null, ShotPeer* peer) {
    std::vector<std::string> args = {self, folder, "--frontend"};
    if (null) args.emplace_back("--null");
    size_t from = 0;
    while (from <= steps.size()) {
        size_t end = steps.find(';', from);
        if (end == std::string::npos) end = steps.size();
        std::string step = steps.substr(from, end - from);
        while (!step.empty() && step.front() == ' ') step.erase(step.begin());
        while (!step.empty() && step.back() == ' ') step.pop_back();
        if (!step.empty()) {
            args.emplace_back("--step");
            args.push_back(step);
        }
        from = end + 1;
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(self, argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    peer->pid = pid;
    peer->fd = pipeFds[0];
    peer->reader = std::thread([peer] {
        char buffer[4096];
        for (ssize_t n; (n = read(peer->fd, buffer, sizeof buffer)) > 0;) peer->output.append(buffer, size_t(n));
    });
    return true;
}

// Waits for the peer and prints its lines; its exit status (non-zero when it failed).
int feShotFinishPeer(ShotPeer* peer) {
    int status = 0;
    if (peer->pid > 0) waitpid(peer->pid, &status, 0);
    if (peer->reader.joinable()) peer->reader.join();
    if (peer->fd >= 0) close(peer->fd);
    size_t from = 0;
    while (from < peer->output.size()) {
        size_t end = peer->output.find('\n', from);
        if (end == std::string::npos) end = peer->output.size();
        std::printf("peer| %s\n", peer->output.substr(from, end - from).c_str());
        from = end + 1;
    }
    const int rc = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    std::printf("peer exit %d\n", rc);
    return rc;
}

// The machine of a --caps file; -1 leaves a value as the device and settings have it.
struct ShotCaps {
    int64_t antialias = -1, gamma = -1, resolutions = -1;
    int64_t joystick = -1, throttle = -1, rudder = -1, forceFeedback = -1;
};

// Reads a --caps file; false (with the reason printed) on an unreadable file, an unknown key or a
// value out of range.
bool shotReadCaps(const char* path, ShotCaps* caps) {
    FILE* f = std::fopen(path, "r");
    if (!f) {
        std::fprintf(stderr, "menu_shot: cannot read %s\n", path);
        return false;
    }
    struct Key {
        const char* name;
        int64_t ShotCaps::*field;
        int64_t max;
    };
    static const Key kKeys[] = {{"antialias", &ShotCaps::antialias, 0x1FFFF},
                                {"gamma", &ShotCaps::gamma, 1},
                                {"resolutions", &ShotCaps::resolutions, 0xFFFFFFFF},
                                {"joystick", &ShotCaps::joystick, 1},
                                {"throttle", &ShotCaps::throttle, 1},
                                {"rudder", &ShotCaps::rudder, 1},
                                {"forcefeedback", &ShotCaps::forceFeedback, 1}};
    char line[256];
    int number = 0;
    bool ok = true;
    while (ok && std::fgets(line, sizeof line, f)) {
        ++number;
        if (char* hash = std::strchr(line, '#')) *hash = '\0';
        char key[32] = {}, value[64] = {}, extra[2] = {};
        const int words = std::sscanf(line, "%31s %63s %1s", key, value, extra);
        if (words <= 0) continue;
        const Key* k = nullptr;
        for (const Key& candidate : kKeys)
            if (std::strcmp(candidate.name, key) == 0) k = &candidate;
        char* end = nullptr;
        const long long v = words == 2 ? std::strtoll(value, &end, 0) : -1;
        if (!k || words != 2 || !end || *end || v < 0 || v > k->max) {
            std::fprintf(stderr, "menu_shot: %s line %d: expected one of the known keys and a value in range\n", path,
                         number);
            ok = false;
        } else {
            caps->*(k->field) = v;
        }
    }
    std::fclose(f);
    return ok;
}

// The device half: the null driver asks its configuration at every query.
void shotApplyDeviceCaps(const ShotCaps& caps) {
    GfxNullConfig& config = gfxnull_Config();
    if (caps.gamma >= 0 && !config.adapters.empty()) {
        uint32_t& caps2 = config.adapters[0].caps.caps2;
        caps2 = caps.gamma ? caps2 | GFXCAPS2_FULLSCREENGAMMA : caps2 & ~uint32_t(GFXCAPS2_FULLSCREENGAMMA);
    }
    if (caps.antialias >= 0) {
        const uint32_t mask = uint32_t(caps.antialias);
        config.multiSample = [mask](uint32_t, bool, uint32_t type) {
            return type < 32 && (mask & (1u << type)) ? GFX_OK : GFX_ERR_NOTAVAILABLE;
        };
    }
}

// The settings and input half, after the settings are read.
void shotApplySettingCaps(const ShotCaps& caps) {
    if (caps.resolutions >= 0) cfg_Settings.resolution_bits = uint32_t(caps.resolutions);
    InputSelection& in = input_State.selected;
    if (caps.joystick >= 0) in.usable = uint8_t(caps.joystick);
    if (caps.throttle >= 0) in.slider = uint8_t(caps.throttle);
    if (caps.rudder >= 0) in.rudder = uint8_t(caps.rudder);
    if (caps.forceFeedback >= 0) in.forceFeedback = uint8_t(caps.forceFeedback);
}

void shotClickSettle(int width, int height) {
    fixtures::PfxShot shot;
    shotFrame(width, height, &shot);
    feShotFrame(width, height);
}

// The display mode of a size (`main_ResolutionSize`'s code), or -1 when no mode has that size.
int32_t feShotModeOf(int width, int height) {
    for (int32_t code = 0; code < 16; ++code) {
        int32_t w = 0, h = 0;
        if (main_ResolutionSize(code, &w, &h) && w == width && h == height) return code;
    }
    return -1;
}

// `mode` is the display mode the settings take (-1 keeps the settings' own); the device and the
// menus are `width` x `height`.
int feShotRun(const char* folder, const std::vector<std::string>& steps, GfxBackend backend, const ShotCaps& caps,
              int32_t mode, int width, int height) {
    if (!fixtures::pfxScene_Open(backend, width, height)) {
        std::fprintf(stderr, "menu_shot: the graphics device does not start\n");
        return 1;
    }
    shotApplyDeviceCaps(caps);
    fixtures::pfxScene_MountPack(folder);
    if (!fixtures::menuTool_Start("menu_shot", folder, width, height)) return 1;
    // A mission started from the menus whose loading picture asks for a key gets one, through the
    // platform's scripted input as a player's press.
    plat_ScriptAnswerKey(' ');
    cfg_Read();
    // A size asked for is the settings' display mode, as if the player had chosen it: the program
    // opens its window in that mode and the menus lay out for it.
    if (mode >= 0) cfg_Settings.game_res = mode;
    // The mode in use is the settings' one, as start-up sets it: accepting options restarts the
    // front end only when the video options changed.
    fixtures::menuTool_ApplySettings();
    shotApplySettingCaps(caps);
    fixtures::menuTool_StartSound();
    fe_State.onMovie = feShotMovie;
    options_State.onSetting = shotSetting;
    options_State.onRestart = shotRestart;
    // The loop history holds the running state at its bottom, as the loop runner starts it.
    loop_BeginHistory(&fe_MainMenu);
    g_feCurrent = &fe_MainMenu;
    fe_MainMenuInit();
    menu_State.msTick = shotMs;
    menu_State.timerTick = shotTick;
    menu_SetTraceHook(shotTrace);
    // One frame with the mouse at rest lays the screen out before the first step.
    input_State.mouse.x = width / 2;
    input_State.mouse.y = height / 2;
    shotClickSettle(width, height);
    // The frames note what they draw, for the "report" step.
    framerep_Enable(true);
    feShotPrint("start");
    int rc = 0;
    for (const std::string& step : steps) {
        int n = 0;
        char word[16] = {};
        char name[32] = {};
        if (std::sscanf(step.c_str(), "%15s %d", word, &n) == 2 && std::strcmp(word, "wait") == 0) {
            feShotPaced(width, height, n, nullptr);
        } else if (std::strncmp(step.c_str(), "until ", 6) == 0 &&
                   std::sscanf(step.c_str() + 6, "%31[^0-9] %d", name, &n) == 2) {
            std::string state = name;
            while (!state.empty() && state.back() == ' ') state.pop_back();
            const bool reached = feShotPaced(width, height, n, state.c_str());
            std::printf("  %s %s\n", reached ? "reached" : "not reached", state.c_str());
        } else if (std::sscanf(step.c_str(), "%15s %d", word, &n) == 2 && std::strcmp(word, "listed") == 0) {
            const int listed = feShotUntilListed(width, height, n);
            std::printf("  listed %d\n", listed);
        } else if (int players = 0; std::sscanf(step.c_str(), "%15s %d %d", word, &n, &players) >= 2 &&
                                    std::strcmp(word, "ingame") == 0) {
            g_feShotPlayersWanted = players;
            const bool reached = feShotPacedUntil(width, height, n, feShotInGame);
            std::printf("  %s in game\n", reached ? "reached" : "not reached");
        } else if (int players = 0; std::sscanf(step.c_str(), "%15s %d %d", word, &n, &players) == 3 &&
                                    std::strcmp(word, "scored") == 0) {
            g_feShotScoredWanted = players;
            const bool reached = feShotPacedUntil(width, height, n, feShotScored);
            std::printf("  %s scored\n", reached ? "reached" : "not reached");
        } else if (std::sscanf(step.c_str(), "%15s %d", word, &n) == 2 && std::strcmp(word, "pages") == 0) {
            const bool reached = feShotPacedUntil(width, height, n, feShotEndPagesDrawn);
            std::printf("  %s end pages\n", reached ? "reached" : "not reached");
        } else if (std::sscanf(step.c_str(), "%15s %d", word, &n) == 2 && std::strcmp(word, "hunt") == 0) {
            const bool over = feShotPacedUntil(width, height, n, feShotHuntOver);
            std::printf("  %s a kill\n", over ? "reached" : "not reached");
        } else if (std::sscanf(step.c_str(), "%15s %d", word, &n) == 2 && std::strcmp(word, "over") == 0) {
            const bool over = feShotPacedUntil(width, height, n, feShotGameOver);
            std::printf("  %s game over\n", over ? "reached" : "not reached");
        } else if (step == "scores") {
            feShotScores();
        } else if (step == "people") {
            feShotPeople();
        } else if (step == "report") {
            feShotReport();
        } else if (step == "windows") {
            for (int32_t i = 0; i < menu_State.wnd.count; ++i) {
                const auto* w = static_cast<const MenuWindow*>(menu_State.wnd.entries[i].record);
                if (w->shown) std::printf("  window %s shown\n", w->name);
            }
        } else if (step == "overlay") {
            // The overlay-mode command: score list, kill list, none, in turn; a frame shows the new one.
            client_CycleOverlayMode();
            feShotFrame(width, height);
        } else if (step.rfind("shot ", 0) == 0 && step.size() > 5) {
            std::string error;
            if (!runscript_WriteShot(step.c_str() + 5, &error))
                std::printf("  shot %s not written: %s\n", step.c_str() + 5, error.c_str());
        } else if (step.rfind("play ", 0) == 0 && step.size() > 5) {
            mission_SetPlayback(step.c_str() + 5);
        } else if (std::sscanf(step.c_str(), "%15s %d", word, &n) == 2 && std::strcmp(word, "end") == 0) {
            missionclock_State.exitCode = n;
            feShotFrame(width, height);
        } else if (std::sscanf(step.c_str(), "%15s %d", word, &n) == 2 && std::strcmp(word, "frames") == 0) {
            for (int i = 0; i < n && i < 100000 && g_feCurrent; ++i) feShotFrame(width, height);
        } else {
            fixtures::PfxShot shot;
            if (!shotStep(step, width, height, &shot)) {
                std::fprintf(stderr, "menu_shot: bad step \"%s\"\n", step.c_str());
                rc = 2;
                break;
            }
            feShotFrame(width, height);
        }
        feShotPrint(step.c_str());
    }
    if (g_feCurrent && g_feCurrent->exit) g_feCurrent->exit();
    fixtures::menuTool_Stop();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    main_RegisterClasses();  // the item classes and models bind the game's functions
    if (argc >= 3 && std::strcmp(argv[2], "--frontend") == 0) {
        std::vector<std::string> steps;
        GfxBackend backend = GFX_BACKEND_GL;
        ShotCaps caps;
        const char* peerSteps = nullptr;
        const char* peerFolder = argv[1];
        int width = 800, height = 600;
        int32_t mode = -1;
        for (int i = 3; i < argc; ++i) {
            if (std::strcmp(argv[i], "--peer") == 0 && i + 1 < argc) {
                peerSteps = argv[++i];
            } else if (std::strcmp(argv[i], "--peer-folder") == 0 && i + 1 < argc) {
                peerFolder = argv[++i];
            } else if (std::strcmp(argv[i], "--step") == 0 && i + 1 < argc) {
                steps.emplace_back(argv[++i]);
            } else if (std::strcmp(argv[i], "--null") == 0) {
                backend = GFX_BACKEND_NULL;
            } else if (std::strcmp(argv[i], "--caps") == 0 && i + 1 < argc) {
                if (!shotReadCaps(argv[++i], &caps)) return 2;
                backend = GFX_BACKEND_NULL;
            } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
                // Only a display mode the program offers: the front end runs as in that mode.
                if (std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2 ||
                    (mode = feShotModeOf(width, height)) < 0) {
                    std::fprintf(stderr, "menu_shot: %s is no display mode\n", argv[i + 1]);
                    return 2;
                }
                ++i;
            } else {
                std::fprintf(stderr, "menu_shot: bad option %s\n", argv[i]);
                return 2;
            }
        }
        ShotPeer peer;
        if (peerSteps) {
            // The peer is the same program: this copy's own path, whatever folder the steps enter.
            char self[4096];
            const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
            if (n <= 0) {
                std::fprintf(stderr, "menu_shot: cannot find its own program for the peer\n");
                return 1;
            }
            self[n] = '\0';
            if (!feShotStartPeer(self, peerFolder, peerSteps, backend == GFX_BACKEND_NULL, &peer)) {
                std::fprintf(stderr, "menu_shot: the peer does not start\n");
                return 1;
            }
        }
        const int rc = feShotRun(argv[1], steps, backend, caps, mode, width, height);
        std::fflush(stdout);
        const int peerRc = peerSteps ? feShotFinishPeer(&peer) : 0;
        return rc != 0 ? rc : peerRc;
    }
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: menu_shot <folder> <menu file> <screen> [--step STEP]... [--size WxH] [--out shot.pcx] "
                     "[--null] [--keylist] [--caps FILE]\n");
        return 2;
    }
    GfxBackend backend = GFX_BACKEND_GL;
    bool keylist = false;
    std::string out = "menu.pcx";
    int width = 800, height = 600;
    std::vector<std::string> steps;
    ShotCaps caps;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--null") == 0) {
            backend = GFX_BACKEND_NULL;
        } else if (std::strcmp(argv[i], "--caps") == 0 && i + 1 < argc) {
            if (!shotReadCaps(argv[++i], &caps)) return 2;
            backend = GFX_BACKEND_NULL;
        } else if (std::strcmp(argv[i], "--keylist") == 0) {
            keylist = true;
        } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--step") == 0 && i + 1 < argc) {
            steps.emplace_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc &&
                   std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2 && width >= 64 && height >= 48 &&
                   width <= 4096 && height <= 4096) {
            ++i;
        } else {
            std::fprintf(stderr, "menu_shot: bad option %s\n", argv[i]);
            return 2;
        }
    }
    char cwd[4096];
    const std::string here = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : "";
    if (!fixtures::pfxScene_Open(backend, width, height)) {
        std::fprintf(stderr, "menu_shot: the graphics device does not start\n");
        return 1;
    }
    shotApplyDeviceCaps(caps);
    fixtures::pfxScene_MountPack(argv[1]);
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "menu_shot: cannot enter %s\n", argv[1]);
        return 1;
    }
    draw2d_State.screen = Canvas2D{width, height, 0, 0, width - 1, height - 1};
    menu_SetTraceHook(shotTrace);
    menu_SetSoundCallback(shotSound);
    menu_Init(width, height);
    menu_State.msTick = shotMs;
    menu_State.timerTick = shotTick;
    input_State.mouse.x = width / 2;
    input_State.mouse.y = height / 2;
    const int loaded = menu_LoadFile(argv[2]);
    if (!loaded) {
        shotPrintState("load");
        std::fprintf(stderr, "menu_shot: %s does not load\n", argv[2]);
        fixtures::pfxScene_Close();
        return 1;
    }
    cfg_Read();
    cmd_LoadDefaultTable();
    cmd_ArrangeTable();
    keymap_Init(0);
    profile_Read();
    shotApplySettingCaps(caps);
    opt_ReadMachineLimits();  // as the front end does at its start
    menu_BindCallbacks(menu_CallbackTable());
    menu_BindCallbacks(kShotTable);
    options_State.onSetting = shotSetting;
    menu_BindTextField("NameField", g_shotName, sizeof g_shotName, nullptr, nullptr);
    menu_ActivateScreen(argv[3], 0);
    menu_PlayNewScreenSound();
    fixtures::PfxShot shot;
    shotFrame(width, height, &shot);
    shotPrintState((std::string("activate ") + argv[3]).c_str());
    int rc = 0;
    for (const std::string& step : steps) {
        if (!shotStep(step, width, height, &shot)) {
            std::fprintf(stderr, "menu_shot: bad step \"%s\"\n", step.c_str());
            rc = 2;
            break;
        }
        shotPrintState(step.c_str());
    }
    if (keylist) {
        keymap_ApplyBindings();
        if (keymap_WriteKeyList() != 0) std::fprintf(stderr, "menu_shot: keylist.key cannot be written\n");
    }
    uint32_t digest = 2166136261u;
    for (uint32_t p : shot.pixels) digest = (digest ^ (p & 0xFFFFFF)) * 16777619u;
    menu_Shutdown();
    fixtures::pfxScene_Close();
    const std::string path = out[0] == '/' ? out : here + out;
    if (!fixtures::writeBytes(path, fixtures::pfxScene_Pcx(shot))) {
        std::fprintf(stderr, "menu_shot: cannot write %s\n", fixtures::writeFailure().c_str());
        return 1;
    }
    std::printf("%s: %dx%d, picture digest %08x\n", out.c_str(), width, height, digest);
    return rc;
}
