// Object shadows: the caster pool, the per-frame choice of ground grids and silhouette textures,
// the grids themselves and their drawing on the terrain.
#include "render/shadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/math.h"
#include "gfx/ghw.h"
#include "gfx/light.h"
#include "gfx/r3d.h"
#include "platform/gfxdev.h"
#include "render/device_steps.h"
#include "render/objshadow.h"
#include "render/shadow_local.h"
#include "terrain/trn.h"
#include "terrain/view.h"
#include "world/dcb.h"
#include "world/itemdef.h"

ShadowState shadow_State;

void shadow_Reset() {
    // Rebuilt in place: the record is too large for a temporary on the stack.
    std::destroy_at(&shadow_State);
    // Only the record returns to its defaults; the slot flags and ranking kept in this file's own
    // variables are cleared by shadow_MissionInit.
    std::construct_at(&shadow_State);
}

namespace {

// A silhouette's march from the caster to the ground stops after this many one-unit steps.
constexpr int32_t kMarchSteps = 256;

// A flag is set while a caster holds that vertex slot: shadow_SelectCasters sets it and freeSlot
// clears it, so flags and hasMesh must change together.
bool g_slotUsed[SHADOW_MESH_SLOTS];
ShadowRank g_rank[SHADOW_POOL];
int32_t g_rankCount = 0;
int32_t g_lastTotal = 0, g_lastPasses = 0;
int32_t g_camera[3] = {0, 0, 0};
float g_forward[2] = {1.0f, 0.0f};
// True after an explicit shadow_SetCamera, which makes shadow_FollowView leave that camera alone.
bool g_cameraSet = false;
int32_t (*g_height)(int32_t, int32_t) = trn_GetHeight;

// Shared grid indices for n = 1..20 cells: 6 n^2 each.
uint16_t g_indices[6 * 2870];
// Start of each grid size's run in g_indices. The squares of 1 to 20 add up to 2870, which sizes
// that table; n = 1 starts at 0, n = 2 at 6 and n = 3 at 30.
int32_t g_firstIndex[SHADOW_MAX_CELLS + 1];
// Zero also means the table has not been built yet; the accessors test this and build it on first
// use.
int32_t g_indexTotal = 0;

int32_t heightAt(int32_t x, int32_t y) { return g_height ? g_height(x, y) : 0; }

// Leaves the old meshSlot number behind, so hasMesh must be tested before that number is used. An
// origin of -1 forces a rebuild, because a snapped origin has its low bits clear and can never
// equal -1.
void freeSlot(ShadowCaster& c) {
    if (c.hasMesh && c.meshSlot >= 0 && c.meshSlot < SHADOW_MESH_SLOTS) g_slotUsed[c.meshSlot] = false;
    c.hasMesh = 0;
    c.gridOrigin[0] = c.gridOrigin[1] = -1;
}

void buildIndexTable() {
    int32_t at = 0;
    for (int32_t n = 1; n <= SHADOW_MAX_CELLS; ++n) {
        g_firstIndex[n] = at;
        const int32_t w = n + 1;
        for (int32_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < n; ++c) {
                // Corners of one cell: a and b are neighbours in a row, d and e lie in the next
                // row. For n = 1 the triangles are 0,2,1 and 1,2,3. Indices count from the slot's
                // first vertex and reach at most 440, so 16 bits are enough.
                const uint16_t a = uint16_t(r * w + c), b = uint16_t(a + 1), d = uint16_t(a + w), e = uint16_t(d + 1);
                const uint16_t tri[6] = {a, d, b, b, d, e};
                std::memcpy(&g_indices[at], tri, sizeof tri);
                at += 6;
            }
    }
    g_indexTotal = at;
}

}  // namespace

ShadowCaster* shadow_Get(int16_t handle) {
    // A valid handle is negative as int16_t, so it is masked as unsigned: index 5 travels as
    // 0x8005.
    const uint16_t h = uint16_t(handle);
    if (!(h & 0x8000)) return nullptr;
    const int32_t i = h & 0x7FFF;
    return i < shadow_State.casterCount ? &shadow_State.casters[i] : nullptr;
}

int32_t shadow_BlobCells(float largerSize) {
    const float cells = std::trunc(largerSize) + 7.0f;
    // Both limits are tested while the value is still a float, so a huge size never reaches the
    // integer conversion. A size of 2.9 gives 9 cells; 13 and above give 20.
    if (!(cells >= 2.0f)) return 2;  // NaN too
    return cells > float(SHADOW_MAX_CELLS) ? SHADOW_MAX_CELLS : int32_t(cells);
}

// An object has one record: adding it again resets that record and returns the same handle. The
// result is 0 for a null object or a full pool, which no valid handle can equal because of the
// 0x8000 bit.
int16_t shadow_AddCaster(DCB* object, int32_t kind) {
    if (!object) return 0;
    int32_t index = -1;
    for (int32_t i = 0; i < shadow_State.casterCount; ++i)
        if (shadow_State.casters[i].object == object) index = i;
    if (index < 0) {
        if (shadow_State.casterCount >= SHADOW_POOL) return 0;
        index = shadow_State.casterCount++;
    } else {
        // The slot must be released before the record is overwritten, or its flag would stay set
        // with no caster owning it.
        freeSlot(shadow_State.casters[index]);
    }
    ShadowCaster& c = shadow_State.casters[index];
    c = ShadowCaster{};
    c.kind = kind ? 1 : 0;
    c.textureIndex = -1;
    c.object = object;
    c.meshSlot = -1;
    c.gridOrigin[0] = c.gridOrigin[1] = -1;
    std::memcpy(c.lightDirection, shadow_State.sunDirection, sizeof c.lightDirection);
    if (c.kind) {
        c.gridCells = 8;
    } else {
        const ItemDef* def = object->def;
        const float larger = def ? std::max(def->shadowValues[0], def->shadowValues[1]) : 0.0f;
        c.gridCells = shadow_BlobCells(larger);
    }
    c.gridVertices = c.gridCells + 1;
    return int16_t(uint16_t(index | 0x8000));
}

void shadow_RemoveCaster(int16_t handle) {
    ShadowCaster* c = shadow_Get(handle);
    if (!c) return;
    // The slot goes back before the record is cleared. casterCount stays as it is, so the handles
    // of other casters keep their indices.
    freeSlot(*c);
    *c = ShadowCaster{};
}

void shadow_SetHeightSource(int32_t (*height)(int32_t, int32_t)) { g_height = height ? height : trn_GetHeight; }

void shadow_UpdateCaster(int16_t handle, DCB* object) {
    ShadowCaster* c = shadow_Get(handle);
    if (!c) return;
    if (object) {
        std::memcpy(c->position, object->pos, sizeof c->position);
        c->renderPosition[0] = float(-object->pos[1]) / kFixOne;
        c->renderPosition[1] = float(object->pos[2]) / kFixOne;
        c->renderPosition[2] = float(object->pos[0]) / kFixOne;
        c->modelRadius = object->radius;
        c->projectionSize = float(object->radius) / kFixOne * 1.25f;
    }
    // Ranking needs a fresh position for every caster, but the light search and the march to the
    // ground are done just for casters that hold a grid.
    if (!c->hasMesh || !object) return;

    std::memcpy(c->lightDirection, shadow_State.sunDirection, sizeof c->lightDirection);
    c->light = 0;
    c->indoor = (object->flags & DCB_IN_BUILDING) ? 1 : 0;
    // The sun counts as an intensity of 0.1 outdoors, which a lamp must beat to take over the
    // shadow. Indoors any positive intensity is enough.
    float threshold = c->indoor ? 0.0f : 0.1f;
    const int32_t r = object->radius > 0 ? object->radius : kFixOne;
    const int32_t boxMin[3] = {object->pos[0] - r, object->pos[1] - r, object->pos[2] - r};
    const int32_t boxMax[3] = {object->pos[0] + r, object->pos[1] + r, object->pos[2] + r};
    int32_t count = 0;
    light_SetOwnerFilter(nullptr, 0);
    const uint16_t* lights = light_SelectForObject(boxMin, boxMax, &count, 4);
    for (int32_t k = 0; k < count; ++k) {
        float pos[4], colour[4], att[4];
        if (!light_PassesFilter(lights[k]) || light_GetParams(lights[k], pos, colour, att) != 0) continue;
        const float d[3] = {c->renderPosition[0] - pos[0], c->renderPosition[1] - pos[1],
                            c->renderPosition[2] - pos[2]};
        const float len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        const float denom = att[0] + att[2] * len2;
        // Skips a zero, negative or NaN divisor. A white light with att[0] = 1 and att[2] = 0.1 at
        // distance 3 has a divisor of 1.9 and an intensity of about 0.53.
        if (!(denom > 0.0f)) continue;
        const float intensity = (0.1f * colour[2] + 0.6f * colour[1] + 0.3f * colour[0]) / denom;
        // Raising the threshold with each match leaves the strongest light; on a tie the earlier
        // one stays. The direction runs from the light to the caster, and indoor remains 1 only if
        // no light was chosen.
        if (intensity > threshold) {
            const float len = std::sqrt(len2);
            for (int i = 0; i < 3; ++i) c->lightDirection[i] = len > 0.0f ? d[i] / len : 0.0f;
            c->light = lights[k];
            c->indoor = 0;
            threshold = intensity;
        }
    }

    // The default centre is right under the caster. Blobs keep it, and so does a silhouette whose
    // march below finds no ground.
    c->centre[0] = object->pos[0], c->centre[1] = object->pos[1];
    if (c->kind != 1) return;
    // The light direction in game axes (render x = -game y, render y = game z, render z = game x).
    const double gx = c->lightDirection[2], gy = -c->lightDirection[0], gz = c->lightDirection[1];
    const double h = std::sqrt(gx * gx + gy * gy);
    // A vertical (or missing) light leaves the shadow under the caster.
    if (!(h > 1e-6)) return;
    // Units down per unit along the ground; a light from below still walks down half a unit.
    const double stepDown = gz < 0.0 ? -gz / h : 0.5;
    double x = object->pos[0], y = object->pos[1], z = object->pos[2];
    for (int32_t step = 0; step < kMarchSteps; ++step) {
        // The first step at or below the terrain becomes the centre. A caster 2 units above flat
        // ground, lit at 45 degrees, gets its shadow about 2 units away.
        if (heightAt(int32_t(x), int32_t(y)) >= int32_t(z)) {
            c->centre[0] = int32_t(x), c->centre[1] = int32_t(y);
            return;
        }
        x += gx / h * kFixOne, y += gy / h * kFixOne, z -= stepDown * kFixOne;
    }
    // No ground within reach: the shadow stays under the caster.
}

void shadow_SetCamera(const int32_t position[3], float forwardX, float forwardY) {
    std::memcpy(g_camera, position, sizeof g_camera);
    g_forward[0] = forwardX, g_forward[1] = forwardY;
    g_cameraSet = true;
}

const int32_t* shadow_CameraPosition() { return g_camera; }

void shadow_FollowView() {
    if (g_cameraSet || !view_State.currentValid) return;
    // The yaw terms carry 22 fraction bits, so 1 << 22 stands for 1.0.
    const float fx = float(view_State.current.cos_yaw) / float(1 << 22);
    const float fy = float(view_State.current.sin_yaw) / float(1 << 22);
    shadow_SetCamera(view_State.current.position, fx, fy);
    g_cameraSet = false;  // follow the view again next frame
}

// Ranks the casters, takes grids and textures from those that lose out, hands them to the best
// ranked and then builds the grids. Losers must be freed first: that leaves at most 48 holders, so
// every ranked caster in the top 48 finds a slot.
void shadow_SelectCasters() {
    g_rankCount = shadow_State.casterCount;
    for (int32_t i = 0; i < shadow_State.casterCount; ++i) {
        const ShadowCaster& c = shadow_State.casters[i];
        int32_t priority = SHADOW_NO_PRIORITY;
        if (c.object && !(c.object->flags & DCB_HELD)) {
            // Doubles are used because the squares of 16.16 differences would overflow 32 bits.
            const double dx = double(c.position[0]) - g_camera[0], dy = double(c.position[1]) - g_camera[1];
            const double h = std::sqrt(dx * dx + dy * dy);
            if (h <= double(SHADOW_RANGE)) {
                const double dot = h > 0.0 ? (g_forward[0] * dx + g_forward[1] * dy) / h : 0.0;
                // Distance is weighted by 0.5 straight ahead, 1.5 to the side and 2.5 behind, so
                // casters 10 units away rank as 5, 15 and 25 units. The largest result, 200 units
                // in 16.16, stays far below SHADOW_NO_PRIORITY.
                priority = int32_t(h * (1.5 - dot));
            }
        }
        g_rank[i] = {i, priority};
    }
    // Bubble sort, as stable as the old order and cheap on a nearly sorted list frame to frame.
    for (int32_t end = g_rankCount - 1; end > 0; --end) {
        bool swapped = false;
        for (int32_t k = 0; k < end; ++k)
            if (g_rank[k].priority > g_rank[k + 1].priority) std::swap(g_rank[k], g_rank[k + 1]), swapped = true;
        if (!swapped) break;
    }
    for (int32_t k = 0; k < g_rankCount; ++k) {
        if (k < SHADOW_MESH_SLOTS && g_rank[k].priority != SHADOW_NO_PRIORITY) continue;
        ShadowCaster& c = shadow_State.casters[g_rank[k].index];
        freeSlot(c);
        if (c.kind == 1) c.textureIndex = -1, c.hasTexture = 0;
    }
    int32_t nextTexture = 0;
    const int32_t top = std::min(g_rankCount, int32_t(SHADOW_MESH_SLOTS));
    for (int32_t k = 0; k < top; ++k) {
        if (g_rank[k].priority == SHADOW_NO_PRIORITY) continue;
        ShadowCaster& c = shadow_State.casters[g_rank[k].index];
        // A caster that already has a slot keeps it, together with the grid built there.
        if (!c.hasMesh) {
            for (int32_t s = 0; s < SHADOW_MESH_SLOTS; ++s)
                if (!g_slotUsed[s]) {
                    g_slotUsed[s] = true;
                    c.hasMesh = 1, c.meshSlot = s, c.meshVertexBase = s * SHADOW_SLOT_VERTICES;
                    c.gridOrigin[0] = c.gridOrigin[1] = -1;
                    break;
                }
        }
        if (c.kind == 1) {
            if (nextTexture < SHADOW_TEXTURES) {
                // Textures are dealt out afresh in rank order, so a silhouette moving from third
                // to first goes from texture 2 to 0 and is marked as changed.
                c.textureChanged = c.textureIndex != nextTexture;
                c.textureIndex = nextTexture++;
                c.hasTexture = 1;
            } else {
                c.textureIndex = -1, c.hasTexture = 0;
            }
        }
    }
    for (int32_t k = 0; k < top; ++k) {
        ShadowCaster& c = shadow_State.casters[g_rank[k].index];
        // Unranked entries can still be among the top 48, but they lost their mesh above and are
        // skipped here.
        if (c.hasMesh) shadow_BuildGroundMesh(&c);
    }
}

void shadow_BuildGroundMesh(ShadowCaster* caster) {
    if (!caster || !caster->hasMesh || caster->meshSlot < 0 || caster->meshSlot >= SHADOW_MESH_SLOTS) return;
    const int32_t cells = std::clamp(caster->gridCells, 1, int32_t(SHADOW_MAX_CELLS));
    const int64_t half = int64_t(cells) * kFixOne / 2;
    // Rounds the origin down to an even unit, so small movements keep the same grid. With 8 cells
    // and a centre of 13.5, x starts at 8 and y at 16, and the grid spans 8 to 16 on both axes.
    const int32_t snap = ~(2 * kFixOne - 1);
    const int32_t originX = int32_t(int64_t(caster->centre[0]) - half) & snap;
    const int32_t originY = int32_t(int64_t(caster->centre[1]) + half) & snap;
    // gridOrigin holds y first, then x; the store at the end of this function must use the same
    // order.
    if (caster->gridOrigin[0] == originY && caster->gridOrigin[1] == originX) return;
    // Raises the grid slightly above the sampled terrain, more for larger grids: 0.036 units for 8
    // cells, 0.084 for 20.
    const float lift = 0.004f * float(cells + 1);
    ShadowVertex grid[SHADOW_SLOT_VERTICES];
    ShadowVertex* v = grid;
    for (int32_t r = 0; r <= cells; ++r)
        for (int32_t c = 0; c <= cells; ++c) {
            // Rows advance along +x and columns along -y, which is why originY is the high edge in
            // y.
            const int32_t wx = originX + r * kFixOne, wy = originY - c * kFixOne;
            const float height = float(heightAt(wx, wy)) / kFixOne + lift;
            *v++ = {float(-wy) / kFixOne, height, float(wx) / kFixOne, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        }
    const int32_t count = (cells + 1) * (cells + 1);
    // A buffer that does not lock keeps the old grid; the origin stays unset so the next frame
    // tries again.
    if (!shadow_UploadSlot(caster->meshSlot, grid, count)) return;
    std::memcpy(&shadow_State.gridVertices[caster->meshSlot * SHADOW_SLOT_VERTICES], grid,
                sizeof(ShadowVertex) * size_t(count));
    caster->gridOrigin[0] = originY, caster->gridOrigin[1] = originX;
}

void shadow_AdaptCount(int32_t total, int32_t passes) {
    g_lastTotal = total, g_lastPasses = passes;
    // Averages the new vertices per pass with the old value: 12000 over 3 passes with an average
    // of 2000 gives 3000. Without passes the average stays, which also avoids dividing by zero.
    if (passes != 0) shadow_State.averageVertices = (total / passes + shadow_State.averageVertices) >> 1;
    // The count moves by at most one per call and stays within 1 to SHADOW_TEXTURES; totals
    // between the two limits leave it alone.
    if (total > 10000) {
        if (shadow_State.textureCount > 1) --shadow_State.textureCount;
    } else if (total + shadow_State.averageVertices < 12) {
        if (shadow_State.textureCount < SHADOW_TEXTURES) ++shadow_State.textureCount;
    }
}

float shadow_ProjectedFade(int32_t distance) {
    if (distance >= SHADOW_RANGE) return 1.0f;
    // Fades linearly over the outer half of the range: 0 at 40 units, 0.5 at 60, 1 at 80.
    if (distance >= (40 << 16)) return float(distance - (40 << 16)) / float(40 << 16);
    return 0.0f;
}

int32_t shadow_GridFirstIndex(int32_t cells) {
    // The table is built before the range check, so the first call fills it even when it returns
    // -1.
    if (!g_indexTotal) buildIndexTable();
    return cells >= 1 && cells <= SHADOW_MAX_CELLS ? g_firstIndex[cells] : -1;
}
int32_t shadow_GridTriangles(int32_t cells) { return cells >= 1 && cells <= SHADOW_MAX_CELLS ? 2 * cells * cells : 0; }
const uint16_t* shadow_GridIndices(int32_t* count) {
    if (!g_indexTotal) buildIndexTable();
    if (count) *count = g_indexTotal;
    return g_indices;
}

uint32_t shadow_ZTexel(int32_t column, int32_t row) {
    if (column < 0 || column > 31 || row < 0 || row > 3) return 0;
    if (row == 3 || column < 16) return 0xFFFFFFFF;
    return column == 16 ? 0xFF808080 : 0xFF000000;
}

// ---- life cycle

void shadow_MissionInit() {
    for (ShadowCaster& c : shadow_State.casters) c = ShadowCaster{};
    shadow_State.casterCount = 0;
    shadow_State.textureCount = SHADOW_TEXTURES;
    shadow_State.averageVertices = 0;
    g_rankCount = 0;
    shadow_ResetFrameCount();
    // Every record was cleared above without freeSlot, so the flags are cleared together here.
    std::memset(g_slotUsed, 0, sizeof g_slotUsed);
    // The sun's shadow runs away from the render core's fixed direction toward the sun.
    Vec3F toSun = {};
    r3d_DefaultLightDir(&toSun);
    const float d[3] = {-toSun.x, -toSun.y, -toSun.z};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Normalises the reversed direction; a zero vector falls back to straight down, (0, -1, 0).
    for (int i = 0; i < 3; ++i) shadow_State.sunDirection[i] = len > 0.0f ? d[i] / len : (i == 1 ? -1.0f : 0.0f);
}
