/*
 * Keeps a pool of point lights named by 16-bit handles and turns them into device lights, terrain
 * light passes and glow squares. The setters write a pool record and mark whatever was derived
 * from it as stale: the sorted boxes are rebuilt at the next selection, the device form at the
 * next light_ApplyAll or when the light is put on the device. A selection gathers the lit lights
 * around an object's box, nearest first, into one shared list from which the device slots are
 * filled, so its result lasts until the next selection. Per frame, light_FrameSwitches,
 * light_FrameModes and light_Tick advance the shimmer, modes and timers. The terrain and glow
 * passes read the pool directly and need the materials built by light_BuildTextures.
 */
#include "gfx/light.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/math.h"
#include "engine/mathf.h"
#include "gfx/ctrlreg.h"
#include "gfx/material.h"
#include "gfx/model.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "gfx/texture.h"

LightState light_State;

// Resets light_State alone; the sorted boxes, device stamps, selection and switches live in this
// file's own variables and keep their values.
void light_Reset() { light_State = LightState{}; }

void light_SetObjectValues(int32_t index) {
    ObjectLighting& l = light_State.objects;
    if (index < 0 || index >= 256) return;
    l.values[0] = l.tables[0][index];
    l.values[1] = l.tables[1][index];
}

void light_SetObjectSlot(int32_t slot, int32_t first, int32_t second) {
    if (slot < 0 || slot >= 2) return;
    light_State.objects.slots[slot][0] = first;
    light_State.objects.slots[slot][1] = second;
}

void light_SetObjectExtra(int32_t first, int32_t second) {
    light_State.objects.extra[0] = first;
    light_State.objects.extra[1] = second;
}

namespace {

constexpr int32_t kSwitchOn = 65536;
constexpr int32_t kTexLight2dSlot = 23;
constexpr int32_t kTexSpotSlot = 22;
constexpr int32_t kNormCubeSlot = 16;
constexpr int32_t kFlickerRegister = 9;  // "FLICKER"

// Each hook is tested before it is called, so the module also runs with none set and skips the
// work that depends on them.
LightObjectHooks g_lightHooks{};
// Borrowed pointer: the caller's structure must stay alive while it is set. It is consulted when a
// light is allocated, while the material setup reads r3d_Caps.
const GhwCaps* g_capsOverride = nullptr;

int32_t g_lightSwitches[4] = {kSwitchOn, kSwitchOn, kSwitchOn, kSwitchOn};
// 0x40 in a channel stands for a factor of 1.0 (64 / 64), which is why this start value agrees
// with g_mult below.
uint32_t g_colorScale = 0x404040;
float g_mult[3] = {1.0f, 1.0f, 1.0f};
float g_terrainScale[3] = {1.0f, 1.0f, 1.0f};
uint32_t g_frame = 0;
// While nonzero, selections come back empty or do nothing and the glow pass draws nothing.
int32_t g_fixedList = 0;

// Handles ordered from near to far. g_selectCount is how many were found, g_selectUsed how many of
// them the last selecting call handed out or put on the device.
uint16_t g_selection[LIGHT_SELECT_MAX];
int32_t g_selectCount = 0;
int32_t g_selectUsed = 0;
uint16_t g_enabled[LIGHT_DEVICE_MAX];
int32_t g_enabledCount = 0;

struct OwnerFilter {
    const void* owner = nullptr;
    int32_t key = 0;
};
// The two owners whose lights may fall on what is being drawn. light_PassesFilter treats their
// keys differently, so they are not interchangeable.
OwnerFilter g_primary, g_secondary;

// The device form of every valid light, computed once a frame by light_ApplyAll. A form is used
// while its stamp equals the current epoch; changing a light clears its stamp, changing the
// colour multipliers starts a new epoch.
GfxLight g_deviceForm[LIGHT_POOL_SIZE];
uint32_t g_deviceStamp[LIGHT_POOL_SIZE];
// Zero means that no computed forms are usable; a light's stamp of 0 therefore can't pass for
// current.
uint32_t g_formEpoch = 0;

GMaterial* g_plain[2] = {};
GMaterial* g_shaderMat[2] = {};
GMaterial* g_glow = nullptr;
uint32_t g_pixelShader = 0;

// The record of a handle in use, or none: bit 0x8000 set and the index inside the pool.
LightRec* recordOf(uint16_t handle) {
    if (!(handle & LIGHT_HANDLE_BIT)) return nullptr;
    const int32_t i = handle & 0x7FFF;
    if (i >= LIGHT_POOL_SIZE || !(light_State.pool[i].flags & LIGHT_IN_USE)) return nullptr;
    return &light_State.pool[i];
}

bool lit(const LightRec& r) { return (r.flags & LIGHT_IN_USE) && !(r.flags & LIGHT_OFF); }

// Must run after a change of position or radius. The sums are made in 64 bits and clamped, so a
// light close to the int32 limits gets a cut-off box instead of one that wraps to the other side.
void setBox(LightRec* r) {
    for (int a = 0; a < 3; ++a) {
        r->boxMin[a] =
            static_cast<int32_t>(std::clamp<int64_t>(int64_t(r->position[a]) - r->radius, INT32_MIN, INT32_MAX));
        r->boxMax[a] =
            static_cast<int32_t>(std::clamp<int64_t>(int64_t(r->position[a]) + r->radius, INT32_MIN, INT32_MAX));
    }
}

// The light's colour scaled, times its channel's colour when it has one; the flicker register
// is set from the light's position first so that neighbouring lights flicker out of step.
void scaledColor(const LightRec& r, float scale, float out[3]) {
    for (int c = 0; c < 3; ++c) out[c] = r.color[c] * r.intensity * g_mult[c] * scale;
    if (!r.colorChannel) return;
    if (g_lightHooks.flicker) {
        // Positions are 16.16, so the index moves on every quarter unit in the first two axes and
        // every half unit in the third. Position {65536, 32768, 65536} gives 2 + 2 + 4 = 8. The
        // write stays in the shared register after the colour is computed.
        const int32_t index = (r.position[1] >> 14) + (r.position[2] >> 15) + (r.position[0] >> 14);
        model_State.ctrlRegs[kFlickerRegister] = g_lightHooks.flicker(index);
    }
    const GfxColorValue k = model_ChannelColor(r.colorChannel, model_AnimClock());
    out[0] *= k.r, out[1] *= k.g, out[2] *= k.b;
}

Vec3F renderPosition(const int32_t p[3]) {
    const FixVec f{p[0], p[1], p[2]};
    Vec3F v;
    math_FixToD3DVector(&v, &f);
    return v;
}

// The range in render units is a quarter longer than the radius: a radius of 65536 (1.0) gives
// 1.25.
float rangeOf(const LightRec& r) { return float(r.radius) * 1.25f / 65536.0f; }

// Which of device lights 6..9 this module switched on: a slot already off is not switched off
// again, so that objects drawn without lights cost no device calls.
bool g_slotOn[LIGHT_DEVICE_MAX] = {};

// A null light switches the slot off. g_slotOn must follow each device call made here, since it
// decides whether a later switch-off is sent at all.
void deviceLight(int32_t slot, const GfxLight* light) {
    GfxDevice* d = ghw_GetDevice();
    if (!d || (!light && !g_slotOn[slot])) return;
    if (light) d->SetLight(uint32_t(LIGHT_DEVICE_FIRST + slot), *light);
    d->LightEnable(uint32_t(LIGHT_DEVICE_FIRST + slot), light != nullptr);
    g_slotOn[slot] = light != nullptr;
}

// Device light 6 + slot shows the light (this frame's computed form when there is one).
bool putOnDevice(int32_t slot, uint16_t handle) {
    const int32_t i = handle & 0x7FFF;
    GfxLight l;
    // A light changed since the last light_ApplyAll has stamp 0 and is computed afresh from its
    // record; that fails for a light that is off or free, and the slot is then left as it was.
    if (g_formEpoch != 0 && g_deviceStamp[i] == g_formEpoch) l = g_deviceForm[i];
    else if (light_GetD3DLight(handle, &l) != 0) return false;
    deviceLight(slot, &l);
    return true;
}

// Also empties the enabled list, so callers can append from slot 0 again.
void switchDeviceLightsOff() {
    for (int32_t k = 0; k < LIGHT_DEVICE_MAX; ++k) deviceLight(k, nullptr);
    g_enabledCount = 0;
}

// The boxes of the lights in use and on, ordered by their low x edge and side by side per axis,
// so that one object's query looks only at the lights whose x range can reach its box. Rebuilt on
// the first selection after any call that changes which lights are lit or where their boxes lie.
struct LiveBoxes {
    // Entry j of index, lo and hi describes the same light, and lo[0] ascends; the binary search
    // in collect depends on both.
    int32_t count = 0;
    bool dirty = true;
    // 64 bits, because a box clamped at both int32 limits is wider than an int32 can hold.
    int64_t widest = 0;  // the widest box's x extent
    uint16_t index[LIGHT_POOL_SIZE];
    int32_t lo[3][LIGHT_POOL_SIZE], hi[3][LIGHT_POOL_SIZE];
};
LiveBoxes g_live;

void touch() { g_live.dirty = true; }
// A light changed: the selection boxes and its device form are out of date.
void changed(const LightRec* r) {
    touch();
    // The index comes from pointer distance, so the record must be an element of the pool, not a
    // copy.
    g_deviceStamp[r - light_State.pool] = 0;
}

void refreshLive() {
    if (!g_live.dirty) return;
    // Static scratch space, as in collect: neither function may run on two threads at once.
    static uint16_t order[LIGHT_POOL_SIZE];
    int32_t n = 0;
    for (int32_t i = 0; i < light_State.poolCount; ++i)
        if (lit(light_State.pool[i])) order[n++] = uint16_t(i);
    std::stable_sort(order, order + n, [](uint16_t a, uint16_t b) {
        return light_State.pool[a].boxMin[0] < light_State.pool[b].boxMin[0];
    });
    g_live.widest = 0;
    for (int32_t j = 0; j < n; ++j) {
        const LightRec& r = light_State.pool[order[j]];
        g_live.index[j] = order[j];
        for (int a = 0; a < 3; ++a) g_live.lo[a][j] = r.boxMin[a], g_live.hi[a][j] = r.boxMax[a];
        g_live.widest = std::max<int64_t>(g_live.widest, int64_t(r.boxMax[0]) - r.boxMin[0]);
    }
    g_live.count = n;
    g_live.dirty = false;
}

// The selection: lights in use and on whose boxes overlap the box, nearest to its centre first
// (squared 16.16 distance; equal distances keep pool order); when more than 64 overlap, the first
// 64 in pool order.
void collect(const int32_t boxMin[3], const int32_t boxMax[3]) {
    refreshLive();
    static uint16_t hits[LIGHT_POOL_SIZE];
    int32_t found = 0;
    // No box is wider than `widest`, so one that starts before this point ends before the query
    // begins. With a query from 100 and a widest box of 30 the scan starts at 70: a box starting
    // at 65 ends at 95 at the latest.
    const int64_t reach = int64_t(boxMin[0]) - g_live.widest;
    const int32_t* loX = g_live.lo[0];
    int32_t j =
        int32_t(std::lower_bound(loX, loX + g_live.count, reach, [](int32_t v, int64_t k) { return v < k; }) - loX);
    // Low x edges ascend, so the first one beyond the query's high edge ends the scan. The
    // comparisons are strict, so boxes that merely touch count as overlapping.
    for (; j < g_live.count && loX[j] <= boxMax[0]; ++j) {
        if (g_live.hi[0][j] < boxMin[0]) continue;
        if (g_live.lo[1][j] > boxMax[1] || g_live.hi[1][j] < boxMin[1]) continue;
        if (g_live.lo[2][j] > boxMax[2] || g_live.hi[2][j] < boxMin[2]) continue;
        hits[found++] = g_live.index[j];
    }
    // Back to pool order before the cut to LIGHT_SELECT_MAX; otherwise the x order would decide
    // which lights survive and how equal distances are ranked.
    std::sort(hits, hits + found);
    if (found > LIGHT_SELECT_MAX) found = LIGHT_SELECT_MAX;

    int64_t dist[LIGHT_SELECT_MAX];
    int64_t centre[3];
    for (int a = 0; a < 3; ++a) centre[a] = (int64_t(boxMin[a]) + boxMax[a]) / 2;
    int32_t n = 0;
    for (int32_t k = 0; k < found; ++k) {
        const int32_t i = hits[k];
        const LightRec& r = light_State.pool[i];
        int64_t d2 = 0;
        for (int a = 0; a < 3; ++a) {
            const int64_t d = r.position[a] - centre[a];
            // Each square is brought back to 16.16: a difference of 131072 (2.0) gives 262144
            // (4.0).
            d2 += (d * d) >> 16;
        }
        // insertion keeps the order of a stable ascending sort
        int32_t at = n;
        // Strictly greater, so a light at the same distance stays behind the one found earlier.
        while (at > 0 && dist[at - 1] > d2) {
            dist[at] = dist[at - 1];
            g_selection[at] = g_selection[at - 1];
            --at;
        }
        dist[at] = d2;
        g_selection[at] = uint16_t(i | LIGHT_HANDLE_BIT);
        ++n;
    }
    g_selectCount = n;
}

// ---- textures

uint32_t grey(int32_t g) {
    // The clamp matters to callers: the corona formula goes negative away from the centre and must
    // end in black. 128 becomes 0xFF808080.
    if (g < 0) g = 0;
    if (g > 255) g = 255;
    return 0xFF000000u | uint32_t(g) * 0x010101u;
}

// A Gaussian spot, the product of one curve in u and one in v. Coordinates are taken at texel
// centres, so x = 31 gives u = -1/64 and a value of 254 in the middle. The zero border makes the
// light end cleanly where the projected coordinates reach the texture's edge.
void buildTexture2d(uint32_t* px) {
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double u = (2.0 * x + 1.0) / 64.0 - 1.0, v = (2.0 * y + 1.0) / 64.0 - 1.0;
            const bool border = x == 0 || y == 0 || x == 63 || y == 63;
            px[y * 64 + x] = border ? 0 : grey(int32_t(255.0 * std::exp(-4.0 * u * u) * std::exp(-4.0 * v * v)));
        }
}

// Eight brightness ramps, one per row, each steeper than the row before: at i = 62 row 0 reaches
// 31 and row 7 reaches 248. Both end columns are white.
void buildSpot(uint32_t* px) {
    for (int a = 0; a < 8; ++a)
        for (int i = 0; i < 64; ++i) px[a * 64 + i] = (i == 0 || i == 63) ? 0xFFFFFFFFu : grey((i * (a + 1)) >> 1);
}

// A round glow falling linearly from about 102 at the centre to 0 at 0.4 / 0.45 = 0.89 of the half
// width, some 57 texels out; beyond that grey clamps to black.
void buildCorona(uint32_t* px) {
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const double fx = std::abs(x - 64) / 64.0, fy = std::abs(y - 64) / 64.0;
            const bool border = x == 0 || y == 0 || x == 127 || y == 127;
            px[y * 128 + x] = border ? 0 : grey(int32_t((0.4 - 0.45 * std::sqrt(fx * fx + fy * fy)) * 255.0));
        }
}

// t0 to t3 follow the order of `slots` in light_BuildTextures, and pc[0] is the light colour
// loaded by light_SetupTerrainPassShader; a change to either side must be matched here. bx2
// unpacks stored 0..1 values to -1..1.
const char kPixelProgram[] =
    "\r\n  // ps.1.1: light direction from the cube against the surface normal, times both falloffs\r\n"
    "vec4 smp(sampler2D s, vec4 t) { return texture(s, t.xy); }\r\n"
    "vec4 smp(samplerCube s, vec4 t) { return texture(s, t.xyz); }\r\n"
    "vec4 bx2(vec4 x) { return 2.0 * x - 1.0; }\r\n"
    "vec4 gfx_ps() {\r\n"
    " vec4 r0 = vec4(clamp(dot(bx2(smp(t0, v_tex[0])).xyz, bx2(smp(t1, v_tex[1])).xyz), 0.0, 1.0));\r\n"
    " vec4 r1 = smp(t2, v_tex[2]) * smp(t3, v_tex[3]);\r\n"
    " return r0 * r1 * pc[0];\r\n"
    "}\r\n";

// The pointers are cleared as well, since the passes take a null material as "not available" and a
// rebuild may fail halfway.
void freeMaterials() {
    for (GMaterial** m : {&g_plain[0], &g_plain[1], &g_shaderMat[0], &g_shaderMat[1], &g_glow}) {
        if (*m) ghw_MaterialFree(*m);
        *m = nullptr;
    }
}

// With the device gone there is nothing to delete from, so the handle is just forgotten.
void releaseShader() {
    if (g_pixelShader && ghw_GetDevice()) ghw_GetDevice()->DeletePixelShader(g_pixelShader);
    g_pixelShader = 0;
}

// The projections of a terrain pass: slot 17 spreads the Gaussian across the ground around the
// light (x and z in render axes), slot 18 along the height; both take camera-space positions.
void setTerrainMatrices(const Vec3F& light, float d) {
    // Camera space goes to world space first, then to 0.5 + d * (point - light). With radius 2, d
    // is 0.25: the light's own position lands at 0.5, the middle of the texture, and a point 2
    // units away at 0 or 1, its dark border.
    const MatrixF& toWorld = r3d_Camera().viewInverse;
    MatrixF across{}, height{};
    across.m[0][0] = d, across.m[2][1] = d;
    across.m[3][0] = 0.5f - d * light.x, across.m[3][1] = 0.5f - d * light.z, across.m[3][3] = 1.0f;
    // The second coordinate is fixed at 0.5, so the height lookup runs along the middle of the
    // Gaussian texture.
    height.m[1][0] = d;
    height.m[3][0] = 0.5f - d * light.y, height.m[3][1] = 0.5f, height.m[3][3] = 1.0f;
    ghw_State.texMatrices[17] = r3d_ToGfx(math_MultiplyF(&toWorld, &across));
    ghw_State.texMatrices[18] = r3d_ToGfx(math_MultiplyF(&toWorld, &height));
}

void packInto(float out[4], const float c[3], float a) { out[0] = c[0], out[1] = c[1], out[2] = c[2], out[3] = a; }

}  // namespace

// ---- hooks and capabilities

void light_SetObjectHooks(const LightObjectHooks* hooks) { g_lightHooks = hooks ? *hooks : LightObjectHooks{}; }
// Null returns to the capabilities reported by ghw_CurrentCaps.
void light_SetCaps(const GhwCaps* caps) { g_capsOverride = caps; }

// ---- the pool

uint16_t light_Alloc(const int32_t position[3], int32_t radius, uint32_t colour, int32_t mode, int32_t timer) {
    const GhwCaps& caps = g_capsOverride ? *g_capsOverride : ghw_CurrentCaps();
    // Returns 0 for failure, which can't be mistaken for a light because real handles carry
    // LIGHT_HANDLE_BIT.
    if (!position || !caps.drawPrimTL || !caps.drawPrim2 || !caps.drawPrim2Ex || caps.multilight) return 0;
    int32_t index = -1;
    // No early exit: the highest free record below poolCount wins. The pool grows only when none
    // is free, which keeps the loops over poolCount short.
    for (int32_t i = 0; i < light_State.poolCount; ++i)
        if (light_State.pool[i].flags == 0) index = i;
    if (index < 0) {
        if (light_State.poolCount >= LIGHT_POOL_SIZE) return 0;
        index = light_State.poolCount++;
    }
    LightRec& r = light_State.pool[index];
    r = LightRec{};
    r.flags = LIGHT_IN_USE;
    std::memcpy(r.position, position, sizeof r.position);
    r.radius = radius;
    setBox(&r);
    // Dividing by 256 keeps channels just below 1: 0xFFE0A0 becomes 0.996, 0.875 and 0.625.
    for (int c = 0; c < 3; ++c) r.color[c] = float((colour >> (16 - 8 * c)) & 255) / 256.0f;
    r.intensity = 1.0f;
    r.mode = mode;
    // A timer of zero or less is skipped by light_Tick, so such a light does not expire; callers
    // here pass -1.
    r.timer = r.timerTotal = timer;
    changed(&r);
    return uint16_t(index | LIGHT_HANDLE_BIT);
}

// Zeroed flags mark the record as free for light_Alloc; poolCount stays as it is. A device slot
// already showing the light keeps it until a later selection or disable call.
void light_Free(uint16_t handle) {
    if (LightRec* r = recordOf(handle)) {
        *r = LightRec{};
        changed(r);
    }
}

// The off flag follows the value both ways: below 0.001 the light goes dark, anything brighter
// revives one that a mode or timer had switched off.
void light_SetIntensity(uint16_t handle, float value) {
    LightRec* r = recordOf(handle);
    if (!r) return;
    r->intensity = value;
    if (value < 0.001f) r->flags |= LIGHT_OFF;
    else r->flags &= ~int32_t(LIGHT_OFF);
    changed(r);
}

// Bits are cleared before others are set, so a bit named in both arguments ends up set: flags 6
// with clear 2 and set 1 become 5.
void light_SetFlags(uint16_t handle, uint32_t set, uint32_t clear) {
    if (LightRec* r = recordOf(handle)) {
        r->flags = int32_t(set | (uint32_t(r->flags) & ~clear));
        changed(r);
    }
}

void light_SetPosition(uint16_t handle, const int32_t position[3]) {
    LightRec* r = recordOf(handle);
    if (!r || !position) return;
    std::memcpy(r->position, position, sizeof r->position);
    setBox(r);
    changed(r);
}

// Neither the boxes nor the device form depend on mode or timer, so nothing is marked stale;
// light_FrameModes and light_Tick act on the new values.
void light_SetMode(uint16_t handle, int32_t mode, int32_t ticks) {
    if (LightRec* r = recordOf(handle)) {
        r->mode = mode;
        r->timer = r->timerTotal = ticks;
    }
}

// Keeps the pointer, not the bytes, so the channel data must outlive the light or be replaced
// first. Null removes the channel.
void light_SetColorChannel(uint16_t handle, const uint8_t* channel) {
    if (LightRec* r = recordOf(handle)) {
        r->colorChannel = channel;
        changed(r);
    }
}

void light_SetOwner(uint16_t handle, const void* owner, int32_t key) {
    if (LightRec* r = recordOf(handle)) {
        r->owner = owner;
        r->key = key;
    }
}

const LightRec* light_Get(uint16_t handle) { return recordOf(handle); }

// ---- switches and scales

int32_t light_SetSwitch(int32_t index, int32_t on) {
    // An index outside 0..3 changes nothing but is still returned.
    if (index >= 0 && index < 4) g_lightSwitches[index] = on ? kSwitchOn : 0;
    return index;
}

int32_t light_Switch(int32_t index) { return index >= 0 && index < 4 ? g_lightSwitches[index] : 0; }

// The destination must have room for four values; light_LoadSwitches takes back the same layout
// unchecked.
void light_SaveSwitches(int32_t* destination) {
    if (destination) std::memcpy(destination, g_lightSwitches, sizeof g_lightSwitches);
}

void light_LoadSwitches(const int32_t* source) {
    if (source) std::memcpy(g_lightSwitches, source, sizeof g_lightSwitches);
}

void light_SetColorScale(uint32_t colour) {
    g_colorScale = colour;
    // Computed forms contain the old multipliers. Until the next light_ApplyAll, putOnDevice
    // builds forms from the records.
    g_formEpoch = 0;
    for (int c = 0; c < 3; ++c) g_mult[c] = float((colour >> (16 - 8 * c)) & 255) / 64.0f;
}

uint32_t light_ColorScale() { return g_colorScale; }
const float* light_ColorMultipliers() { return g_mult; }
const float* light_TerrainScale() { return g_terrainScale; }

// ---- objects

void light_AttachModelLights(void* object) {
    const ModelNode* model = nullptr;
    MatrixF placement{};
    if (!object || !g_lightHooks.modelOf || !g_lightHooks.modelOf(object, &model, &placement) || !model ||
        !model->lightPoints)
        return;
    const bool building = g_lightHooks.isBuilding && g_lightHooks.isBuilding(object);
    uint16_t* field = g_lightHooks.handleField ? g_lightHooks.handleField(object) : nullptr;
    for (int32_t i = 0; i < model->lightPointCount; ++i) {
        // Fields are copied out with memcpy because a record in the byte block need not be aligned
        // for floats.
        const uint8_t* p = model->lightPoints + MODEL_LIGHTPOINT_FIRST + int64_t(i) * MODEL_LIGHTPOINT_SIZE;
        float f[3], radius;
        std::memcpy(f, p + 12, sizeof f);
        std::memcpy(&radius, p + 28, sizeof radius);
        // The radius becomes 16.16 below, and 32767 * 65536 is within int32; larger values would
        // overflow and NaN or infinity has no conversion.
        if (!std::isfinite(radius) || std::fabs(radius) > 32767.0f) continue;
        const Vec3F local{f[0], f[1], f[2]};
        float w[4];
        math_TransformVec4F(&placement, &local, w);
        const Vec3F world{w[0], w[1], w[2]};
        FixVec fix;
        math_D3DToFixVector(&fix, &world);
        const int32_t at[3] = {fix.x, fix.y, fix.z};
        const uint16_t h = light_Alloc(at, int32_t(radius * 65536.0f), 0xFFFFFF, LIGHT_PERMANENT, -1);
        if (!h) continue;
        // The light's colour channel then points into the model's own data, so the model must stay
        // loaded as long as the light uses it.
        if (p[0] != 0) light_SetColorChannel(h, p);
        const void* owner = nullptr;
        int32_t key = 0;
        // A nonzero byte ties the light to that segment of the object. Otherwise a light of
        // something other than a building takes the owner found at its position, and with none
        // found it stays ownerless and passes the filter for everything.
        if (p[32] != 0) owner = object, key = p[32];
        else if (!building && g_lightHooks.buildingAt && !g_lightHooks.buildingAt(at, &owner, &key))
            owner = nullptr, key = 0;
        light_SetOwner(h, owner, key);
        // With several light points the field ends up holding the last light created.
        if (field) *field = h;
    }
}

void light_FlashAtObject(void* object, const int32_t position[3]) {
    uint16_t* field = object && g_lightHooks.handleField ? g_lightHooks.handleField(object) : nullptr;
    if (!field || !position) return;
    // A handle whose record was freed meanwhile (pool cleared) counts as none.
    if (*field == 0 || !recordOf(*field)) *field = light_Alloc(position, 0x18000, 0xFFE0A0, LIGHT_ONE_FRAME, -1);
    const uint16_t h = *field;
    // Shows full brightness, then fades. If light_FrameModes runs first, five ticks give 0.8, 0.6,
    // 0.4, 0.2 and 0. The record is then switched off rather than freed, so the next flash reuses
    // the handle and light_SetIntensity turns it on again.
    light_SetMode(h, LIGHT_FADE_START, 5);
    light_SetOwner(h, object, 0);
    light_SetPosition(h, position);
    light_SetIntensity(h, 1.0f);
}

// ---- life cycle

void light_ResetPool() {
    // Marks the boxes stale first, as the records they were built from are about to be zeroed.
    // Handles given out earlier no longer resolve after this.
    touch();
    switchDeviceLightsOff();
    std::memset(light_State.pool, 0, sizeof light_State.pool);
    light_State.poolCount = 0;
    g_selectCount = g_selectUsed = 0;
    for (int32_t& s : g_lightSwitches) s = kSwitchOn;
}

// The textures and materials need a device; without one light_BuildTextures returns at once and
// must be called again later.
void light_Init() {
    light_ResetPool();
    g_fixedList = 0;
    g_frame = 0;
    g_formEpoch = 0;
    std::memset(g_deviceStamp, 0, sizeof g_deviceStamp);
    light_BuildTextures();
}

void light_Release() {
    touch();
    switchDeviceLightsOff();
    releaseShader();
    g_selectCount = g_selectUsed = 0;
    std::memset(light_State.pool, 0, sizeof light_State.pool);
    light_State.poolCount = 0;
}

// The shader handle belongs to the device, so it is deleted here and created again by
// light_RestoreDevice.
void light_ReleaseDevice() { releaseShader(); }
void light_RestoreDevice() { light_BuildTextures(); }

// Meant to run once a frame: g_frame picks the glow's shimmer offset, and the registers receive
// the switches as they stand now.
void light_FrameSwitches() {
    ++g_frame;
    for (int k = 0; k < 4; ++k) model_State.ctrlRegs[LIGHT_SWITCH_REGISTER + k] = g_lightSwitches[k];
}

void light_FrameModes() {
    for (int32_t i = 0; i < light_State.poolCount; ++i) {
        LightRec& r = light_State.pool[i];
        if (!(r.flags & LIGHT_IN_USE)) continue;
        // A one-frame light goes dark at each call, so whoever uses it has to set its intensity
        // again every frame.
        if (r.mode == LIGHT_ONE_FRAME) {
            r.intensity = 0.0f;
            r.flags |= LIGHT_OFF;
            changed(&r);
        } else if (r.mode == LIGHT_FADE_START) {
            r.mode = LIGHT_FADE_OFF;
            // The fade is measured from what is left of the timer, so it starts from full
            // brightness: with 4 ticks left the next values are 3/4, 2/4 and so on.
            r.timerTotal = r.timer;
        }
    }
}

void light_Tick() {
    for (int32_t i = 0; i < light_State.poolCount; ++i) {
        LightRec& r = light_State.pool[i];
        if (!(r.flags & LIGHT_IN_USE) || r.timer <= 0) continue;
        // Marked before the record may be cleared below, so a light that expires also leaves the
        // selection.
        changed(&r);
        if (--r.timer == 0) {
            // Modes other than LIGHT_FADE_OFF give their record back when the timer runs out; a
            // fade-off light keeps it, dark, for its holder to light again.
            if (r.mode != LIGHT_FADE_OFF) {
                r = LightRec{};
                continue;
            }
            r.flags |= LIGHT_OFF;
        }
        if ((r.mode == LIGHT_FADE_FREE || r.mode == LIGHT_FADE_OFF) && r.timerTotal > 0)
            r.intensity = float(r.timer) / float(r.timerTotal);
    }
    const uint32_t c = g_lightHooks.terrainLightColor ? g_lightHooks.terrainLightColor() : 0x808080;
    // 0x80 is neutral (1.0), and 0xFF nearly doubles the terrain light (1.99).
    for (int k = 0; k < 3; ++k) g_terrainScale[k] = float((c >> (16 - 8 * k)) & 255) / 128.0f;
}

// ---- selection and device lights

const uint16_t* light_SelectForObject(const int32_t boxMin[3], const int32_t boxMax[3], int32_t* outCount,
                                      int32_t maximum) {
    // The returned array is the shared list and is overwritten by the next selection; with a zero
    // count its contents are left over from an earlier one.
    if (g_fixedList || !boxMin || !boxMax) {
        if (outCount) *outCount = 0;
        return g_selection;
    }
    collect(boxMin, boxMax);
    // g_selectCount keeps the full number found, so light_EnableFiltered can still reach lights
    // beyond this maximum. A negative maximum counts as 0.
    g_selectUsed = g_selectCount < maximum ? g_selectCount : (maximum > 0 ? maximum : 0);
    if (outCount) *outCount = g_selectUsed;
    return g_selection;
}

void light_SelectNearest(const int32_t boxMin[3], const int32_t boxMax[3]) {
    if (g_fixedList || !boxMin || !boxMax) return;
    // Must come before the loop below, which appends to g_enabled and relies on the count being
    // back at zero.
    switchDeviceLightsOff();
    collect(boxMin, boxMax);
    g_selectUsed = g_selectCount < LIGHT_DEVICE_MAX ? g_selectCount : LIGHT_DEVICE_MAX;
    for (int32_t k = 0; k < g_selectUsed; ++k)
        if (putOnDevice(k, g_selection[k])) g_enabled[g_enabledCount++] = g_selection[k];
}

const uint16_t* light_Selection(int32_t* count, int32_t* used) {
    if (count) *count = g_selectCount;
    if (used) *used = g_selectUsed;
    return g_selection;
}

// Works on the list left by the latest selection. Rejected lights take up no slot: lights that
// pass fill the slots from 0 in order of distance, and the slots left over are switched off.
void light_EnableFiltered() {
    int32_t on = 0;
    for (int32_t k = 0; k < g_selectCount && on < LIGHT_DEVICE_MAX; ++k)
        if (light_PassesFilter(g_selection[k]) && putOnDevice(on, g_selection[k])) g_enabled[on++] = g_selection[k];
    for (int32_t k = on; k < LIGHT_DEVICE_MAX; ++k) deviceLight(k, nullptr);
    g_enabledCount = on;
}

int32_t light_EnabledCount() { return g_enabledCount; }
uint16_t light_EnabledHandle(int32_t k) { return k >= 0 && k < g_enabledCount ? g_enabled[k] : 0; }

void light_SetOwnerFilter(const void* owner, int32_t key) { g_primary = {owner, key}; }
void light_SetOwnerFilter2(const void* owner, int32_t key) { g_secondary = {owner, key}; }
// Changes the key alone, so one object's segments can be drawn in turn without naming the owner
// again.
void light_SetFilterSegment(int32_t segment) { g_secondary.key = segment; }

// Ownerless lights pass everywhere. For the primary owner the keys must match exactly, with the
// secondary key standing in when the primary one is 0: primary key 0 and secondary key 3 let
// through its lights with key 3.
bool light_PassesFilter(uint16_t handle) {
    const LightRec* r = recordOf(handle);
    if (!r) return false;
    if (!r->owner) return true;
    if (r->owner == g_primary.owner) return r->key == (g_primary.key != 0 ? g_primary.key : g_secondary.key);
    // A light of the drawn object with a key lights only that segment; key 0 lights all of it.
    return r->owner == g_secondary.owner && (r->key == 0 || r->key == g_secondary.key);
}

// On -1 `out` is untouched.
int32_t light_GetD3DLight(uint16_t handle, GfxLight* out) {
    const LightRec* r = recordOf(handle);
    if (!r || !lit(*r) || !out) return -1;
    float c[3];
    scaledColor(*r, 1.5f, c);
    *out = GfxLight{};
    out->type = GFXLIGHT_POINT;
    out->diffuse = {c[0], c[1], c[2], 1.0f};
    const Vec3F p = renderPosition(r->position);
    out->position = {p.x, p.y, p.z};
    out->range = rangeOf(*r);
    out->attenuation0 = 1.0f;
    // Brightness falls as 1 / (1 + a * d * d), which is 1/16 at the range. For radius 1.0 the
    // range is 1.25 and the factor 9.6, leaving about 0.094 of the light at the radius itself.
    out->attenuation2 = out->range > 0.0f ? 15.0f / (out->range * out->range) : 0.0f;
    return 0;
}

// Starting a new epoch outdates all earlier forms at once, so animated channel colours are
// evaluated anew. Lights changed after this call are computed when they are put on the device.
void light_ApplyAll() {
    if (++g_formEpoch == 0) {  // wrapped: no old stamp may match the new epoch
        std::memset(g_deviceStamp, 0, sizeof g_deviceStamp);
        g_formEpoch = 1;
    }
    for (int32_t i = 0; i < light_State.poolCount; ++i)
        if (lit(light_State.pool[i]) && light_GetD3DLight(uint16_t(i | LIGHT_HANDLE_BIT), &g_deviceForm[i]) == 0)
            g_deviceStamp[i] = g_formEpoch;
}

// Adds to the lights already on; a light that is on already, or one more when the slots are full,
// is ignored.
void light_Enable(uint16_t handle) {
    if (!recordOf(handle)) return;
    for (int32_t k = 0; k < g_enabledCount; ++k)
        if (g_enabled[k] == handle) return;
    if (g_enabledCount < LIGHT_DEVICE_MAX && putOnDevice(g_enabledCount, handle)) g_enabled[g_enabledCount++] = handle;
}

void light_DisableAll() { switchDeviceLightsOff(); }

void light_DisableSelected() {
    switchDeviceLightsOff();
    g_selectCount = g_selectUsed = 0;
}

int32_t light_GetParams(uint16_t handle, float position[4], float colour[4], float attenuation[4]) {
    const LightRec* r = recordOf(handle);
    // A zero radius is refused because both the inverse radius and the attenuation divide by it.
    if (!r || !lit(*r) || !position || !colour || !attenuation || r->radius == 0) return -1;
    const Vec3F p = renderPosition(r->position);
    position[0] = p.x, position[1] = p.y, position[2] = p.z;
    // Inverse radius in render units: 0x20000 (2.0) gives 0.5.
    position[3] = 65536.0f / float(r->radius);
    float c[3];
    scaledColor(*r, 1.0f, c);
    packInto(colour, c, 1.0f);
    const float range = rangeOf(*r);
    attenuation[0] = 1.0f, attenuation[1] = 0.0f, attenuation[2] = 15.0f / (range * range), attenuation[3] = 1.0f;
    return 0;
}

void light_SetFixedList(int32_t on) { g_fixedList = on; }
int32_t light_FixedList() { return g_fixedList; }

// ---- terrain passes

void light_SetupTerrainPass(uint16_t handle, int32_t flag) {
    const LightRec* r = recordOf(handle);
    if (!r || r->radius <= 0 || !ghw_GetDevice()) return;
    const float d = 0.5f / (float(r->radius) / 65536.0f);
    setTerrainMatrices(renderPosition(r->position), d);
    float c[3];
    scaledColor(*r, 0.66f * 0.5f, c);
    GfxMaterial m{};
    // The whole light colour goes into ambient and diffuse stays black, so device lights add
    // nothing and the falloff comes from the two projected textures.
    m.ambient = {c[0] * g_terrainScale[0], c[1] * g_terrainScale[1], c[2] * g_terrainScale[2], 1.0f};
    m.diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
    ghw_GetDevice()->SetMaterial(m);
    if (GMaterial* mat = g_plain[flag ? 0 : 1]) ghw_MaterialSelect(mat, 0);
}

void light_SetupTerrainPassShader(uint16_t handle, int32_t flag) {
    const LightRec* r = recordOf(handle);
    if (!r || r->radius <= 0 || !ghw_GetDevice()) return;
    const float d = 0.5f / (float(r->radius) / 65536.0f);
    const Vec3F light = renderPosition(r->position);
    const MatrixF& toWorld = r3d_Camera().viewInverse;
    MatrixF toLight{};
    // Builds -d * (point - light), a vector from the surface towards the light, from camera-space
    // input. Its length is of no matter, as it looks up a cube map by direction.
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c) toLight.m[row][c] = -d * toWorld.m[row][c];
    toLight.m[3][0] = -d * (toWorld.m[3][0] - light.x);
    toLight.m[3][1] = -d * (toWorld.m[3][1] - light.y);
    toLight.m[3][2] = -d * (toWorld.m[3][2] - light.z);
    toLight.m[3][3] = 1.0f;
    ghw_State.texMatrices[16] = r3d_ToGfx(toLight);
    setTerrainMatrices(light, d);
    float c[3], k[4];
    scaledColor(*r, 1.0f, c);
    for (int i = 0; i < 3; ++i) c[i] *= g_terrainScale[i];
    packInto(k, c, 1.0f);
    // Constant 0 is pc[0] in the pixel program; here the colour travels this way and no device
    // material is set.
    ghw_GetDevice()->SetPixelShaderConstant(0, k, 1);
    if (GMaterial* mat = g_shaderMat[flag ? 0 : 1]) ghw_MaterialSelect(mat, 0);
}

// Stays false when the device lacks pixel shaders or four texture stages, or when either material
// could not be made.
bool light_HasShaderPasses() { return g_shaderMat[0] && g_shaderMat[1]; }

// ---- glows

void light_DrawPass(int32_t ownerCheck) {
    if (g_fixedList || !g_glow || !g_lightHooks.drawImmediate || !ghw_GetDevice()) return;
    const R3dCamera& cam = r3d_Camera();
    const MatrixF& toWorld = cam.viewInverse;
    // The rows of the inverse view matrix are the camera's right and up vectors and, in row 3, its
    // position; squares built from them face the viewer.
    const Vec3F eye{toWorld.m[3][0], toWorld.m[3][1], toWorld.m[3][2]};
    const Vec3F right{toWorld.m[0][0], toWorld.m[0][1], toWorld.m[0][2]};
    const Vec3F up{toWorld.m[1][0], toWorld.m[1][1], toWorld.m[1][2]};
    FixVec eyeFix;
    math_D3DToFixVector(&eyeFix, &eye);
    const int64_t camera[3] = {eyeFix.x, eyeFix.y, eyeFix.z};
    const MatrixF world = r3d_IdentityF();
    ghw_GetDevice()->SetTransform(GFXTS_WORLD, r3d_ToGfx(world));
    ghw_SetFogMode(2);
    ghw_MaterialSelect(g_glow, 0x500000);

    ImmediateVertex batch[LIGHT_GLOW_BATCH];
    int32_t n = 0;
    const int32_t shimmer[4][2] = {{512, 0}, {-512, 0}, {0, 512}, {0, -512}};
    for (int32_t i = 0; i < light_State.poolCount; ++i) {
        const LightRec& r = light_State.pool[i];
        if (!lit(r)) continue;
        // With the check on, an owned light needs a positive answer from cellVisible; without that
        // hook owned lights are skipped.
        if (ownerCheck && r.owner && !(g_lightHooks.cellVisible && g_lightHooks.cellVisible(r.owner, r.key))) continue;
        int64_t p[3] = {r.position[0], r.position[1], r.position[2]};
        if (r.flags & LIGHT_GLOW_LOW) p[2] -= r.radius / 2;
        // Moves the glow by 512 / 65536 = 1/128 unit in a different direction on each of four
        // successive frames.
        p[0] += shimmer[g_frame & 3][0];
        p[1] += shimmer[g_frame & 3][1];
        int64_t q = 0;
        for (int a = 0; a < 3; ++a) q += (p[a] - camera[a]) * (p[a] - camera[a]);
        q >>= 16;
        // Both forms turn the 16.16 square into a 16.16 distance; the second scales before the
        // root to keep more bits at short range. For 2 units q is 262144, and sqrt(262144 * 256) *
        // 16 = 131072.
        const int64_t dist =
            q > 0x800000 ? int64_t(std::sqrt(double(q))) * 256 : int64_t(std::sqrt(double(q) * 256.0)) * 16;
        // Glows stop at 100 units (0x640000). A distance of 0 leaves no direction towards the eye.
        if (dist == 0 || dist > 0x640000) continue;
        const int32_t pi[3] = {int32_t(p[0]), int32_t(p[1]), int32_t(p[2])};
        const Vec3F at = renderPosition(pi);
        const MatrixF& v = cam.view;
        const float depth = at.x * v.m[0][2] + at.y * v.m[1][2] + at.z * v.m[2][2] + v.m[3][2];
        // Skips lights behind the camera or within 1/32 unit of its plane.
        if (depth <= 1.0f / 32.0f) continue;
        float c[3];
        scaledColor(r, 0.0625f, c);
        const float radius = float(r.radius) / 65536.0f;
        float s = radius / 2.0f;
        Vec3F toEye{eye.x - at.x, eye.y - at.y, eye.z - at.z};
        const float len = std::sqrt(toEye.x * toEye.x + toEye.y * toEye.y + toEye.z * toEye.z);
        if (len > 0.0f) toEye = {toEye.x / len, toEye.y / len, toEye.z / len};
        float step = 0.1f * radius;
        Vec3F centre = at;
        // Three shrinking squares step towards the eye: their centres lie 0.1, 0.3 and 0.5 of the
        // radius in front of the light, and s, half a side, is 0.5, 0.33 and about 0.22 of it.
        for (int square = 0; square < 3; ++square) {
            centre = {centre.x + toEye.x * step, centre.y + toEye.y * step, centre.z + toEye.z * step};
            step = 0.2f * radius;
            const float z = centre.x * v.m[0][2] + centre.y * v.m[1][2] + centre.z * v.m[2][2] + v.m[3][2];
            // Dims a square once it is nearer than its own half side, down to black at the camera
            // plane, so walking into a glow does not flash the screen: z 0.25 with s 0.5 gives
            // half brightness.
            float m = s > 0.0f ? z / s : 0.0f;
            m = m < 0.0f ? 0.0f : (m > 1.0f ? 1.0f : m);
            uint32_t packed = 0xFF000000u;
            for (int k = 0; k < 3; ++k) {
                float ch = c[k] * m;
                ch = ch < 0.0f ? 0.0f : (ch > 1.0f ? 1.0f : ch);
                packed |= uint32_t(ch * 255.0f + 0.5f) << (16 - 8 * k);
            }
            // Per corner: the factor along right, the factor along up, then u and v.
            const float corner[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
            const int order[6] = {0, 1, 2, 0, 2, 3};
            // Flushes before a square that would not fit whole, so the two triangles of a square
            // stay in one draw call.
            if (n + 6 > LIGHT_GLOW_BATCH) {
                g_lightHooks.drawImmediate(GFXPT_TRIANGLELIST, batch, n);
                n = 0;
            }
            for (int o : order) {
                const float* k = corner[o];
                ImmediateVertex& out = batch[n++];
                out.x = centre.x + (right.x * k[0] + up.x * k[1]) * s;
                out.y = centre.y + (right.y * k[0] + up.y * k[1]) * s;
                out.z = centre.z + (right.z * k[0] + up.z * k[1]) * s;
                out.diffuse = packed;
                out.specular = 0;
                out.u0 = k[2], out.v0 = k[3];
                out.u1 = out.v1 = 0.5f;
            }
            s *= 0.66f;
        }
    }
    if (n > 0) g_lightHooks.drawImmediate(GFXPT_TRIANGLELIST, batch, n);
}

// ---- textures, materials and the pixel program

const char* light_PixelProgramText() { return kPixelProgram; }

void light_BuildTextures() {
    if (!ghw_GetDevice()) return;
    // One buffer serves all three pictures; it is static because 128 * 128 pixels are 64 KB, a lot
    // for the stack.
    static uint32_t px[128 * 128];
    buildTexture2d(px);
    GTexture* t2d = ghw_TextureCreateFromPixels("texlight2d", px, 64, 64, 0, 0x40001);
    buildSpot(px);
    GTexture* spot = ghw_TextureCreateFromPixels("texlightspot1d", px, 64, 8, 0, 0x40001);
    buildCorona(px);
    GTexture* crn = ghw_TextureCreateFromPixels("texlightcrn", px, 128, 128, 0, 1);
    ghw_State.sysTextures[kTexLight2dSlot] = t2d;
    ghw_State.sysTextures[kTexSpotSlot] = spot;

    // This function also runs when the device is restored, so the earlier materials and shader go
    // before new ones are made.
    freeMaterials();
    releaseShader();
    const uint32_t blends[2] = {0x600, 0x602};
    for (int k = 0; k < 2; ++k) {
        g_plain[k] = ghw_MaterialCreateSys2Plain(kTexLight2dSlot, kTexLight2dSlot, blends[k], 0);
        if (!g_plain[k]) continue;
        g_plain[k]->SetLighting(1, 0, 0, 0);
        // Both stages show the Gaussian, projected through matrices 17 and 18 of
        // setTerrainMatrices: one across the ground, one along the height.
        g_plain[k]->SetTexGen(0, 12, 17);
        g_plain[k]->SetTexGen(1, 12, 18);
    }
    g_glow = ghw_MaterialCreatePlain(crn, 0x20602);
    if (g_glow) g_glow->CopyLighting(nullptr);

    const GhwCaps& caps = r3d_Caps();
    // Returning here leaves both shader materials null, which light_HasShaderPasses reports as
    // false.
    if (!caps.hwPixelShaders || caps.maxTextures < 4) return;
    const GfxShaderProgram program{kPixelProgram};
    if (ghw_GetDevice()->CreatePixelShader(&program, &g_pixelShader) != GFX_OK) {
        g_pixelShader = 0;
        return;
    }
    // Both materials draw the four stages through the program: the first replaces, the second adds.
    const int32_t blend[2][3] = {{2, 1, 0}, {2, 2, 1}};
    // Texture slots for t0 to t3 of the pixel program; the Gaussian appears twice, for the ground
    // and the height falloff.
    const int32_t slots[4] = {kNormCubeSlot, 3, kTexLight2dSlot, kTexLight2dSlot};
    for (int k = 0; k < 2; ++k) {
        GPermRecord rec{};
        rec.w[0] = 4;
        rec.w[1] = blend[k][0], rec.w[2] = blend[k][1], rec.w[3] = blend[k][2];
        rec.w[GHW_PERM_PIXEL_SHADER] = int32_t(g_pixelShader);
        g_shaderMat[k] = ghw_MaterialCreateSysCustom(slots, &rec, 0);
        if (!g_shaderMat[k]) continue;
        g_shaderMat[k]->CopyLighting(nullptr);
        // kNormCubeSlot is also the index of the matrix that light_SetupTerrainPassShader fills
        // with the direction to the light, so the two have to change together.
        g_shaderMat[k]->SetTexGen(0, 13, kNormCubeSlot);
        g_shaderMat[k]->SetTexGen(2, 12, 17);
        g_shaderMat[k]->SetTexGen(3, 12, 18);
    }
}
