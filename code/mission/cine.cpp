/*
 * Plays a list of timed events, kept in start order, against a tick counter that begins at -1.
 * Events enter through cine_Insert, cine_ComputeRange derives the end tick from them, and
 * cine_Update then advances the counter and steps the events the tick falls in. cine_IsRunning
 * compares the tick with that end and switches the player off once it is reached. All functions
 * share cine_State, which owns the events and the fonts, so the range must be computed again after
 * the list changes.
 */
#include "mission/cine.h"

#include <algorithm>

#include "character/cmd.h"
#include "character/player.h"
#include "engine/wsnd.h"
#include "gfx/canvas.h"
#include "gfx/target.h"
#include "mission/cine_event.h"
#include "mission/mission_controls.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/local_person.h"

CinePlayer cine_State;

namespace {

// The commands a scripted camera holds back: the pause, menu and prompt commands always (they
// also drop the pending hold), the view and look commands unless an ending runs.
constexpr int32_t kCineAlwaysHeld[] = {21, 149, 153};
constexpr int32_t kCineViewHeld[] = {164, 175, 252};
constexpr int32_t kCineViewHeldFirst = 254, kCineViewHeldLast = 270;

// The system font of each cinematic font index, used when the font file is missing.
struct CineSystemFont {
    const char* name;
    int32_t size, weight;
};
// Only entry 0 is filled in. The rest are zero, and their null name makes cine_Font skip the
// system font.
constexpr CineSystemFont kCineSystemFonts[kCineFonts] = {{"Courier New", 20, 9}};
constexpr const char* kCineFontFile = "couri20b.fnt";

}  // namespace

// Release comes first so that Prepare does not build over what the event still holds; tick and
// progress are left as they are.
void CineEvent::Restart() {
    Release();
    Prepare();
    Start();
}

void cine_Reset() {
    CinePlayer& s = cine_State;
    for (auto& e : s.events) e->Release();
    s.events.clear();
    cine_FreeFonts();
    GTarget* target = s.secondTarget;
    // The assignment below overwrites the whole state, so the two members that outlive a reset are
    // carried across it, and events and fonts are released before it.
    const CineHooks hooks = s.hooks;
    s = CinePlayer{};
    s.secondTarget = target;
    s.hooks = hooks;
}

// Starts 0, 10, 10, 20 and a new 10 give position 3, so events with equal starts step in insertion
// order. The returned pointer stays valid while the list grows, because the list moves only the
// owning pointers.
CineEvent* cine_Insert(std::unique_ptr<CineEvent> event) {
    auto& list = cine_State.events;
    // Read before the move below empties `event`.
    const int32_t start = event->start;
    auto at = std::upper_bound(list.begin(), list.end(), start,
                               [](int32_t s, const std::unique_ptr<CineEvent>& e) { return s < e->start; });
    return list.insert(at, std::move(event))->get();
}

// Unlike cine_Reset, this leaves active, tick, mode and the computed range untouched.
void cine_Clear() {
    CinePlayer& s = cine_State;
    wsnd_UnmuteEffects();
    for (auto& e : s.events) e->Release();
    s.events.clear();
    cine_FreeFonts();
    s.scriptName[0] = 0;
    // Camera links name objects of this mission only (every MOVECAMERA block clears them anyway).
    s.stage.linkBegin = s.stage.linkEnd = CineLinkState{};
}

void cine_ResetTick() { cine_State.tick = -1; }

void cine_Tick() {
    CinePlayer& s = cine_State;
    std::fill(std::begin(s.cameraUsed), std::end(s.cameraUsed), 0);
    ++s.tick;
    // Index loop: an event's Start may not add events, but the list is walked by position anyway so
    // that nothing a step does can leave a dangling iterator.
    for (size_t i = 0; i < s.events.size(); ++i) {
        CineEvent* e = s.events[i].get();
        const int64_t end = int64_t(e->start) + e->duration;
        // The end tick is included: start 10 and duration 20 run on ticks 10 to 30, with progress
        // 0 at 10, 0.5 at 20 and 1 at 30.
        if (s.tick < e->start || s.tick > end) continue;
        // A zero-length event is wholly done at its one tick.
        e->progress = e->duration > 0 ? float(double(int64_t(s.tick) - e->start) / double(e->duration)) : 1.0f;
        // Progress is already set here, so Start, Update and Finish of one tick all see the same
        // value.
        if (s.tick == e->start) e->Start();
        e->Update();
        if (s.tick == end) e->Finish();
    }
}

void cine_Update() {
    CinePlayer& s = cine_State;
    if (!s.active) return;
    // The events step first, so an ending's step works on the state they leave for this tick.
    cine_Tick();
    if (s.mode == CINE_MODE_VICTORY) cine_VictoryStep();
    else if (s.mode == CINE_MODE_DEFEAT) cine_DefeatStep();
}

// Starts 10 and 5 with durations 20 and 50 give 5 and 55. An empty list gives 0 and 0, which is
// over after the first tick. Sums are 64-bit, so a large start plus duration is clamped instead of
// wrapping.
void cine_ComputeRange() {
    CinePlayer& s = cine_State;
    int64_t first = 0, last = 0;
    bool any = false;
    for (const auto& e : s.events) {
        const int64_t end = int64_t(e->start) + e->duration;
        first = any ? std::min<int64_t>(first, e->start) : e->start;
        last = any ? std::max(last, end) : end;
        any = true;
    }
    s.firstStart = int32_t(std::clamp<int64_t>(first, INT32_MIN, INT32_MAX));
    s.end = int32_t(std::clamp<int64_t>(last, INT32_MIN, INT32_MAX));
}

// Not a pure query: the first call at or past the end also closes the overlays through
// cine_SwitchOff.
bool cine_IsRunning() {
    CinePlayer& s = cine_State;
    if (s.active && s.tick < s.end) return true;
    cine_SwitchOff();
    return false;
}

void cine_SwitchOff() {
    CinePlayer& s = cine_State;
    if (!s.active) return;
    s.active = 0;
    cmd_CloseOverlays();
}

bool cine_IsCameraActive() { return cine_State.active && cine_State.activeCamera != 0; }

void cine_GetCameraPose(int32_t position[3], int32_t angles[3]) {
    const CinePlayer& s = cine_State;
    CineCamera pose{};
    if (cine_IsCameraActive() && s.activeCamera > 0 && s.activeCamera < kCineCameras) {
        pose = s.cameras[s.activeCamera];
    } else if (const DCB* p = localperson_State.object) {
        pose = {{p->pos[0], p->pos[1], p->pos[2]}, {p->yaw, p->pitch, p->roll}};
    } else {
        // With neither a scripted camera nor a local player the outputs are not written, so the
        // caller's values stand.
        return;
    }
    if (position) std::copy(pose.pos, pose.pos + 3, position);
    if (angles) std::copy(pose.angles, pose.angles + 3, angles);
}

CineEvent* cine_FindCameraEvent(int32_t camera) {
    CineEvent* first = nullptr;
    for (const auto& e : cine_State.events) {
        if (e->Kind() != CINE_MOVECAMERA || static_cast<CineMoveCamera*>(e.get())->camera != camera) continue;
        // An event at 0 wins even over one with a negative start, which sorts before it.
        if (e->start == 0) return e.get();
        if (!first) first = e.get();
    }
    return first;
}

void cine_LookUpFovs() {
    CinePlayer& s = cine_State;
    const auto fovOf = [](int32_t camera) {
        const CineEvent* e = cine_FindCameraEvent(camera);
        return e ? static_cast<const CineMoveCamera*>(e)->fov : kCineFov80;
    };
    s.activeFov = fovOf(s.activeCamera);
    s.secondFov = fovOf(s.secondCamera);
}

int32_t cine_FilterCommand(int32_t command, int32_t, int32_t, int32_t, int32_t) {
    if (!cine_IsCameraActive()) return 0;
    for (int32_t held : kCineAlwaysHeld)
        if (command == held) {
            cine_Hold = 0;
            return 1;
        }
    // Both endings let the view commands through; only the always-held ones are stopped there.
    if (cine_State.mode != CINE_MODE_PLAIN) return 0;
    const bool view = std::find(std::begin(kCineViewHeld), std::end(kCineViewHeld), command) != std::end(kCineViewHeld);
    return view || (command >= kCineViewHeldFirst && command <= kCineViewHeldLast) ? 1 : 0;
}

void cine_ComputeFrame() {
    CinePlayer& s = cine_State;
    const Canvas2D& screen = draw2d_State.screen;
    s.frameLeft = 0, s.frameTop = 0;
    s.frameWidth = std::max(screen.width, 1), s.frameHeight = std::max(screen.height, 1);
    // 640 x 480 gives (480 - 360) / 2 = 60. A screen wider than 16:9 gives a negative value,
    // clamped to no bars.
    const int64_t bar = (int64_t(s.frameHeight) - int64_t(s.frameWidth) * 9 / 16) / 2;
    s.barHeight = int32_t(std::clamp<int64_t>(bar, 0, s.frameHeight / 2));
}

void cine_PrepareAll() {
    for (size_t i = 0; i < cine_State.events.size(); ++i) cine_State.events[i]->Prepare();
}

// The first call for an index settles its result: a later call with a different `systemFallback`
// gets the same handle until cine_FreeFonts clears the made flag.
const FontHandle* cine_Font(int32_t index, bool systemFallback) {
    CinePlayer& s = cine_State;
    if (index < 0 || index >= kCineFonts) return nullptr;
    FontHandle& h = s.fonts[index];
    if (s.fontMade[index]) return &h;
    font_Init(&h);
    font_Load(kCineFontFile, &h, 0x10000);
    const CineSystemFont& sys = kCineSystemFonts[index];
    if (!h.font && systemFallback && sys.name) {
        GFont* font = ghw_FontCreate();
        if (font && font->CreateFromSystemFont(sys.name, sys.size, uint32_t(sys.weight)) == 0) {
            h.font = font;
            h.xScale = h.yScale = 1.0f;
        } else if (font) {
            // The handle has not taken this font, so it is freed here or it would leak.
            ghw_FontFree(font);
        }
    }
    // A font that could be made neither way stays empty (its texts draw nothing) and is not retried
    // every frame.
    s.fontMade[index] = 1;
    return &h;
}

void cine_FreeFonts() {
    CinePlayer& s = cine_State;
    for (int32_t i = 0; i < kCineFonts; ++i) {
        if (s.fontMade[i]) font_Free(&s.fonts[i]);
        s.fonts[i] = FontHandle{};
        s.fontMade[i] = 0;
    }
}
