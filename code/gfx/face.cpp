// Face attachments: gestures and eyes per tick, the three nearest faces drawn into their targets
// per frame, and the face textures bound around a character's draw.
#include "gfx/face.h"

#include <strings.h>
#include <algorithm>
#include <cstdlib>

#include "gfx/ghw_local.h"
#include "gfx/material.h"
#include "gfx/r3d.h"
#include "gfx/target.h"
#include "platform/platform.h"

// Animates the faces attached to characters and supplies their images as textures. Per tick,
// face_UpdateAll moves the gesture blend and eyes of each attachment that has an owner. Per frame,
// face_RenderAll advances the frame counter, ranks the attachments by distance and draws the
// chosen ones into shared targets, a pair for each size. face_BindTextures finds the pair through
// the size given by the last ranking, so it belongs after face_RenderAll. Attachments name their
// rig by index, and installed hooks supply the owner's state and position and the camera.
FaceState face_State;

void face_Reset() {
    for (FaceRig& rig : face_State.rigs) rig = FaceRig{};
    face_State.rigCount = 0;
    for (FaceAttachment& a : face_State.attachments) a = FaceAttachment{};
    face_State.attachmentCount = 0;
    face_State.frameCounter = 0;
}

namespace {

const char* const kGestures[FACE_GESTURE_COUNT] = {"NORMAL",   "HAPPY",   "SAD",  "SMIRK",     "ANGRY",
                                                   "SURPRISE", "DISGUST", "FEAR", "AGGRESSIVE"};
constexpr int32_t kSurprise = 5;
constexpr int32_t kNear = 81920;  // 1.25 in 16.16: nearer faces are redrawn every frame
constexpr uint32_t kFaceClearColor = 0x808080;
constexpr uint32_t kFaceClearDepth = 0x3F7FFD61;  // 0.99996

FaceWorldHooks g_faceHooks{};
GTarget* g_faceTargets[3][2] = {};  // by size index: colour face, second face

// The program's own generator of 0..32767, so runs repeat.
uint32_t g_seed = 1;
// A linear congruential step whose 32-bit wraparound is intended. Bits 16 to 30 form the result:
// seed 1 becomes 2745024, which gives 41.
int32_t ownRandom() {
    g_seed = g_seed * 214013u + 2531011u;
    return int32_t(g_seed >> 16 & 0x7FFF);
}
uint32_t systemClock() { return plat_Milliseconds(); }
uint32_t (*g_clock)() = systemClock;
int32_t (*g_random)() = ownRandom;

// A new record at program start: no gesture queued, an idle gesture picked from the clock.
struct InitialRecords {
    // face_State is defined earlier in this source file, so it is already constructed here. The -1
    // has to be written explicitly because 0 is a valid gesture, NORMAL.
    InitialRecords() {
        for (FaceAttachment& a : face_State.attachments) a.queued = a.idle = -1;
    }
} g_initialRecords;

uint32_t ownerState(const DCB* owner) { return owner && g_faceHooks.state ? g_faceHooks.state(owner) : 0; }

// One tick of one face. The blend rises by an eighth, so a change of gesture takes eight ticks;
// when it reaches 1, the current gesture becomes the previous one and the next is chosen. Death
// comes before the queue, and the queue before the idle gesture.
void update(FaceAttachment& a) {
    const bool dead = (ownerState(a.owner) & FACE_OWNER_DEAD) != 0;
    a.blend += 0.125f;
    // The counter advances per rendered frame, not per tick, so several ticks within one such
    // frame each pick a new target. Values 0 to 32767 map to -1 up to just under 1.
    if (face_State.frameCounter % 64 == 0) {
        a.eyeTargetX = float(g_random() - 16384) / 16384.0f;
        a.eyeTargetY = float(g_random() - 16384) / 16384.0f;
    }
    if (a.blend >= 1.0f) {
        a.blend = 0.0f;
        a.previous = a.current;
        if (dead) {
            a.current = kSurprise;
        } else if (a.queued >= 0) {
            a.current = a.queued;
            // The count is tested after the decrement, so a queued gesture is chosen queuedCount +
            // 1 times: with 0 it is taken once and then cleared.
            if (--a.queuedCount < 0) a.queued = -1;
        } else {
            a.current = a.idle;
        }
        // Shifting milliseconds right by 10 gives steps of 1024 ms, so the picked gesture moves on
        // about once a second and wraps after nine.
        if (a.current == -1) a.current = int32_t((g_clock() >> 10) % FACE_GESTURE_COUNT);
    }
    if (dead) {
        // A dead owner's eyes drift 5% of the way per tick towards x = 0 and y = -2.2. Forced
        // targets are ignored meanwhile and their count does not run down.
        a.eyeX += a.eyeX * -0.05f;
        a.eyeY += (-a.eyeY - 2.2f) * 0.05f;
    } else if (a.forcedEyeCount > 0) {
        --a.forcedEyeCount;
        a.eyeX += (a.forcedEyeX - a.eyeX) * 0.25f;
        a.eyeY += (a.forcedEyeY - a.eyeY) * 0.25f;
    } else {
        a.eyeX += (a.eyeTargetX - a.eyeX) * 0.25f;
        a.eyeY += (a.eyeTargetY - a.eyeY) * 0.25f;
    }
    // With nothing to blend between, the weight stays full. The next tick then passes 1 at once,
    // so a newly queued gesture starts without waiting eight ticks.
    if (a.previous == a.current) a.blend = 1.0f;
}

int32_t distanceOf(const FaceAttachment& a, int32_t cameraX, int32_t cameraY) {
    if (!a.owner) return FACE_FAR;
    const uint32_t state = ownerState(a.owner);
    if (state & FACE_OWNER_HELD) return FACE_FAR;
    if ((state & FACE_OWNER_PLAYER) && g_faceHooks.firstPersonView && g_faceHooks.firstPersonView()) return FACE_FAR;
    // Approximates the distance without a square root: the longer side plus half the shorter.
    // Sides of 3.0 and 4.0 give 5.5 rather than 5. The 64-bit arithmetic keeps the subtraction
    // from overflowing before the result is capped at FACE_FAR.
    const int64_t dx = std::abs(int64_t(a.x) - cameraX), dy = std::abs(int64_t(a.y) - cameraY);
    return int32_t(std::min<int64_t>(std::max(dx, dy) + std::min(dx, dy) / 2, FACE_FAR));
}

// Ranks the faces by distance: the three nearest in reach get sizes 0, 1 and 2.
void chooseSizes() {
    int32_t cameraX = 0, cameraY = 0;
    if (!g_faceHooks.camera || !g_faceHooks.camera(&cameraX, &cameraY)) cameraX = cameraY = 0;
    const int32_t n = face_State.attachmentCount;
    int32_t order[FACE_MAX_ATTACHMENTS];
    for (int32_t i = 0; i < n; ++i) {
        face_State.attachments[i].distance = distanceOf(face_State.attachments[i], cameraX, cameraY);
        order[i] = i;
    }
    // A bubble sort of indices, so the attachments stay in place and their handles remain valid.
    // Swapping only on a strictly greater distance keeps equal faces in index order, which stops
    // them trading sizes.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int32_t i = 0; i + 1 < n; ++i)
            if (face_State.attachments[order[i]].distance > face_State.attachments[order[i + 1]].distance) {
                std::swap(order[i], order[i + 1]);
                swapped = true;
            }
    }
    int32_t rank = 0;
    for (int32_t i = 0; i < n; ++i) {
        FaceAttachment& a = face_State.attachments[order[i]];
        if (rank < 3 && a.distance < FACE_FAR) {
            // Compared before sizeIndex is overwritten. A face that was unranked has -1, so it
            // counts as changed when it enters the top three.
            a.sizeChanged = a.sizeIndex != rank;
            a.sizeIndex = rank++;
            a.active = 1;
        } else {
            a.sizeIndex = -1;
            a.sizeChanged = 0;
            a.active = 0;
        }
    }
}

// Draws a rig into one target: cleared to grey, plain coordinates on the first two stages.
void drawInto(GTarget* target, FaceRig* rig, float blend, int32_t eyes) {
    // When selection fails, nothing has been set up here, so the matching deselect is skipped too.
    if (ghw_TargetSelect(target, kFaceClearColor, gfx_BitsFloat(kFaceClearDepth)) != 0) return;
    const bool scene = ghw_BeginScene() == 0;
    ghw_SetTexGen(0, 1, nullptr);
    ghw_SetTexGen(1, 1, nullptr);
    const GfxViewport square{0, 0, uint32_t(target->width), uint32_t(target->height), 0.0f, 1.0f};
    ghw_GetDevice()->SetViewport(square);
    face_DrawRig(rig, blend, eyes);
    // The scene is ended only if this function managed to begin it.
    if (scene) ghw_EndScene();
    ghw_TargetDeselect(target);
}

void drawFace(int32_t index, const FaceAttachment& a) {
    FaceRig* rig = face_Rig(a.rig);
    GTarget* color = face_Target(a.sizeIndex, 0);
    GTarget* second = face_Target(a.sizeIndex, 1);
    if (!rig || !color || !second) return;
    const bool player = (ownerState(a.owner) & FACE_OWNER_PLAYER) != 0;
    // Distant faces are redrawn every fourth frame, staggered by index: attachment 5 is drawn when
    // the counter's low two bits are 1. A size change forces a draw because the target of the new
    // rank may still show another face.
    if (!player && ((face_State.frameCounter ^ uint32_t(index)) & 3) && !a.sizeChanged && a.distance > kNear) return;
    face_SetGesturePair(rig, face_GestureName(a.previous), face_GestureName(a.current));
    face_SetEyeOffset(rig, a.eyeX * 0.02f, a.eyeY * 0.01f);
    // The second face is drawn without eyes and the colour face with them. Both use the gesture
    // pair and eye offset set just above, which are stored in the rig, so attachments sharing a
    // rig must set them before each draw.
    drawInto(second, rig, a.blend, 0);
    drawInto(color, rig, a.blend, 1);
    if (GMaterial* m = ghw_GetSysMaterial(1)) m->Select(0);
}

}  // namespace

void face_SetWorldHooks(const FaceWorldHooks* hooks) { g_faceHooks = hooks ? *hooks : FaceWorldHooks{}; }

void face_SetSources(uint32_t (*clockMs)(), int32_t (*random15)()) {
    g_clock = clockMs ? clockMs : systemClock;
    g_random = random15 ? random15 : ownRandom;
}

int32_t face_GestureIndex(const char* name) {
    for (int32_t i = 0; name && i < FACE_GESTURE_COUNT; ++i)
        if (strcasecmp(kGestures[i], name) == 0) return i;
    return -1;
}

const char* face_GestureName(int32_t index) { return index >= 0 && index < FACE_GESTURE_COUNT ? kGestures[index] : ""; }

void face_Init() {
    face_ClearAttachments();
    // The rig records keep their contents. The loops that free textures and arrays stop at
    // rigCount, so they must run before this to reach the old rigs.
    face_State.rigCount = 0;
}

void face_ClearAttachments() { face_State.attachmentCount = 0; }

void face_CreateTargets() {
    face_FreeTargets();
    // Size index k halves the edge each time: 256, 128 and 64.
    for (int32_t k = 0; k < 3; ++k)
        for (GTarget*& t : g_faceTargets[k]) t = ghw_TargetCreateEx(256 >> k, 256 >> k, 0);
}

void face_FreeTargets() {
    // The bound face textures are members of these targets, so they are unbound before the targets
    // are freed.
    face_UnbindTextures();
    for (auto& size : g_faceTargets)
        for (GTarget*& t : size) {
            if (t) ghw_TargetFree(t);
            t = nullptr;
        }
}

GTarget* face_Target(int32_t sizeIndex, int32_t which) {
    return sizeIndex >= 0 && sizeIndex < 3 && (which == 0 || which == 1) ? g_faceTargets[sizeIndex][which] : nullptr;
}

void face_LoadAllTextures() {
    for (int32_t i = 0; i < face_State.rigCount; ++i) face_LoadRigTextures(&face_State.rigs[i]);
}

void face_FreeAllTextures() {
    for (int32_t i = 0; i < face_State.rigCount; ++i) face_FreeRigTextures(&face_State.rigs[i]);
}

void face_FreeRigs() {
    for (int32_t i = 0; i < face_State.rigCount; ++i) face_FreeRigArrays(&face_State.rigs[i]);
}

int16_t face_Attach(DCB* object, const char* rigName) {
    if (face_State.attachmentCount >= FACE_MAX_ATTACHMENTS) return 0;
    const int32_t rig = face_FindOrLoadRig(rigName);
    if (rig < 0) return 0;
    const int32_t index = face_State.attachmentCount++;
    FaceAttachment& a = face_State.attachments[index];
    a.owner = object;
    a.active = 0;
    a.rig = rig;
    // The high bit keeps the handle of index 0 distinct from the failure value 0. As a signed
    // 16-bit number each valid handle is negative, so test it against 0 for equality, not for
    // being positive.
    return int16_t(index | FACE_HANDLE_BIT);
}

void face_Detach(DCB* object) {
    if (!object) return;
    // The record is emptied but the count stays, so the handles of later attachments keep their
    // index.
    for (int32_t i = 0; i < face_State.attachmentCount; ++i)
        if (face_State.attachments[i].owner == object) face_State.attachments[i] = FaceAttachment{};
}

FaceAttachment* face_Get(int16_t handle) {
    // Going through the unsigned type prevents sign extension, which would otherwise leave high
    // bits set in the index.
    const uint16_t h = uint16_t(handle);
    if (!(h & FACE_HANDLE_BIT)) return nullptr;
    const int32_t index = h & ~FACE_HANDLE_BIT;
    return index < face_State.attachmentCount ? &face_State.attachments[index] : nullptr;
}

void face_SetPosition(int16_t handle, DCB* object) {
    FaceAttachment* a = face_Get(handle);
    int32_t x, y;
    if (a && object && g_faceHooks.position && g_faceHooks.position(object, &x, &y)) a->x = x, a->y = y;
}

void face_UpdateAll() {
    for (int32_t i = 0; i < face_State.attachmentCount; ++i)
        if (face_State.attachments[i].owner) update(face_State.attachments[i]);
}

void face_RenderAll() {
    ++face_State.frameCounter;
    chooseSizes();
    for (int32_t i = 0; i < face_State.attachmentCount; ++i) {
        const FaceAttachment& a = face_State.attachments[i];
        if (a.active && a.owner) drawFace(i, a);
    }
}

void face_BindTextures(int16_t handle) {
    const FaceAttachment* a = face_Get(handle);
    // A face that was not ranked gets null textures, which also clears those bound for the
    // previous character.
    GTarget* color = a && a->active ? face_Target(a->sizeIndex, 0) : nullptr;
    GTarget* second = a && a->active ? face_Target(a->sizeIndex, 1) : nullptr;
    r3d_SetFaceTexture1(color ? &color->texture : nullptr);
    r3d_SetFaceTexture2(second ? &second->texture : nullptr);
}

void face_UnbindTextures() {
    r3d_SetFaceTexture1(nullptr);
    r3d_SetFaceTexture2(nullptr);
}
