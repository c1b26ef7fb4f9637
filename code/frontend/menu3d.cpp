/*
 * Draws 3D models inside menu pictures and animates them by writing control registers from script
 * entries. init_3di makes or reuses a scene on the list in menu3d_State and parses its script into
 * light handles and register entries; render_3di finds that scene by picture name, steps the
 * entries and draws; uninit_3di drops one use and frees the scene at the last. Loading a model
 * clears rendererReady, and the next drawing then rebuilds buffers, materials and the sun.
 * Anything that reads a scene's model goes through menu3d_SceneModel first, since the cache may
 * have been freed in between. Clicks reach the scenes only while the mouse handler is installed.
 */
#include "frontend/menu3d.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/bytes.h"
#include "engine/input.h"
#include "frontend/fe.h"
#include "frontend/menu.h"
#include "frontend/menu_local.h"
#include "gfx/ctrlreg.h"
#include "gfx/display.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/light.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "gfx/translucent.h"
#include "mission/mission.h"
#include "world/objdraw.h"

Menu3DState menu3d_State;

namespace {

// About 0.502. The materials double the lit texture, so the sun alone brings a fully lit face back
// to about 1.0, the texture's own brightness.
constexpr float kMenu3DSceneLight = 128.0f / 255.0f;
constexpr int32_t kMenu3DItemText = 256;

uint32_t menu3dNow() { return menu3d_State.msTick ? menu3d_State.msTick() : menu_Now(); }
uint32_t menu3dRunTime() { return menu3d_State.runTime ? menu3d_State.runTime() : model_ReadClock(); }

// Compares only as many characters as the key has, so a value may follow directly; a text shorter
// than the key does not match. The key must stand at the very start, so "MOUSE_IN_CTRLREG=" is not
// taken for "CTRLREG=".
bool menu3dPrefix(const char* text, const char* key) { return strncasecmp(text, key, std::strlen(key)) == 0; }

// Numbers of script items: a text that is no number counts as 0; integers are held within
// +-1,000,000 and floats are finite and within +-1e6, so no later step can overflow.
int32_t menu3dInt(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    // With no digits strtoll leaves end at text and the result is 0; trailing text is ignored, so
    // "12abc" gives 12. A number too large for long long saturates there and is then clamped here.
    return end == text ? 0 : static_cast<int32_t>(std::clamp<long long>(v, -1000000, 1000000));
}
float menu3dFloat(const char* text) {
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    if (end == text || !std::isfinite(v)) return 0.0f;
    return std::clamp(v, -1.0e6f, 1.0e6f);
}
// Converts to 16.16 fixed point: 1.5 becomes 98304. The clamp to 32767 comes before the
// multiplication because 32768 * 65536 would no longer fit in int32_t.
int32_t menu3dFixed(float v) { return static_cast<int32_t>(std::clamp(v, -32767.0f, 32767.0f) * 65536.0f); }

// The items of a value, split at ';', each given to `fn` (item text).
template <typename Fn>
void menu3dItems(const char* value, Fn fn) {
    char copy[kMenu3DItemText];
    // strtok_r writes terminators into the text it splits, so the script value is copied and stays
    // intact. Empty items, as in "A=1;;B=2", are skipped by strtok_r.
    str_Copy(copy, sizeof copy, value);
    char* save = nullptr;
    for (char* item = strtok_r(copy, ";", &save); item; item = strtok_r(nullptr, ";", &save)) fn(item);
}

// Takes ownership of the handle: it is either stored, to be freed with the scene, or freed here
// when the list is full. Handle 0 means no light and is dropped.
void menu3dAddLight(Menu3DScene* s, uint16_t handle) {
    if (!handle) return;
    if (s->lightCount >= kMenu3DLights) {
        menu_Trace("menu3d: %s has more than %d lights; the rest are ignored", s->imageName, kMenu3DLights);
        light_Free(handle);
        return;
    }
    s->lights[s->lightCount++] = handle;
}

void menu3dParseLight(Menu3DScene* s, const char* value) {
    // Alpha starts full and each channel is OR-ed into its own byte: RED=255;GREEN=128;BLUE=0
    // gives 0xFFFF8000. A channel keeps only its low 8 bits, so 256 counts as 0 rather than 255.
    uint32_t colour = 0xFF000000u;
    int32_t pos[3] = {};
    float attenuation = 1024.0f;
    menu3dItems(value, [&](const char* item) {
        if (menu3dPrefix(item, "RED=")) colour |= (static_cast<uint32_t>(menu3dInt(item + 4)) & 0xFFu) << 16;
        else if (menu3dPrefix(item, "GREEN=")) colour |= (static_cast<uint32_t>(menu3dInt(item + 6)) & 0xFFu) << 8;
        else if (menu3dPrefix(item, "BLUE=")) colour |= static_cast<uint32_t>(menu3dInt(item + 5)) & 0xFFu;
        else if (menu3dPrefix(item, "X=")) pos[0] = menu3dFixed(static_cast<float>(menu3dInt(item + 2)));
        else if (menu3dPrefix(item, "Y=")) pos[1] = menu3dFixed(static_cast<float>(menu3dInt(item + 2)));
        else if (menu3dPrefix(item, "Z=")) pos[2] = menu3dFixed(static_cast<float>(menu3dInt(item + 2)));
        else if (menu3dPrefix(item, "ATTENUATION=")) attenuation = menu3dFloat(item + 12);
    });
    // Checked before light_Alloc, so a surplus script light never takes a handle.
    if (s->lightCount >= kMenu3DLights) {
        menu_Trace("menu3d: %s has more than %d lights; the rest are ignored", s->imageName, kMenu3DLights);
        return;
    }
    menu3dAddLight(s, light_Alloc(pos, menu3dFixed(attenuation), colour, LIGHT_PERMANENT, -1));
}

// Adds one entry to the given list. An entry without INITIAL begins at 0 even if START is set;
// START is used when a looping entry begins again or a click rewinds the click list.
void menu3dParseEntry(Menu3DScene* s, int32_t list, const char* value) {
    if (s->counts[list] >= kMenu3DEntries) {
        menu_Trace("menu3d: %s has more than %d entries in a list; the rest are ignored", s->imageName, kMenu3DEntries);
        return;
    }
    Menu3DEntry& e = s->entries[list][s->counts[list]++];
    // Clears the entry first, so keys the script leaves out count as 0: no animation, no loop, and
    // a step due at every call.
    e = Menu3DEntry{};
    menu3dItems(value, [&](const char* item) {
        if (menu3dPrefix(item, "SLOT=")) e.slot = model_CtrlRegIndex(item + 5);
        else if (menu3dPrefix(item, "TYPE=")) e.type = 1;
        else if (menu3dPrefix(item, "START=")) e.start = menu3dFloat(item + 6);
        else if (menu3dPrefix(item, "END=")) e.end = menu3dFloat(item + 4);
        else if (menu3dPrefix(item, "DELTA=")) e.step = menu3dFloat(item + 6);
        else if (menu3dPrefix(item, "INITIAL=")) e.current = menu3dFloat(item + 8);
        else if (menu3dPrefix(item, "RATE=")) e.rate = std::max(menu3dInt(item + 5), 0);
        else if (menu3dPrefix(item, "LOOP=")) e.loop = menu3dInt(item + 5);
    });
}

void menu3dParseCamera(Menu3DScene* s, const char* value) {
    // The default is set before the items are read so that FOV= can replace it. The limits of 1
    // and 179 degrees keep half the angle below 90, where the tangent has no finite value.
    s->fov = 90.0f;
    menu3dItems(value, [&](const char* item) {
        if (menu3dPrefix(item, "X=")) s->x = menu3dFloat(item + 2);
        else if (menu3dPrefix(item, "Y=")) s->y = menu3dFloat(item + 2);
        else if (menu3dPrefix(item, "Z=")) s->z = menu3dFloat(item + 2);
        else if (menu3dPrefix(item, "TX=")) s->tx = menu3dFloat(item + 3);
        else if (menu3dPrefix(item, "TY=")) s->ty = menu3dFloat(item + 3);
        else if (menu3dPrefix(item, "TZ=")) s->tz = menu3dFloat(item + 3);
        else if (menu3dPrefix(item, "FOV=")) s->fov = std::clamp(menu3dFloat(item + 4), 1.0f, 179.0f);
    });
    s->cameraSet = 1;
}

// The model's own light points become permanent white lights at the origin with the point's range.
void menu3dModelLights(Menu3DScene* s) {
    const ModelNode* m = s->model;
    if (!m->lightPoints) return;
    for (int32_t i = 0; i < m->lightPointCount; ++i) {
        // The offset is worked out in 64 bits and the whole record must lie inside
        // lightPointBytes, so a count larger than the data ends the loop instead of reading past
        // it.
        const int64_t at = MODEL_LIGHTPOINT_FIRST + int64_t(i) * MODEL_LIGHTPOINT_SIZE;
        if (at + MODEL_LIGHTPOINT_SIZE > m->lightPointBytes) break;
        if (s->lightCount >= kMenu3DLights) {
            menu_Trace("menu3d: %s has more than %d lights; the rest are ignored", s->imageName, kMenu3DLights);
            break;
        }
        const uint8_t* p = m->lightPoints + at;
        float radius = 0.0f;
        // Copied byte by byte because the record need not be aligned for a float.
        std::memcpy(&radius, p + 28, sizeof radius);
        // A range that is not finite or is beyond 32767 would overflow the 16.16 conversion below,
        // so that light point is skipped and the others still count.
        if (!std::isfinite(radius) || std::fabs(radius) > 32767.0f) continue;
        const int32_t origin[3] = {};
        const uint16_t h =
            light_Alloc(origin, static_cast<int32_t>(radius * 65536.0f), 0xFFFFFFFFu, LIGHT_PERMANENT, -1);
        if (!h) continue;
        if (p[0] != 0) light_SetColorChannel(h, p);
        menu3dAddLight(s, h);
    }
}

// Writes a whole number in 16.16 form: the fraction is cut off, so 12.7 is stored as 12 << 16, or
// 786432. The shift is done unsigned so that negative values keep their bit pattern. The register
// is chosen by slot alone, without a model, so scenes that name the same slot write the same
// register.
void menu3dSetRegister(int32_t slot, float value) {
    if (slot < 0 || slot >= MODEL_CTRLREG_COUNT) return;
    const float v = std::isfinite(value) ? std::clamp(value, -32767.0f, 32767.0f) : 0.0f;
    model_SetCtrlReg(slot, static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(v)) << 16));
}

// With last 1000 and rate 50 the entry is due from 1050 on. The sum is 64-bit, so adding the rate
// cannot overflow.
bool menu3dDue(const Menu3DEntry& e, uint32_t now) {
    return static_cast<int64_t>(static_cast<int32_t>(now)) >= static_cast<int64_t>(e.last) + e.rate;
}

// Past the end in the entry's direction (a step above 0 counts up, any other down).
bool menu3dPastEnd(const Menu3DEntry& e) { return e.step > 0.0f ? e.current > e.end : e.current < e.end; }

// Writes current and then moves it on, so current is the next value to write, one step ahead of
// the register. START=0;END=10;DELTA=5 writes 0, 5 and 10, then holds 15, which menu3dPastEnd
// reports as finished; the end value itself is still written.
void menu3dStep(Menu3DEntry& e, uint32_t now) {
    e.last = static_cast<int32_t>(now);
    menu3dSetRegister(e.slot, e.current);
    e.current += e.step;
}

// Frees the scene's lights and its memory only. The model belongs to the shared cache, and the
// caller must already have taken the scene off the list or be discarding the whole list.
void menu3dFree(Menu3DScene* s) {
    for (int32_t i = 0; i < s->lightCount; ++i) light_Free(s->lights[i]);
    std::free(s);
}

// The camera's matrix: axes as rows (right, up, forward) and the position in the last row.
MatrixF menu3dCamera(const Menu3DScene* s, float* fov) {
    MatrixF m{};
    m.m[3][3] = 1.0f;
    if (s->cameraSet) {
        float dx = s->tx - s->x, dy = s->ty - s->y, dz = s->tz - s->z;
        const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
        // A camera placed exactly on its target has no direction to normalize; it looks along +z
        // instead of dividing by zero.
        if (len > 0.0f) dx /= len, dy /= len, dz /= len;
        else dz = 1.0f;
        const float right[3] = {dz, 0.0f, -dx};
        // The right axis has no y part, so the camera never rolls, and up is the cross product of
        // forward and right. From (0,0,-10) towards the origin, forward is (0,0,1), right (1,0,0)
        // and up (0,1,0).
        const float up[3] = {-dx * dy, dx * dx + dz * dz, -dy * dz};
        const float fwd[3] = {dx, dy, dz};
        for (int c = 0; c < 3; ++c) m.m[0][c] = right[c], m.m[1][c] = up[c], m.m[2][c] = fwd[c];
        m.m[3][0] = s->x, m.m[3][1] = s->y, m.m[3][2] = s->z;
        *fov = s->fov;
        return m;
    }
    // Framed from the bounding box: turned half about the vertical, at the box's centre and as far
    // from it as the radius fills a field of view of 90 degrees.
    float lo[3] = {}, hi[3] = {};
    model_GetBounds(s->model, lo, hi);
    const float radius = model_GetRadius(s->model);
    m.m[0][0] = -1.0f;
    m.m[1][1] = 1.0f;
    m.m[2][2] = -1.0f;
    m.m[3][0] = (lo[0] + hi[0]) * 0.5f;
    m.m[3][1] = (lo[1] + hi[1]) * 0.5f;
    // The tangent of 45 degrees is 1, so the distance equals the radius: a box from z -2 to 2 with
    // radius 3 puts the camera at z 3, looking towards -z.
    m.m[3][2] = (lo[2] + hi[2]) * 0.5f + radius / std::tan(45.0f * 3.14159265f / 180.0f);
    *fov = 90.0f;
    return m;
}

void menu3dDrawModel(Menu3DScene* s) {
    ModelNode* node = s->model;
    RenderModel* rm = node && node->renderModelCount > 0 ? node->renderModels[0] : nullptr;
    if (!rm) return;
    // One identity matrix per segment, so the model is drawn in its rest pose. The clamp gives at
    // least one matrix and bounds the allocation when the count is out of range.
    std::vector<MatrixF> pose(static_cast<size_t>(std::clamp(rm->segmentCount, 1, 4096)), r3d_IdentityF());
    if (node->kind == MODEL_KIND_SEGMENTED) model_Draw(rm, pose.data());
    else model_DrawRenderModel(rm, pose.data());
    ++menu3d_State.last.draws;
}

// A mission running behind the menus (a background mission, or the in-game menus over a mission)
// draws from the same cache: its models stay when the scenes go.
bool menu3dMissionHoldsModels() { return fe_State.backgroundRunning || mission_State.running; }

}  // namespace

// Call this before reading s->model: after the cache is freed the old pointer is dangling, and
// only the generation shows it. A failed load records the generation too, so it is not tried again
// until the generation changes once more.
ModelNode* menu3d_SceneModel(Menu3DScene* s) {
    if (!s) return nullptr;
    if (s->generation != model_State.generation) {
        s->model = model_Load(s->modelFile, nullptr);
        s->generation = model_State.generation;
        menu3d_State.rendererReady = 0;  // the new model has no buffers or materials yet
        if (!s->model) menu_Trace("menu3d: model %s of %s cannot be loaded", s->modelFile, s->imageName);
    }
    return s->model;
}

void menu3d_Reset() {
    Menu3DState& st = menu3d_State;
    const bool any = st.head != nullptr;
    for (Menu3DScene* s = st.head; s;) {
        // Read before the scene is freed, as the link lies inside it.
        Menu3DScene* next = s->next;
        menu3dFree(s);
        s = next;
    }
    // Must come before the state is cleared, because the slot that identifies the handler is part
    // of it.
    if (st.listenerInstalled) sys_AddMouseHandler(nullptr, &st.listenerSlot);
    if (any && !menu3dMissionHoldsModels()) {
        model_FreeMaterials();
        model_ClearVBFlags();
        model_FreeAll();
    }
    // This also puts back the default clocks and the draw flag, so a test has to set its own after
    // the reset.
    st = Menu3DState{};
}

Menu3DScene* menu3d_FindScene(const char* imageName) {
    for (Menu3DScene* s = menu3d_State.head; s; s = s->next)
        if (menu_SameName(s->imageName, imageName)) return s;
    return nullptr;
}

Menu3DScene* menu3d_LoadModel(MenuImage* image, const char* modelFile) {
    if (!image || !modelFile || !modelFile[0]) return nullptr;
    if (Menu3DScene* s = menu3d_FindScene(image->name)) {
        // The scene keeps the model it was made with; modelFile is not compared. Each use must be
        // matched by one uninit_3di.
        ++s->uses;
        return s;
    }
    // Zeroed memory gives empty light and entry lists, no camera and nothing drawn yet. The scene
    // joins the list only after its model has loaded, so a failure leaves no half-made scene
    // behind.
    auto* s = static_cast<Menu3DScene*>(std::calloc(1, sizeof(Menu3DScene)));
    if (!s) return nullptr;
    str_Copy(s->imageName, sizeof s->imageName, image->name);
    str_Copy(s->modelFile, sizeof s->modelFile, modelFile);
    s->model = model_Load(modelFile, nullptr);
    s->generation = model_State.generation;
    if (!s->model) {
        menu_Trace("menu3d: model %s of %s cannot be loaded", modelFile, image->name);
        std::free(s);
        return nullptr;
    }
    menu3d_State.rendererReady = 0;
    menu3dModelLights(s);
    s->uses = 1;
    s->next = menu3d_State.head;
    menu3d_State.head = s;
    return s;
}

int32_t init_3di(MenuImage* image, const char* file, int32_t count, char** list) {
    Menu3DScene* s = menu3d_LoadModel(image, file);
    // Only the first use reads the script. Parsing it again for a scene already in use would add
    // its lights and entries a second time.
    if (!s || s->uses > 1 || !list) return 0;
    for (int32_t i = 0; i < count; ++i) {
        const char* a = list[i];
        if (!a) continue;
        if (menu3dPrefix(a, "LIGHT=")) menu3dParseLight(s, a + 6);
        else if (menu3dPrefix(a, "CTRLREG=")) menu3dParseEntry(s, MENU3D_ALWAYS, a + 8);
        else if (menu3dPrefix(a, "MOUSE_IN_CTRLREG=")) menu3dParseEntry(s, MENU3D_MOUSE_IN, a + 17);
        else if (menu3dPrefix(a, "LBUTTON_CTRLREG=")) menu3dParseEntry(s, MENU3D_CLICK, a + 16);
        else if (menu3dPrefix(a, "CAMERA=")) menu3dParseCamera(s, a + 7);
    }
    return 0;
}

// Steps a running click animation first and then the one list the mouse selects; where both write
// the same register, the later list wins. Each entry moves at most one step per call, so a long
// pause is not caught up.
void menu3d_AdvanceCtrlRegs(int32_t, int32_t mouseOver, Menu3DScene* s) {
    if (!s) return;
    const uint32_t now = menu3dNow();
    if (s->armed) {
        bool running = false;
        for (int32_t i = 0; i < s->counts[MENU3D_CLICK]; ++i) {
            Menu3DEntry& e = s->entries[MENU3D_CLICK][i];
            if (e.type != 1) continue;
            if (menu3dPastEnd(e)) continue;
            running = true;
            if (menu3dDue(e, now)) menu3dStep(e, now);
        }
        // Disarmed only when every animating click entry was already past its end at the start of
        // this pass, so the last value is written before the animation stops.
        if (!running) s->armed = 0;
    }
    const int32_t list = mouseOver ? MENU3D_MOUSE_IN : MENU3D_ALWAYS;
    for (int32_t i = 0; i < s->counts[list]; ++i) {
        Menu3DEntry& e = s->entries[list][i];
        if (e.type != 1 || !menu3dDue(e, now)) continue;
        if (menu3dPastEnd(e)) {
            // A finished entry without a loop keeps its last value; a looping one starts again.
            if (e.loop == 0) {
                e.last = static_cast<int32_t>(now);
                continue;
            }
            // START=0;END=2;DELTA=1;LOOP=1 writes 0, 1, 2, 0, 1, 2 and so on: the restart and the
            // write of START happen in the same step. The loop number is never counted down, so
            // any value but 0 repeats without end.
            e.current = e.start;
        }
        menu3dStep(e, now);
    }
}

// Rewinds the values but not the time of the last step, so a new click still waits out the rate.
// The pointer's position is not looked at: a press anywhere arms all scenes.
int menu3d_OnMouse(int event, uint32_t) {
    if (event != MOUSE_EV_LDOWN) return 0;
    for (Menu3DScene* s = menu3d_State.head; s; s = s->next) {
        s->armed = 1;
        for (int32_t i = 0; i < s->counts[MENU3D_CLICK]; ++i)
            s->entries[MENU3D_CLICK][i].current = s->entries[MENU3D_CLICK][i].start;
    }
    return 0;
}

void menu3d_AddMouseHandler() {
    Menu3DState& st = menu3d_State;
    // The flag keeps a second call from installing the handler twice; the slot filled here is what
    // the removal needs later.
    if (st.listenerInstalled) return;
    sys_AddMouseHandler(menu3d_OnMouse, &st.listenerSlot);
    st.listenerInstalled = 1;
}

void menu3d_RemoveMouseHandler() {
    Menu3DState& st = menu3d_State;
    if (!st.listenerInstalled) return;
    sys_AddMouseHandler(nullptr, &st.listenerSlot);
    st.listenerInstalled = 0;
}

int32_t render_3di(int32_t mode, int32_t mouseOver, uint32_t, MenuImage* image, const int32_t rect[4], uint32_t) {
    Menu3DState& st = menu3d_State;
    if (mode != 0 || !image || !rect) return 0;
    Menu3DScene* s = menu3d_FindScene(image->name);
    if (!s) return 0;
    // Comes before the rendererReady test because reloading the model clears that flag, and the
    // buffers must then be rebuilt in this same call.
    menu3d_SceneModel(s);
    // Without a renderer the registers still step, and frame -1 records that no texture frame was
    // shown.
    if (!st.draw) {
        menu3d_AdvanceCtrlRegs(0, mouseOver, s);
        s->drawn = 1;
        s->drawnFrame = -1;
        return 0;
    }
    if (!st.rendererReady) {
        model_CreateBuffers();
        model_BuildMaterials();
        // A grey sun and nothing else: the model's materials double the lit texture, so an ambient
        // term on top of the sun and the scene's own lights would wash every face out to one flat
        // colour.
        SceneLightSetup lights{};
        lights.sunOn = 1;
        for (int i = 0; i < 3; ++i) lights.sun[i] = kMenu3DSceneLight;
        lights.hemiStrength = 1.0f;
        r3d_SetSceneLights(lights);
        st.rendererReady = 1;
    }
    Menu3DDrawInfo& info = st.last;
    info.viewport[0] = rect[0];
    info.viewport[1] = rect[1];
    // The rectangle holds edges, not sizes: 100,50,420,290 gives a viewport of 320 by 240 at
    // 100,50. An empty or reversed rectangle still gets one pixel.
    info.viewport[2] = std::max(rect[2] - rect[0], 1);
    info.viewport[3] = std::max(rect[3] - rect[1], 1);
    r3d_SetViewport(info.viewport[0], info.viewport[1], info.viewport[2], info.viewport[3]);
    ghw_SetClearDepth(0.999f);
    ghw_Clear(nullptr, 2);
    const MatrixF world = r3d_IdentityF();
    r3d_SetWorldMatrix(&world);
    info.camera = menu3dCamera(s, &info.fov);
    const MatrixF view = math_InvertF(&info.camera);
    r3d_SetCamera(&view, info.fov);
    light_ApplyAll();
    // Lights of all scenes exist at the same time, so everything is switched off before this
    // scene's own are enabled; the same call after drawing keeps them off the next picture.
    light_DisableAll();
    for (int32_t i = 0; i < s->lightCount; ++i) light_Enable(s->lights[i]);
    info.lightsEnabled = s->lightCount;
    RenderModel* rm = s->model && s->model->renderModelCount > 0 ? s->model->renderModels[0] : nullptr;
    info.animFrame = rm ? objdraw_FrameOf(rm, menu3dRunTime()) : -1;
    if (info.animFrame >= 0) model_SetFrameSelector(1, info.animFrame);
    s->drawn = 1;
    s->drawnFrame = info.animFrame;
    // Stepped before the model is drawn, so this picture already shows the new register values.
    menu3d_AdvanceCtrlRegs(0, mouseOver, s);
    r3d_ResetFogMode();
    menu3dDrawModel(s);
    r3d_FlushTranslucent();
    r3d_ResetFrameStats();
    light_DisableAll();
    const MainDisplay& d = main_Display();
    // The viewport goes back to the whole display, so that later drawing is not confined to this
    // picture's rectangle.
    r3d_SetViewport(0, 0, std::max(d.width, 1), std::max(d.height, 1));
    return 0;
}

// Repeats the tests of menu3d_AdvanceCtrlRegs without stepping anything, so the two must be
// changed together; otherwise a picture could stay undrawn while a register was due to move.
int32_t menu3d_ImageStill(MenuImage* image, int32_t mouseOver) {
    Menu3DScene* s = image ? menu3d_FindScene(image->name) : nullptr;
    if (!s) return 1;  // render_3di draws nothing without a scene
    if (!s->drawn) return 0;
    const uint32_t now = menu3dNow();
    if (s->armed) {
        for (int32_t i = 0; i < s->counts[MENU3D_CLICK]; ++i) {
            const Menu3DEntry& e = s->entries[MENU3D_CLICK][i];
            if (e.type == 1 && !menu3dPastEnd(e) && menu3dDue(e, now)) return 0;
        }
    }
    const int32_t list = mouseOver ? MENU3D_MOUSE_IN : MENU3D_ALWAYS;
    for (int32_t i = 0; i < s->counts[list]; ++i) {
        const Menu3DEntry& e = s->entries[list][i];
        if (e.type != 1 || !menu3dDue(e, now)) continue;
        if (!menu3dPastEnd(e) || e.loop != 0) return 0;  // a finished entry without a loop stays put
    }
    // The texture frame is compared only when the renderer is on, because without it drawnFrame is
    // always -1. The model is refreshed first, so renderModels is not read through a freed
    // pointer.
    if (menu3d_State.draw && menu3d_SceneModel(s) && s->model->renderModelCount > 0) {
        if (objdraw_FrameOf(s->model->renderModels[0], menu3dRunTime()) != s->drawnFrame) return 0;
    }
    return 1;
}

int32_t uninit_3di(MenuImage* image) {
    Menu3DState& st = menu3d_State;
    if (!image) return 0;
    Menu3DScene* s = menu3d_FindScene(image->name);
    // Each caller gives back one use, and the scene lives on until the last.
    if (!s || --s->uses > 0) return 0;
    // link points at the pointer that leads to the scene, so the head and a scene further down are
    // unlinked the same way. This has to happen before the scene is freed.
    for (Menu3DScene** link = &st.head; *link; link = &(*link)->next) {
        if (*link != s) continue;
        *link = s->next;
        break;
    }
    menu3dFree(s);
    // Models are freed only when no scene is left, since other scenes may share them through the
    // cache.
    if (!st.head) {
        st.rendererReady = 0;
        // The models go with the last scene, unless a mission behind the menus still draws them.
        if (!menu3dMissionHoldsModels()) {
            model_FreeMaterials();
            model_ClearVBFlags();
            model_FreeAll();
        }
    }
    return 0;
}
