// Object shadows on the device: the 12 silhouette targets, "shadowztex", the three shadow
// materials, the ground-grid buffers, the pre-pass that renders the silhouettes, the ground
// shadows of every terrain view and the projection of silhouettes onto receiving objects.
//
// A silhouette target holds the caster drawn black from its light over a background of 0x404040
// (sun) or white (dynamic light), with a white border. The projected and receiver materials add
// the lit colour of the grid to it (stage 0: background and border reach white and leave the
// ground as it is, the silhouette leaves the lit colour: 0.75 for the sun, less under a negative
// light) and then add "shadowztex" looked up by depth (stage 1: white on the near side of the
// caster and far beyond it, so nothing is darkened there); the sum multiplies the frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "character/player.h"
#include "engine/math.h"
#include "engine/mathf.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/light.h"
#include "gfx/material.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "gfx/r3d.h"
#include "gfx/target.h"
#include "gfx/texture.h"
#include "gfx/translucent.h"
#include "platform/gfxdev.h"
#include "render/device_steps.h"
#include "render/objshadow.h"
#include "render/render_state.h"
#include "render/render_util.h"
#include "render/shadow.h"
#include "render/shadow_local.h"
#include "render/stage_record.h"
#include "render/world_pass.h"
#include "terrain/view.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

constexpr uint32_t kNoZWrite = 0x100000;
constexpr uint32_t kClampStages = 0x3000000;  // clamp addressing on stages 0 and 1
constexpr uint32_t kNoCulling = 0x400000;
constexpr uint32_t kFog = 0x20000;  // the ground shadows fade into the fog set chosen per draw
// The materials name these matrix slots once, at creation, so a ground draw must load its own
// matrices before drawGrid: shadow_DrawProjected fills both, while shadow_DrawBlob has one stage
// and fills only the first.
constexpr int32_t kCasterMatrix = 10, kDepthMatrix = 11;
constexpr int32_t kCameraSpaceUV = 12;  // texture coordinates from the camera-space position

GTarget* g_targets[SHADOW_TEXTURES] = {};
GTexture* g_zTex = nullptr;
GMaterial* g_projected = nullptr;
GMaterial* g_receiver = nullptr;
GMaterial* g_blob = nullptr;
GMaterial* g_flat = nullptr;  // objects baked into terrain tiles: the texture factor alone
// Both buffers are dropped together when a creation or the index lock fails, and drawGrid then
// takes its vertices and indices from memory.
GfxIndexBuffer* g_ib = nullptr;
GfxVertexBuffer* g_vb = nullptr;

// Counts every pre-pass, even a disabled one. Its low bits pick the casters whose silhouettes are
// redrawn and the history entry that is written.
int32_t g_frame = 0;
ShadowPrePassStats g_stats = {};
int32_t g_historyVertices[8] = {}, g_historyPrimitives[8] = {};

// Indices into shadow_State.casters, so a collected list holds only until the casters are selected
// again.
int32_t g_receivers[SHADOW_MESH_SLOTS];
int32_t g_receiverCount = 0, g_receiverNext = 0;

GfxDevice* device() { return ghw_DeviceExists() ? ghw_GetDevice() : nullptr; }

GfxMatrix toGfx(const MatrixF& m) {
    GfxMatrix g;
    static_assert(sizeof g == sizeof m, "both are 4 x 4 floats");
    std::memcpy(&g, &m, sizeof g);
    return g;
}

// The direction a caster's light looks along. A light straight above or below (or none) has no
// horizontal part to build a light frame from: it is tilted by a hair so the frame stays whole.
Vec3F lookOf(const ShadowCaster& c) {
    Vec3F d{c.lightDirection[0], c.lightDirection[1], c.lightDirection[2]};
    // Only z is nudged: (0, -1, 0) becomes (0, -1, 0.001) and a zero vector becomes (0, 0, 0.001).
    // The result therefore has a length that shadow_NextForReceiver can divide by.
    if (std::fabs(d.x) + std::fabs(d.z) < 1e-4f) d.z = 1e-3f;
    return d;
}

// Ground materials take their coordinates from the camera-space position (stage 0 through the
// caster's matrix, stage 1 through the depth matrix) and are lit by the material's own colours.
GMaterial* groundMaterial(GMaterial* m, int32_t stages) {
    if (!m) return nullptr;
    m->SetTexGen(0, kCameraSpaceUV, kCasterMatrix);
    if (stages > 1) m->SetTexGen(1, kCameraSpaceUV, kDepthMatrix);
    m->SetLighting(1, GFXMCS_MATERIAL, GFXMCS_MATERIAL, GFXMCS_MATERIAL);
    return m;
}

// The projected and receiver materials: silhouette (slot 8) plus the lit colour, then plus
// "shadowztex" (slot 9); the frame is multiplied by the result.
GMaterial* projectionMaterial() {
    const GPermRecord r = render_StageRecord(
        2, true, GFXBLEND_ZERO, GFXBLEND_SRCCOLOR,
        {{GFXTOP_ADD, GFXTA_TEXTURE, GFXTA_DIFFUSE, GFXTOP_SELECTARG1, GFXTA_DIFFUSE, GFXTA_DIFFUSE},
         {GFXTOP_ADD, GFXTA_TEXTURE, GFXTA_CURRENT, GFXTOP_SELECTARG1, GFXTA_CURRENT, GFXTA_CURRENT}});
    // The material holds slot numbers, not textures, so each draw points the caster slot at its
    // own target before selecting the material.
    const int32_t slots[4] = {SHADOW_CASTER_SLOT, SHADOW_ZTEX_SLOT, -1, -1};
    return groundMaterial(ghw_MaterialCreateSysCustom(slots, &r, kClampStages | kNoCulling | kFog), 2);
}

// The blob material: the lit colour (black) blended over the ground by the blob texture's alpha.
GMaterial* blobMaterial() {
    const GPermRecord r = render_StageRecord(
        1, true, GFXBLEND_SRCALPHA, GFXBLEND_INVSRCALPHA,
        {{GFXTOP_SELECTARG1, GFXTA_DIFFUSE, GFXTA_DIFFUSE, GFXTOP_SELECTARG1, GFXTA_TEXTURE, GFXTA_DIFFUSE}});
    return groundMaterial(ghw_MaterialCreateCustom(nullptr, &r, kClampStages | kNoCulling | kFog), 1);
}

// Objects baked into terrain tiles: the texture factor alone.
GMaterial* flatMaterial() {
    // ONE and ZERO overwrite the target, so objects that overlap within a tile leave the same grey
    // instead of darkening it twice.
    const GPermRecord r = render_StageRecord(
        1, false, GFXBLEND_ONE, GFXBLEND_ZERO,
        {{GFXTOP_SELECTARG1, GFXTA_TFACTOR, GFXTA_TFACTOR, GFXTOP_SELECTARG1, GFXTA_TFACTOR, GFXTA_TFACTOR}});
    return ghw_MaterialCreateCustom(nullptr, &r, kNoCulling);
}

// Draws a caster's grid from its slot: from the device buffers when they exist, else straight
// from the grid kept in memory.
void drawGrid(GfxDevice* dev, const ShadowCaster& c) {
    // The clamp keeps the vertex count and the index range within what the tables hold. A grid of
    // 4 cells a side has 5 * 5 = 25 vertices.
    const int32_t cells = std::clamp(c.gridCells, 1, int32_t(SHADOW_MAX_CELLS));
    const uint32_t vertices = uint32_t((cells + 1) * (cells + 1));
    const uint32_t triangles = uint32_t(shadow_GridTriangles(cells));
    dev->SetVertexShader(SHADOW_FVF);
    if (g_vb && g_ib) {
        dev->SetStreamSource(0, g_vb, sizeof(ShadowVertex));
        // The index lists count from zero for every slot; the base vertex moves them to this
        // caster's part of the shared buffer.
        dev->SetIndices(g_ib, uint32_t(c.meshVertexBase));
        dev->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, vertices, uint32_t(shadow_GridFirstIndex(cells)), triangles);
        return;
    }
    int32_t count = 0;
    const uint16_t* indices = shadow_GridIndices(&count);
    // Without buffers there is no base vertex to set, so the vertex pointer itself is advanced to
    // the slot and the index pointer to the list for this grid size.
    dev->DrawIndexedPrimitiveUP(GFXPT_TRIANGLELIST, 0, vertices, triangles, indices + shadow_GridFirstIndex(cells),
                                GFXFMT_INDEX16, &shadow_State.gridVertices[c.meshVertexBase], sizeof(ShadowVertex));
}

// A dynamic light's colour pulled halfway to its grey and scaled: the negative light a shadow
// of that light darkens with.
GfxColorValue pulledColour(const GfxColorValue& c, float scale) {
    // The weights add up to 1, so a grey light keeps its value. Colour (1, 0.5, 0) has grey 0.6;
    // with scale -2 it becomes (-1.6, -1.1, -0.6).
    const float grey = 0.1f * c.b + 0.6f * c.g + 0.3f * c.r;
    return {(c.r + grey) * 0.5f * scale, (c.g + grey) * 0.5f * scale, (c.b + grey) * 0.5f * scale, 1.0f};
}

void setMaterialColour(GfxDevice* dev, float ambient, float diffuse) {
    GfxMaterial m = {};
    m.ambient = {ambient, ambient, ambient, 1.0f};
    m.diffuse = {diffuse, diffuse, diffuse, 1.0f};
    dev->SetMaterial(m);
}

bool isOwnView(const DCB* object) { return object && object == localperson_State.object && cam_State.mode == kCamEye; }

}  // namespace

void shadow_DrawObjectAt(DCB* object, ModelNode* model, int32_t level, const int32_t at[3]) {
    int32_t savedPos[3], savedMove[3];
    // Position and matrix translation are saved separately because they need not agree beforehand;
    // both are moved so that a draw function may read either.
    for (int i = 0; i < 3; ++i) {
        savedPos[i] = object->pos[i], savedMove[i] = object->matrix.m[3][i];
        object->pos[i] = object->matrix.m[3][i] = at[i];
    }
    RenderModel* rm = model && level < model_LevelCount(model) ? model->renderModels[level] : nullptr;
    // The item's own draw function is called even when the level does not exist and rm is null;
    // the model's draw function is called only with a render model.
    if (object->def && object->def->draw) object->def->draw(rm, nullptr, object, level);
    else if (ModelDrawFn draw = model_GetLevelDraw(model, level); draw && rm) draw(rm, nullptr, object, level);
    for (int i = 0; i < 3; ++i) object->pos[i] = savedPos[i], object->matrix.m[3][i] = savedMove[i];
}

// ---------------------------------------------------------------- device objects

int32_t shadow_TargetEdge(int32_t index) {
    if (index < 0 || index >= SHADOW_TEXTURES) return 0;
    // Two targets share each size until the floor is reached: indices 0 and 1 give 256, 2 and 3
    // give 128, 4 and 5 give 64, and from 6 on the edge stays 32.
    return std::max(32, 256 >> (index / 2));
}
GTarget* shadow_Target(int32_t index) { return index >= 0 && index < SHADOW_TEXTURES ? g_targets[index] : nullptr; }
GTexture* shadow_ZTexture() { return g_zTex; }
bool shadow_GridBuffersLive() { return g_vb && g_ib; }
const ShadowPrePassStats& shadow_PrePassStats() { return g_stats; }

void shadow_ResetFrameCount() {
    g_frame = 0;
    g_stats = {};
    // Cleared entries count as zero in the average, so after a reset the reported cost climbs to
    // its real level over eight frames.
    std::memset(g_historyVertices, 0, sizeof g_historyVertices);
    std::memset(g_historyPrimitives, 0, sizeof g_historyPrimitives);
}

void shadow_CreateTargets() {
    // Releasing also frees the materials and "shadowztex", so shadow_CreateMaterials has to run
    // after this function, not before it.
    shadow_ReleaseTargets();
    if (!device()) return;
    for (int32_t i = 0; i < SHADOW_TEXTURES; ++i)
        g_targets[i] = ghw_TargetCreateEx(shadow_TargetEdge(i), shadow_TargetEdge(i), 1);
}

// The targets go at mission end, and with them the mission's "shadowztex" and materials.
void shadow_ReleaseTargets() {
    for (GTarget*& t : g_targets) {
        if (t) ghw_TargetFree(t);
        t = nullptr;
    }
    render_FreeMaterial(g_projected);
    render_FreeMaterial(g_receiver);
    render_FreeMaterial(g_blob);
    render_FreeMaterial(g_flat);
    if (g_zTex) {
        // The slot is emptied before the texture is freed so that it keeps no dangling pointer,
        // and only if it still holds this texture, so that another one placed there stays.
        if (ghw_State.sysTextures[SHADOW_ZTEX_SLOT] == g_zTex) ghw_SetSysTexture(SHADOW_ZTEX_SLOT, nullptr);
        ghw_TextureFree(g_zTex);
    }
    g_zTex = nullptr;
}

void shadow_CreateMaterials() {
    if (!device()) return;
    // Each object is made only when it is absent, so calling this again fills gaps without
    // leaking; the slot is bound on every call.
    if (!g_zTex) {
        uint32_t texels[32 * 4];
        for (int32_t row = 0; row < 4; ++row)
            for (int32_t column = 0; column < 32; ++column) texels[row * 32 + column] = shadow_ZTexel(column, row);
        g_zTex = ghw_TextureCreateFromPixels("shadowztex", texels, 32, 4, 0, GTEX_ONE_LEVEL);
    }
    ghw_SetSysTexture(SHADOW_ZTEX_SLOT, g_zTex);
    if (!g_projected) g_projected = projectionMaterial();
    if (!g_receiver) g_receiver = projectionMaterial();
    if (!g_blob) g_blob = blobMaterial();
    if (!g_flat) g_flat = flatMaterial();
}

GMaterial* shadow_FlatMaterial() { return g_flat; }

GTexture* shadow_LoadBlobMaterial(const char* textureName) {
    if (!textureName || !textureName[0] || !device()) return nullptr;
    // The result is a texture, not a material: all blobs share g_blob, and shadow_DrawBlob sets
    // its stage 0 texture for each draw.
    return r3d_LoadTextureAlphaOnly(textureName, 0, 0x40101);
}

void shadow_InitGridBuffers() {
    shadow_GridIndices(nullptr);
    shadow_CreateGridBuffers();
}

void shadow_CreateGridBuffers() {
    shadow_ReleaseGridBuffers();
    GfxDevice* dev = device();
    if (!dev) return;
    int32_t count = 0;
    const uint16_t* indices = shadow_GridIndices(&count);
    const uint32_t vbBytes = uint32_t(sizeof(ShadowVertex)) * SHADOW_MESH_SLOTS * SHADOW_SLOT_VERTICES;
    // Default-pool buffers do not survive a device reset, which is why shadow_DeviceRestored
    // builds them again and the grids in memory remain the master copy.
    if (dev->CreateIndexBuffer(uint32_t(count) * 2, GFXUSAGE_WRITEONLY, GFXFMT_INDEX16, GFXPOOL_DEFAULT, &g_ib) !=
            GFX_OK ||
        dev->CreateVertexBuffer(vbBytes, GFXUSAGE_WRITEONLY | GFXUSAGE_DYNAMIC, SHADOW_FVF, GFXPOOL_DEFAULT, &g_vb) !=
            GFX_OK) {
        shadow_ReleaseGridBuffers();
        return;
    }
    // A failed index lock leaves the buffer unfilled; grids are then drawn from memory.
    void* data = nullptr;
    if (dev->LockIndexBuffer(g_ib, 0, uint32_t(count) * 2, &data, 0) != GFX_OK || !data) {
        shadow_ReleaseGridBuffers();
        return;
    }
    std::memcpy(data, indices, size_t(count) * 2);
    dev->UnlockIndexBuffer(g_ib);
    // The grids built so far go into the new buffer.
    if (dev->LockVertexBuffer(g_vb, 0, vbBytes, &data, GFXLOCK_DISCARD) == GFX_OK && data) {
        // The memory copy has the same slot layout as the buffer, so one copy restores every slot,
        // used or not.
        std::memcpy(data, shadow_State.gridVertices, vbBytes);
        dev->UnlockVertexBuffer(g_vb);
    }
}

void shadow_ReleaseGridBuffers() {
    if (GfxDevice* dev = device()) {
        if (g_ib) dev->Release(g_ib);
        if (g_vb) dev->Release(g_vb);
    }
    g_ib = nullptr;
    g_vb = nullptr;
}

void shadow_DeviceRestored() {
    shadow_CreateGridBuffers();
    if (g_zTex) ghw_SetSysTexture(SHADOW_ZTEX_SLOT, g_zTex);
}

bool shadow_UploadSlot(int32_t slot, const ShadowVertex* vertices, int32_t count) {
    GfxDevice* dev = device();
    // With no device copy to update this counts as success, and it comes before the range check:
    // slot and count are tested only when there is a buffer to write.
    if (!g_vb || !dev) return true;
    if (slot < 0 || slot >= SHADOW_MESH_SLOTS || count < 0 || count > SHADOW_SLOT_VERTICES) return false;
    void* data = nullptr;
    const uint32_t offset = uint32_t(slot) * SHADOW_SLOT_VERTICES * sizeof(ShadowVertex);
    const uint32_t bytes = uint32_t(count) * sizeof(ShadowVertex);
    // This flag leaves the rest of the buffer intact, so the other slots keep their grids. In
    // return Direct3D expects that no pending draw still needs the vertices being written.
    if (dev->LockVertexBuffer(g_vb, offset, bytes, &data, GFXLOCK_NOOVERWRITE) != GFX_OK || !data) return false;
    std::memcpy(data, vertices, bytes);
    dev->UnlockVertexBuffer(g_vb);
    return true;
}

// ---------------------------------------------------------------- the pre-pass

void shadow_RenderAll(int32_t enabled) {
    ++g_frame;
    // Last frame's totals are kept before the counters are cleared, and this happens even when
    // shadows are disabled, so the previous values then fall to zero after two frames.
    g_stats.prevVertices = g_stats.vertices, g_stats.prevPrimitives = g_stats.primitives;
    g_stats.vertices = g_stats.primitives = 0;
    if (!enabled) return;
    // The view is followed first because the ranking in shadow_SelectCasters measures from that
    // camera position. Both steps run without a device too, so the caster list stays current.
    shadow_FollowView();
    shadow_SelectCasters();
    if (!device()) return;
    r3d_SaveFrameStats();
    int32_t triangles0 = 0, vertices0 = 0;
    r3d_GetFrameStats(&triangles0, &vertices0, nullptr);
    r3d_PushState();
    const SceneLightSetup lights = r3d_SceneLights();
    ghw_SaveRenderTarget();
    for (int32_t i = 0; i < shadow_State.casterCount; ++i) {
        ShadowCaster& c = shadow_State.casters[i];
        // Only casters of kind 1 with a texture are projected; shadow_DrawOnTerrain gives the
        // others a blob, which needs no silhouette.
        if (!c.object || c.kind != 1 || !c.hasTexture) continue;
        DCB* o = c.object;
        shadow_RenderCaster(i, o, dcb_ShownModel(o));
    }
    ghw_RestoreRenderTarget();
    r3d_SetSceneLights(lights);
    r3d_PopState();
    int32_t triangles1 = 0, vertices1 = 0;
    r3d_GetFrameStats(&triangles1, &vertices1, nullptr);
    r3d_RestoreFrameStats();
    // Casters are redrawn in turn, at the slowest once in eight frames, so an average over eight
    // frames covers a whole round. A caster of 800 vertices drawn once in that time adds a steady
    // 100 instead of a spike.
    const int32_t slot = g_frame & 7;
    g_historyVertices[slot] = std::max(0, vertices1 - vertices0);
    g_historyPrimitives[slot] = std::max(0, triangles1 - triangles0);
    int64_t v = 0, p = 0;
    for (int k = 0; k < 8; ++k) v += g_historyVertices[k], p += g_historyPrimitives[k];
    g_stats.vertices += int32_t(v / 8);
    g_stats.primitives += int32_t(p / 8);
}

void shadow_RenderCaster(int32_t index, DCB* object, ModelNode* model) {
    if (index < 0 || index >= shadow_State.casterCount || !object) return;
    ShadowCaster& c = shadow_State.casters[index];
    GTarget* target = shadow_Target(c.textureIndex);
    if (!target) return;
    const bool everyFrame = isOwnView(object) && render_State.shadowDetail >= 3;
    if (!everyFrame) {
        // A caster is redrawn when the low bits of frame and index match, which spreads the work.
        // At detail 2 caster 5 is drawn in frames 1, 5, 9 (5 & 3 = 1); below that in frames 5, 13,
        // 21. A changed texture does not wait for its turn, as the target would still show another
        // picture.
        const int32_t m = render_State.shadowDetail >= 2 ? 3 : 7;
        if ((g_frame & m) != (index & m) && !c.textureChanged) return;
    }
    const uint32_t depthBits = 0x3F7FFCB9;
    float depth;
    std::memcpy(&depth, &depthBits, sizeof depth);
    // The background must reach white once the lit colour is added. For the sun 0x40 is 64 / 255,
    // about 0.25, and 0.25 + 0.75 = 1; under a negative light the lit colour can drop to 0, so the
    // background has to be white by itself.
    if (ghw_TargetSelect(target, c.light ? 0x00FFFFFF : 0x00404040, depth) != 0) return;
    // A quarter more than the radius leaves a margin inside the border: a radius of 2.0 gives 2.5.
    // The size is stored because later draws must project with the size the picture was made with,
    // also in frames that skip the redraw.
    c.projectionSize = float(c.modelRadius) / kFixOne * 1.25f;
    const Vec3F look = lookOf(c);
    r3d_SetOrthoCamera(&look, c.projectionSize);
    // With no scene lights, no dynamic lights and black fog the caster comes out black. Nothing is
    // put back here; shadow_RenderAll saves the scene lights before its loop and restores them
    // after it.
    r3d_SetSceneLights(SceneLightSetup{});
    light_DisableAll();
    ghw_SetFogColor(0);
    const int32_t levels = model ? model_LevelCount(model) : 0;
    // Takes the third level if there is one, otherwise the last: one level gives 0, two give 1,
    // three or more give 2.
    const int32_t level = levels < 2 ? 0 : levels == 2 ? 1 : 2;
    const int32_t origin[3] = {0, 0, 0};
    shadow_DrawObjectAt(object, model, level, origin);
    // Deferred translucent parts have to be drawn while this target is still selected, and before
    // the border so that they cannot cover it.
    r3d_FlushTranslucent();
    // The white border keeps the clamped edge of the projection from darkening anything.
    const int32_t s = target->width - 1;
    GMaterial* oldDraw = ghw_SetDrawMaterial(nullptr);
    ghw_SetDrawColor(0xFFFFFFFF);
    ghw_MoveToXY(0, 0);
    ghw_LineToXY(s, 0);
    ghw_LineToXY(s, s);
    ghw_LineToXY(0, s);
    ghw_LineToXY(0, 0);
    ghw_SetDrawMaterial(oldDraw);
    ghw_TargetDeselect(target);
}

// ---------------------------------------------------------------- ground shadows

void shadow_UseLitColour(GfxDevice* dev) {
    dev->SetTexture(0, nullptr);
    dev->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG1);
    dev->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_DIFFUSE);
    dev->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_SELECTARG1);
    dev->SetTextureStageState(0, GFXTSS_ALPHAARG1, GFXTA_DIFFUSE);
    // Disabling stage 1 ends the texture cascade, so the lit diffuse colour of stage 0 is the
    // final colour whatever an earlier material set in later stages.
    dev->SetTextureStageState(1, GFXTSS_COLOROP, GFXTOP_DISABLE);
    dev->SetRenderState(GFXRS_LIGHTING, 1);
    // With vertex colours off, lighting takes its colours from the device material.
    dev->SetRenderState(GFXRS_COLORVERTEX, 0);
    dev->SetRenderState(GFXRS_SPECULARENABLE, 0);
    dev->SetRenderState(GFXRS_NORMALIZENORMALS, 1);
}

void shadow_DrawProjected(const ShadowCaster* caster) {
    GfxDevice* dev = device();
    if (!dev || !caster || !g_projected || !caster->object) return;
    GTarget* target = shadow_Target(caster->textureIndex);
    if (!target) return;
    const int32_t* eye = shadow_CameraPosition();
    // The differences are taken in double because two 16.16 coordinates can lie further apart than
    // an int32_t holds, and their squares would overflow long before that.
    const double dx = double(caster->position[0]) - eye[0], dy = double(caster->position[1]) - eye[1];
    const double dz = double(caster->position[2]) - eye[2];
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float fade = shadow_ProjectedFade(d > 2147483647.0 ? SHADOW_RANGE : int32_t(d));
    // At a fade of 1 the sun's colour reaches 0.75 + 0.25 = 1 and the negative light is scaled by
    // 0, so multiplying the frame would change nothing.
    if (fade >= 1.0f) return;
    const Vec3F look = lookOf(*caster);
    Vec3F depthLook = look;
    // For people only the depth lookup uses the steeper direction; the silhouette keeps the real
    // one, so the outline on the ground does not move.
    if (caster->object->def && caster->object->def->category == ITEM_PERSON) depthLook.y *= 4.0f;
    const Vec3F origin{caster->renderPosition[0], caster->renderPosition[1], caster->renderPosition[2]};
    MatrixF a, b;
    r3d_ShadowMatrices(&a, &b, &look, caster->projectionSize > 0.0f ? caster->projectionSize : 1.0f, &origin,
                       &depthLook, 1);
    ghw_SetTexMatrix(kCasterMatrix, toGfx(a));
    ghw_SetTexMatrix(kDepthMatrix, toGfx(b));
    ghw_SetSysTexture(SHADOW_CASTER_SLOT, &target->texture);
    ghw_MaterialSelect(g_projected, kNoZWrite);
    dev->SetRenderState(GFXRS_AMBIENT, 0xFFFFFFFF);
    GfxLight l = {};
    const bool negative = caster->light && light_GetD3DLight(caster->light, &l) == 0;
    if (negative) {
        // White ambient starts the lit colour at 1 and the negative light subtracts from it. A
        // white light gives -2 per channel at fade 0 and -1 at fade 0.5.
        l.diffuse = pulledColour(l.diffuse, -2.0f * (1.0f - fade));
        l.ambient = l.specular = {0, 0, 0, 0};
        dev->SetLight(4, l);
        dev->LightEnable(4, true);
        setMaterialColour(dev, 1.0f, 1.0f);
    } else {
        setMaterialColour(dev, 0.75f + fade * 0.25f, 0.0f);
    }
    drawGrid(dev, *caster);
    if (GMaterial* sys = ghw_GetSysMaterial(1)) ghw_MaterialSelect(sys, 0);
    // Switched off on the sun path too, so neither branch leaves a negative light for later draws.
    dev->LightEnable(4, false);
}

void shadow_DrawBlob(const ShadowCaster* caster) {
    GfxDevice* dev = device();
    if (!dev || !caster || !caster->object || !g_blob) return;
    const ItemDef* def = caster->object->def;
    if (!def || !def->shadowTexture) return;
    const float sizeX = def->shadowValues[0], sizeY = def->shadowValues[1];
    // Both sizes are divisors below; the negated comparisons reject NaN as well as zero and
    // negative values.
    if (!(sizeX > 0.0f) || !(sizeY > 0.0f)) return;
    dev->SetRenderState(GFXRS_AMBIENT, 0xFFFFFFFF);
    GfxMaterial black = {};
    black.ambient.a = 1.0f;
    dev->SetMaterial(black);
    // Camera space to render space, then the ground plane about the caster (render x and z), turned
    // by its yaw and half a turn, scaled to the blob and moved by its offset to the texture centre.
    MatrixF toGround{};
    // With row vectors, x goes to the first texture coordinate and z to the second. The row for y
    // stays zero, so height has no influence on the lookup.
    toGround.m[0][0] = 1.0f, toGround.m[2][1] = 1.0f;
    toGround.m[3][0] = -caster->renderPosition[0], toGround.m[3][1] = -caster->renderPosition[2];
    toGround.m[2][2] = 0.0f, toGround.m[3][3] = 1.0f;
    // A full turn of yaw is 2^32, so the unsigned cast maps negative yaws onto the upper half. A
    // yaw of 0x40000000 is 90 degrees and gives 270 with the half turn.
    const double angle = double(uint32_t(caster->object->yaw)) * (6.283185307179586 / 4294967296.0) + 3.141592653589793;
    const float cs = float(std::cos(angle)), sn = float(std::sin(angle));
    MatrixF turn{};
    turn.m[0][0] = cs / sizeX, turn.m[0][1] = sn / sizeY;
    turn.m[1][0] = -sn / sizeX, turn.m[1][1] = cs / sizeY;
    turn.m[2][2] = 1.0f;
    // The offsets are added after the division by size, so they are fractions of the texture. With
    // sizeX 2 and offset 0, a point 1 unit along the turned x axis lands at 0.5 + 0.5 = 1, the
    // texture's edge.
    turn.m[3][0] = def->shadowValues[2] + 0.5f, turn.m[3][1] = def->shadowValues[3] + 0.5f, turn.m[3][3] = 1.0f;
    const MatrixF fromCamera = math_MultiplyF(&r3d_Camera().viewInverse, &toGround);
    ghw_SetTexMatrix(kCasterMatrix, toGfx(math_MultiplyF(&fromCamera, &turn)));
    g_blob->SetTexture(0, def->shadowTexture);
    ghw_MaterialSelect(g_blob, kNoZWrite);

    drawGrid(dev, *caster);
}

void shadow_DrawOnTerrain() {
    GfxDevice* dev = device();
    if (!dev) return;
    r3d_DisableSceneLights();
    // Every light goes off so that the ground takes its colour from the material alone, plus light
    // 4 where shadow_DrawProjected enables it.
    for (uint32_t i = 0; i < 8; ++i) dev->LightEnable(i, false);
    MatrixF identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    r3d_SetWorldMatrix(&identity);
    const bool ownShadow =
        render_State.shadowDetail >= 2 && localperson_State.object && !localperson_State.object->riding;
    for (int32_t i = 0; i < shadow_State.casterCount; ++i) {
        const ShadowCaster& c = shadow_State.casters[i];
        if (!c.hasMesh || c.gridCells < 2 || !c.object || (c.object->flags & DCB_HELD)) continue;
        // Detail and riding matter only when looking through the player's own eyes; in other
        // camera modes the player's shadow is treated like anyone else's.
        if (isOwnView(c.object) && !ownShadow) continue;
        if (c.kind == 1 && c.hasTexture) {
            ghw_SetFogMode(3);
            shadow_DrawProjected(&c);
        } else {
            ghw_SetFogMode(0);
            shadow_DrawBlob(&c);
        }
    }
}

// ---------------------------------------------------------------- receivers

int32_t shadow_CollectForReceiver(const float p[3], float r) {
    // Emptied before the null check, so a call without a position also leaves
    // shadow_NextForReceiver nothing to return.
    g_receiverCount = g_receiverNext = 0;
    if (!p) return 0;
    for (int32_t i = 0; i < shadow_State.casterCount && g_receiverCount < SHADOW_MESH_SLOTS; ++i) {
        const ShadowCaster& c = shadow_State.casters[i];
        if (c.indoor || c.kind != 1 || !c.hasTexture || !c.object || (c.object->flags & DCB_HELD)) continue;
        if (c.textureIndex >= shadow_State.textureCount) continue;
        const float d[3] = {c.renderPosition[0] - p[0], c.renderPosition[1] - p[1], c.renderPosition[2] - p[2]};
        if (std::fabs(d[0]) > r + 16 || std::fabs(d[1]) > r + 16 || std::fabs(d[2]) > r + 16) continue;
        const float along = c.lightDirection[0] * d[0] + c.lightDirection[1] * d[1] + c.lightDirection[2] * d[2];
        const float reach = r + c.projectionSize;
        // Tests the sphere against the line through the caster along the light. For light (0, -1,
        // 0), d = (3, 4, 0) and reach 2.5, along is -4 and 16 - (25 - 6.25) = -2.75: the sideways
        // distance 3 exceeds the reach. The sign of along is not tested, so receivers on the lit
        // side pass too.
        if (along * along - (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - reach * reach) < 0.0f) continue;
        if (view_State.currentValid) {
            // No further than five model radii outside any side of the main view.
            const float slack = 5.0f * float(c.modelRadius) / kFixOne;
            bool outside = false;
            for (int k = 1; k < 5 && !outside; ++k) {
                const float* pl = view_State.current.float_planes[k];
                outside =
                    pl[0] * c.renderPosition[0] + pl[1] * c.renderPosition[1] + pl[2] * c.renderPosition[2] + pl[3] <
                    -slack;
            }
            if (outside) continue;
        }
        g_receivers[g_receiverCount++] = i;
    }
    return g_receiverCount > 0;
}

void shadow_BeginReceiver() {
    // Rewinds the list, so one collection can be walked several times. Each begin needs its
    // shadow_EndReceiver, which pops the state pushed here.
    g_receiverNext = 0;
    r3d_PushStateShadow();
    if (GfxDevice* dev = device())
        for (uint32_t i : {0u, 2u, 3u}) dev->LightEnable(i, false);
}

int32_t shadow_NextForReceiver(DCB** object, int32_t* lit) {
    if (g_receiverNext >= g_receiverCount) return 0;
    const ShadowCaster& c = shadow_State.casters[g_receivers[g_receiverNext++]];
    if (object) *object = c.object;
    if (lit) *lit = c.light ? 1 : 0;
    GfxDevice* dev = device();
    GTarget* target = shadow_Target(c.textureIndex);
    // The list has already advanced and the outputs are filled, so a caller's loop still ends when
    // there is no device or target; only the device setup is left out.
    if (!dev || !target) return 1;
    const Vec3F look = lookOf(c);
    const Vec3F origin{c.renderPosition[0], c.renderPosition[1], c.renderPosition[2]};
    r3d_SetShadowProjection(&look, c.projectionSize > 0.0f ? c.projectionSize : 1.0f, &origin, &look);
    ghw_SetSysTexture(SHADOW_CASTER_SLOT, &target->texture);
    if (g_receiver) ghw_MaterialSelect(g_receiver, 0);
    dev->SetRenderState(GFXRS_AMBIENT, 0xFFFFFFFF);
    GfxLight l = {};
    // Three shader registers: position, colour, then attenuation with range. They stay zero for
    // the sun.
    float constants[12] = {};
    if (c.light && light_GetD3DLight(c.light, &l) == 0) {
        l.diffuse = pulledColour(l.diffuse, -3.0f);
        l.ambient = l.specular = {0, 0, 0, 0};
        const float position[4] = {l.position.x, l.position.y, l.position.z, 1.0f};
        const float colour[4] = {l.diffuse.r, l.diffuse.g, l.diffuse.b, 1.0f};
        const float attenuation[4] = {l.attenuation0, l.attenuation1, l.attenuation2, l.range};
        std::memcpy(constants, position, sizeof position);
        std::memcpy(constants + 4, colour, sizeof colour);
        std::memcpy(constants + 8, attenuation, sizeof attenuation);
        setMaterialColour(dev, 1.0f, 1.0f);
    } else {
        l = GfxLight{};
        l.type = GFXLIGHT_DIRECTIONAL;
        const float len = std::sqrt(look.x * look.x + look.y * look.y + look.z * look.z);
        // Pointing the light backwards brightens faces turned away from the sun. With look (0, -1,
        // 0) a floor keeps the ambient 0.75, while an underside gets 0.75 + 0.75, capped at white,
        // and is not darkened.
        l.direction = {-look.x / len, -look.y / len, -look.z / len};
        l.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        l.range = 100000.0f;
        l.attenuation0 = 1.0f;
        setMaterialColour(dev, 0.75f, 0.75f);
    }
    dev->SetLight(4, l);
    dev->LightEnable(4, true);
    dev->SetVertexShaderConstant(21, constants, 3);
    return 1;
}

void shadow_EndReceiver() {
    // Marks the list as used up, so a further shadow_NextForReceiver returns 0 until the next
    // begin or collection.
    g_receiverNext = g_receiverCount;
    r3d_PopState();
    if (GfxDevice* dev = device()) {
        for (uint32_t i : {0u, 2u, 3u}) dev->LightEnable(i, true);
        dev->LightEnable(4, false);
    }
}
