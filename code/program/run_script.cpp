// Plays a menu script ("/script FILE") through the window system's event queue, step by step.
#include "program/run_script.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "character/player.h"
#include "client/client.h"
#include "client/client_text.h"
#include "client/gameover.h"
#include "client/hud_client.h"
#include "engine/sys.h"
#include "frontend/menu.h"
#include "frontend/mtable.h"
#include "gfx/canvas.h"
#include "gfx/frame_report.h"
#include "gfx/ghw.h"
#include "mission/mission.h"
#include "mission/mission_stats.h"
#include "mission/savegame.h"
#include "net/inet.h"
#include "net/netmode.h"
#include "platform/image_codec.h"
#include "platform/window.h"
#include "program/loop.h"
#include "server/server_player.h"
#include "world/dcb.h"
#include "world/local_person.h"

RunScriptState runscript_State;

void runscript_Reset() { runscript_State = RunScriptState{}; }

namespace {

constexpr size_t kRunScriptMaxSteps = 10000;
constexpr size_t kRunScriptMaxName = 31;
constexpr size_t kRunScriptMaxPath = 255;
constexpr int32_t kRunScriptClickHold = 2;
constexpr int32_t kRunScriptMaxPixels = 8191;   // a click's point or a person's height on the screen
constexpr unsigned kRunScriptAwaitPassMs = 33;  // one frame period

// A whole number in [low, high], decimal or 0x hex, with nothing after it.
bool runscriptNumber(const char* word, long low, long high, int32_t* out) {
    if (!word || !*word) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(word, &end, 0);
    if (errno || *end || v < low || v > high) return false;
    *out = int32_t(v);
    return true;
}

// The words of one line, split at blanks and tabs.
std::vector<std::string> runscriptWords(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// One non-empty line into a step; the reason when it is refused.
bool runscriptParseLine(const std::vector<std::string>& w, const std::string& rest, RunScriptStep* s,
                        std::string* why) {
    const std::string& op = w[0];
    const size_t count = w.size();
    if (op == "screen" || op == "state") {
        s->op = op == "screen" ? RUNSCRIPT_SCREEN : RUNSCRIPT_STATE;
        s->name = op == "screen" ? (count == 2 ? w[1] : "") : rest;
        if (s->name.empty() || s->name.size() > kRunScriptMaxName) {
            *why = op == "screen" ? "expected one screen name of at most 31 characters"
                                  : "expected a state name of at most 31 characters";
            return false;
        }
        return true;
    }
    if (op == "click") {
        s->op = RUNSCRIPT_CLICK;
        if (count == 3 && runscriptNumber(w[1].c_str(), 0, kRunScriptMaxPixels, &s->a) &&
            runscriptNumber(w[2].c_str(), 0, kRunScriptMaxPixels, &s->b))
            return true;
        *why = "expected click X Y with X and Y in 0..8191";
        return false;
    }
    if (op == "key") {
        s->op = RUNSCRIPT_KEY;
        if (count == 2 && runscriptNumber(w[1].c_str(), 1, 255, &s->a)) return true;
        *why = "expected key VK with VK in 1..255";
        return false;
    }
    if (op == "down" || op == "up") {
        s->op = op == "down" ? RUNSCRIPT_DOWN : RUNSCRIPT_UP;
        if (count == 2 && runscriptNumber(w[1].c_str(), 1, 255, &s->a)) return true;
        *why = "expected " + op + " VK with VK in 1..255";
        return false;
    }
    if (op == "move") {
        s->op = RUNSCRIPT_MOVE;
        if (count == 4 && runscriptNumber(w[1].c_str(), -kRunScriptMaxPixels, kRunScriptMaxPixels, &s->a) &&
            runscriptNumber(w[2].c_str(), -kRunScriptMaxPixels, kRunScriptMaxPixels, &s->b) &&
            runscriptNumber(w[3].c_str(), 1, kRunScriptMaxMovePasses, &s->c))
            return true;
        *why = "expected move DX DY N with DX and DY in -8191..8191 and N in 1..10000";
        return false;
    }
    if (op == "type") {
        s->op = RUNSCRIPT_TYPE;
        s->name = rest;
        const bool printable = std::all_of(rest.begin(), rest.end(), [](char c) { return c >= ' ' && c <= '~'; });
        if (!rest.empty() && rest.size() <= kRunScriptMaxPath && printable) return true;
        *why = "expected type TEXT with 1..255 printable ASCII characters";
        return false;
    }
    if (op == "frames") {
        s->op = RUNSCRIPT_FRAMES;
        if (count == 2 && runscriptNumber(w[1].c_str(), 1, kRunScriptMaxWait, &s->a)) return true;
        *why = "expected frames N with N in 1..100000";
        return false;
    }
    if (op == "shot") {
        s->op = RUNSCRIPT_SHOT;
        s->name = count == 2 ? w[1] : "";
        if (!s->name.empty() && s->name.size() <= kRunScriptMaxPath) return true;
        *why = "expected one file name of at most 255 characters";
        return false;
    }
    if (op == "await") {
        s->op = RUNSCRIPT_AWAIT;
        s->name = count >= 2 ? w[1] : "";
        const bool tall = s->name == "tall";
        const bool counted = s->name == "players" || s->name == "people" || s->name == "scored" || tall;
        const bool known = counted || s->name == "listed" || s->name == "joined" || s->name == "over" ||
                           s->name == "pages" || s->name == "time";
        const int32_t most = tall ? kRunScriptMaxPixels : 64;
        if (known && count == (counted ? 4u : 3u) && (!counted || runscriptNumber(w[2].c_str(), 1, most, &s->b)) &&
            runscriptNumber(w[count - 1].c_str(), 1, kRunScriptMaxAwaitSeconds, &s->a))
            return true;
        *why =
            "expected await listed|joined|over|pages|time SECONDS, await players|people|scored N SECONDS or await "
            "tall H SECONDS "
            "(N in 1..64, H in 1..8191, SECONDS in 1..600)";
        return false;
    }
    const bool bare = op == "answer" || op == "missionover" || op == "quit" || op == "report";
    if (bare && count == 1) {
        s->op = op == "answer"   ? RUNSCRIPT_ANSWER
                : op == "quit"   ? RUNSCRIPT_QUIT
                : op == "report" ? RUNSCRIPT_REPORT
                                 : RUNSCRIPT_MISSION_OVER;
        return true;
    }
    *why = bare ? op + " takes no value" : "unknown step \"" + op + "\"";
    return false;
}

// The window pixel of a click: the menus lay out on 800 x 600 and scale to the window, so a point
// of that layout lands on the pixel the menus map back to it (rounded up); without menus the
// numbers are pixels.
void runscriptClickAt(const RunScriptStep& s, int32_t* x, int32_t* y) {
    const int32_t w = menu_State.width, h = menu_State.height;
    const bool menus = menu_IsLoaded() && w > 0 && h > 0;
    *x = menus ? int32_t((int64_t(s.a) * w + 799) / 800) : s.a;
    *y = menus ? int32_t((int64_t(s.b) * h + 599) / 600) : s.b;
}

// A step whose input the window system did not take ends the script, as a step that gives up does.
void runscriptRefusedInput(const RunScriptStep& s) {
    RunScriptState& r = runscript_State;
    std::fprintf(stderr, "script %s line %d: the window system did not take the input (no key gives %d?)\n",
                 r.file.c_str(), s.line, int(s.a));
    r.active = 0;
    r.failed = 1;
    plat_PushQuit();
}

// The part of a "move" step's distance that falls to pass `pass` of `passes`: the distance
// spread evenly, the rounding carried so that the parts add up to it.
int32_t runscriptMovePart(int32_t distance, int32_t pass, int32_t passes) {
    const auto upTo = [&](int32_t k) { return int32_t(int64_t(distance) * k / passes); };
    return upTo(pass + 1) - upTo(pass);
}

// Runs an input step through the window system's queue; true when the step is done.
bool runscriptInput(const RunScriptStep& s) {
    RunScriptState& r = runscript_State;
    bool taken = true;
    bool done = true;
    switch (s.op) {
    case RUNSCRIPT_CLICK:
        runscriptClickAt(s, &r.clickX, &r.clickY);
        taken = plat_PushMouseTo(r.clickX, r.clickY) && plat_PushKey(1, true);
        r.releaseIn = kRunScriptClickHold;
        break;
    case RUNSCRIPT_KEY: taken = plat_PushKey(s.a, true) && plat_PushKey(s.a, false); break;
    case RUNSCRIPT_DOWN: taken = plat_PushKey(s.a, true); break;
    case RUNSCRIPT_UP: taken = plat_PushKey(s.a, false); break;
    case RUNSCRIPT_MOVE:
        taken = plat_PushMouseMove(runscriptMovePart(s.a, r.waited, s.c), runscriptMovePart(s.b, r.waited, s.c));
        done = r.waited + 1 >= s.c;
        break;
    case RUNSCRIPT_TYPE:  // a character a pass
        taken = plat_PushChar(static_cast<unsigned char>(s.name[size_t(r.waited)]));
        done = size_t(r.waited) + 1 >= s.name.size();
        break;
    default: break;
    }
    if (!taken) runscriptRefusedInput(s);
    return done && taken;
}

const char* runscriptStateName() {
    const LoopState* s = loop_CurrentState();
    return s ? s->name : "";
}

void runscriptShot(const RunScriptStep& s) {
    std::string error;
    if (!runscript_WriteShot(s.name.c_str(), &error))
        std::fprintf(stderr, "script %s line %d: shot %s: %s\n", runscript_State.file.c_str(), s.line, s.name.c_str(),
                     error.c_str());
}

void runscriptReport(const RunScriptStep& s) {
    const FrameReportState& f = framerep_State;
    std::printf("report line %d frame %d things %d\n", s.line, f.frames, int(f.last.size()));
    const std::string text = framerep_Text();
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::printf("drew: %.*s\n", int(end - at), text.c_str() + at);
        at = end + 1;
    }
}

// The players of the game this copy holds with their people: its roster's entries in use that
// carry a person (each copy of a network game holds every player's).
int32_t runscriptPlayersShown() {
    int32_t n = 0;
    for (int32_t i = 0; i < client_RosterCount(); ++i) {
        const HudRosterEntry* e = client_RosterAt(i);
        n += e && e->inUse && e->object;
    }
    return n;
}

// A dedicated host (no player at this machine): the players its server holds in the game with
// their people.
int32_t runscriptHostPlayers() {
    int32_t n = 0;
    if (const ServerPlayerTable* t = server_State.table)
        for (const ServerPlayer* p = t->inUse.first; p; p = p->next)
            n += p->inUse && p->state == SPS_IN_GAME && p->person;
    return n;
}

// The height on the screen of the tallest person the last frame drew other than this copy's own
// (seen from outside, as the third-person view shows it), in pixels; 0 when it drew none.
int32_t runscriptTallestOther() {
    int32_t tallest = 0;
    for (const FrameDrawNote* n : framerep_Find(FDRAW_PERSON))
        if (!n->who || n->who != localperson_State.object) tallest = std::max(tallest, n->height);
    return tallest;
}

// Whether what an "await" step names has come about.
bool runscriptAwaited(const RunScriptStep& s) {
    const bool inGame = loop_CurrentState() == &mission_GameLoop && server_IsNetworked() && !client_State.notInGame;
    if (s.name == "listed") return mtable_State.count > 0;
    if (s.name == "joined") return inGame;
    if (s.name == "players" && server_IsHost() && server_IsNetworked() && !mission_State.localPlayer)
        return loop_CurrentState() == &mission_GameLoop && runscriptHostPlayers() >= s.b;
    if (s.name == "players") return inGame && runscriptPlayersShown() >= s.b;
    if (s.name == "people") return int32_t(framerep_Find(FDRAW_PERSON).size()) >= s.b;
    if (s.name == "tall") return runscriptTallestOther() >= s.b;
    if (s.name == "scored") return inGame && clitext_State.scoreCount >= s.b;
    if (s.name == "pages") return !framerep_Find(FDRAW_OVERLAY, "endrow").empty();
    const GameOverTable* t = client_GetGameOverTable();
    return t && t->statsReceived;  // "over"
}

// An "await" step: checked once a pass. While it waits the loop counts the clock's time instead of
// one frame period a pass, and each waiting pass sleeps one frame period (a networked host drains
// its socket meanwhile), so the game and the network run in real time; past its seconds the script
// fails.
bool runscriptAwait(const RunScriptStep& s) {
    RunScriptState& r = runscript_State;
    const unsigned now = sys_TickCount();
    if (r.waited == 0) r.awaitStart = now;
    const bool timeUp = now - r.awaitStart >= unsigned(s.a) * 1000u;
    loop_Timing.fixedStep = 1;
    if (s.name == "time" ? timeUp : runscriptAwaited(s)) return true;
    if (timeUp) {
        std::fprintf(stderr, "script %s line %d: await %s not reached in %d seconds (screen \"%s\", state \"%s\")\n",
                     r.file.c_str(), s.line, s.name.c_str(), int(s.a), menu_IsLoaded() ? menu_ActiveScreen() : "",
                     runscriptStateName());
        r.active = 0;
        r.failed = 1;
        plat_PushQuit();
        return false;
    }
    if (server_IsHost() && server_IsNetworked()) inet_HostWait(kRunScriptAwaitPassMs);
    else sys_Sleep(kRunScriptAwaitPassMs);
    loop_Timing.fixedStep = 0;
    r.waited = 1;  // counts on the clock, not in passes
    return false;
}

bool runscriptIsInput(RunScriptOp op) {
    return op == RUNSCRIPT_CLICK || op == RUNSCRIPT_KEY || op == RUNSCRIPT_DOWN || op == RUNSCRIPT_UP ||
           op == RUNSCRIPT_MOVE || op == RUNSCRIPT_TYPE;
}

// Runs the current step; true when it is done and the next one may run in the same pass.
bool runscriptStep(const RunScriptStep& s) {
    switch (s.op) {
    case RUNSCRIPT_SCREEN: return menu_IsLoaded() && strcasecmp(menu_ActiveScreen(), s.name.c_str()) == 0;
    case RUNSCRIPT_STATE: return strcasecmp(runscriptStateName(), s.name.c_str()) == 0;
    case RUNSCRIPT_CLICK:
    case RUNSCRIPT_KEY:
    case RUNSCRIPT_DOWN:
    case RUNSCRIPT_UP:
    case RUNSCRIPT_MOVE:
    case RUNSCRIPT_TYPE: return runscriptInput(s);
    case RUNSCRIPT_ANSWER: plat_ScriptAnswerKey(' '); return true;
    case RUNSCRIPT_MISSION_OVER: return loop_CurrentState() == &mission_GameLoop && mission_gameover != 0;
    case RUNSCRIPT_FRAMES: return runscript_State.waited >= s.a;
    case RUNSCRIPT_QUIT: plat_PushQuit(); return true;
    case RUNSCRIPT_SHOT: runscriptShot(s); return true;
    case RUNSCRIPT_REPORT: runscriptReport(s); return true;
    case RUNSCRIPT_AWAIT: return runscriptAwait(s);
    }
    return true;
}

void runscriptGiveUp(const RunScriptStep& s) {
    std::fprintf(stderr, "script %s line %d: gave up after %d frames waiting (screen \"%s\", state \"%s\")\n",
                 runscript_State.file.c_str(), s.line, kRunScriptMaxWait, menu_IsLoaded() ? menu_ActiveScreen() : "",
                 runscriptStateName());
    runscript_State.active = 0;
    runscript_State.failed = 1;
    plat_PushQuit();
}

void runscriptDigestLine(const char* what, uint32_t digest, const uint32_t* parts) {
    std::printf("game %s digest %08x (objects %08x vehicles %08x events %08x script %08x frame %u)\n", what, digest,
                parts[0], parts[1], parts[2], parts[3], parts[4]);
    std::fflush(stdout);
}

// A save written or a load restored since the last pass: its line with the mission's state digest
// at that moment and its parts ("game saved digest D (...)", "game loaded digest D (...)").
void runscriptSavesAndLoads() {
    RunScriptState& r = runscript_State;
    if (save_State.written != r.savesSeen) {
        r.savesSeen = save_State.written;
        runscriptDigestLine("saved", save_State.writtenDigest, save_State.writtenParts);
    }
    if (save_State.restored != r.loadsSeen) {
        r.loadsSeen = save_State.restored;
        runscriptDigestLine("loaded", save_State.restoredDigest, save_State.restoredParts);
    }
}

}  // namespace

bool runscript_Parse(const char* text, size_t size, std::vector<RunScriptStep>* steps, std::string* error) {
    steps->clear();
    size_t at = 0;
    int32_t number = 0;
    while (at < size) {
        size_t end = at;
        while (end < size && text[end] != '\n') ++end;
        std::string line(text + at, end - at);
        at = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find('\0') != std::string::npos) {
            *error = "line " + std::to_string(number) + ": a zero byte";
            return false;
        }
        const std::vector<std::string> words = runscriptWords(line);
        if (words.empty() || words[0][0] == '#') continue;
        RunScriptStep s;
        s.line = number;
        const size_t restAt = line.find(words[0]) + words[0].size();
        std::string rest = line.substr(restAt);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.erase(0, 1);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
        std::string why;
        if (!runscriptParseLine(words, rest, &s, &why)) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        if (steps->size() == kRunScriptMaxSteps) {
            *error = "line " + std::to_string(number) + ": more than 10000 steps";
            return false;
        }
        steps->push_back(std::move(s));
    }
    return true;
}

void runscript_Jitter(std::vector<RunScriptStep>* steps, uint32_t seed) {
    uint32_t state = seed * 2654435761u + 0x9E3779B9u;
    // xorshift: a stream of its own, the same for a seed on every machine
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    // `value` times 1 + k / 1000, k drawn evenly from -span..span, rounded
    const auto shifted = [&next](int32_t value, int32_t span) {
        const int64_t k = int64_t(next() % uint32_t(2 * span + 1)) - span;
        const int64_t scaled = int64_t(value) * (1000 + k);
        return int32_t((scaled + (scaled < 0 ? -500 : 500)) / 1000);
    };
    if (state == 0) state = 1;
    for (RunScriptStep& s : *steps) {
        if (s.op == RUNSCRIPT_FRAMES) s.a = std::clamp(shifted(s.a, 200), 1, kRunScriptMaxWait);
        if (s.op != RUNSCRIPT_MOVE) continue;
        const int64_t k = int64_t(next() % 201u) - 100;
        const auto distance = [k](int32_t d) {
            const int64_t scaled = int64_t(d) * (1000 + k);
            return std::clamp(int32_t((scaled + (scaled < 0 ? -500 : 500)) / 1000), -kRunScriptMaxPixels,
                              kRunScriptMaxPixels);
        };
        s.a = distance(s.a);
        s.b = distance(s.b);
        s.c = std::clamp(shifted(s.c, 200), 1, kRunScriptMaxMovePasses);
    }
}

bool runscript_SetJitter(const char* seed) {
    RunScriptState& r = runscript_State;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = seed && *seed && *seed != '-' ? std::strtoull(seed, &end, 10) : 0;
    if (!end || *end || errno || v > 0xFFFFFFFFull) {
        std::fprintf(stderr, "jitter: expected a seed of 0..4294967295, not \"%s\"\n", seed ? seed : "");
        r.refused = 1;
        return false;
    }
    r.jittered = 1;
    r.jitterSeed = uint32_t(v);
    if (!r.steps.empty()) runscript_Jitter(&r.steps, r.jitterSeed);
    std::printf("script jitter seed %u\n", r.jitterSeed);
    return true;
}

bool runscript_Load(const char* path) {
    const int32_t jittered = runscript_State.jittered;
    const uint32_t jitterSeed = runscript_State.jitterSeed;
    runscript_Reset();
    runscript_State.jittered = jittered;
    runscript_State.jitterSeed = jitterSeed;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "script %s: cannot be read\n", path);
        runscript_State.refused = 1;
        return false;
    }
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < (1u << 20)) text.append(buffer, n);
    std::fclose(f);
    std::string error;
    if (text.size() >= (1u << 20)) error = "longer than 1 MB";
    std::vector<RunScriptStep> steps;
    if (error.empty()) runscript_Parse(text.data(), text.size(), &steps, &error);
    if (!error.empty()) {
        std::fprintf(stderr, "script %s: %s\n", path, error.c_str());
        runscript_State.refused = 1;
        return false;
    }
    if (jittered) runscript_Jitter(&steps, jitterSeed);
    runscript_State.steps = std::move(steps);
    runscript_State.file = path;
    runscript_State.active = 1;
    loop_Timing.fixedStep = 1;
    framerep_Enable(true);
    save_NoteDigests(true);  // the saved and loaded lines print each one's digest
    return true;
}

void runscript_Pass() {
    RunScriptState& r = runscript_State;
    if (!r.file.empty()) runscriptSavesAndLoads();
    if (r.releaseIn > 0 && --r.releaseIn == 0) {
        plat_PushKey(1, false);
        return;  // the release gets a pass of its own
    }
    if (!r.active || r.releaseIn > 0) return;
    while (r.next < r.steps.size()) {
        const RunScriptStep& s = r.steps[r.next];
        if (!runscriptStep(s)) {
            const bool input = s.op == RUNSCRIPT_MOVE || s.op == RUNSCRIPT_TYPE;  // a pass of their input each
            if (r.active && s.op != RUNSCRIPT_AWAIT && ++r.waited > kRunScriptMaxWait && !input) runscriptGiveUp(s);
            return;
        }
        std::printf("script line %d done, screen \"%s\", state \"%s\"\n", s.line,
                    menu_IsLoaded() ? menu_ActiveScreen() : "", runscriptStateName());
        std::fflush(stdout);
        ++r.next;
        r.waited = 0;
        if (runscriptIsInput(s.op)) return;  // the input gets its pass
    }
    r.active = 0;
}

void runscript_StateEnding(const LoopState* state) {
    if (!runscript_State.file.size() || state != &mission_GameLoop) return;
    ++runscript_State.missionEnds;
    const MissionState& m = mission_State;
    const DCB* player = localperson_State.object;
    const int32_t zero[3] = {};
    const int32_t* at = player ? player->pos : zero;
    std::printf("mission end frame %d exit %d winner %d player hp %d at %d %d %d digest %08x\n", mission_tick,
                mission_ExitCode, m.winner, player ? player->hit_points : 0, at[0] >> 16, at[1] >> 16, at[2] >> 16,
                mission_Digest());
    // The figures of the ending page, as a person reads them there.
    MissionStats stats{};
    mission_GetStats(&stats);
    std::printf("mission tally objectives %d/%d enemies %d/%d\n", stats.objectivesMet, stats.objectivesTotal,
                mission_EnemiesDowned(stats), stats.totalEnemies);
    std::fflush(stdout);
}

bool runscript_WriteShot(const char* path, std::string* error) {
    const int32_t w = draw2d_State.screen.width, h = draw2d_State.screen.height;
    if (w < 1 || h < 1 || w > 16384 || h > 16384) {
        *error = "no picture to read";
        return false;
    }
    // The back buffer keeps the presented picture until the next frame clears it.
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0);
    const int32_t rect[4] = {0, 0, w, h};
    if (ghw_GetSnapshot(rect, pixels.data(), int32_t(pixels.size()), 1) != 0) {
        *error = "the picture cannot be read back";
        return false;
    }
    std::vector<uint8_t> png;
    if (!plat_EncodePng(w, h, pixels.data(), pixels.size(), &png)) {
        *error = "the picture cannot be encoded";
        return false;
    }
    std::FILE* f = std::fopen(path, "wb");
    const bool written = f && std::fwrite(png.data(), 1, png.size(), f) == png.size();
    if (f && std::fclose(f) != 0) {
        *error = "cannot be written";
        return false;
    }
    if (!written) {
        *error = "cannot be written";
        return false;
    }
    return true;
}
