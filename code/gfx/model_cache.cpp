/*
 * Keeps the loaded models in one linked list, model_State.list, and runs the life cycle of what
 * hangs on it. model_Load finds a node by its normalised name, or links a new one and has the
 * reader fill it; the blend masks and placeholder clamp set beforehand serve that read and return
 * to their defaults once it succeeds. model_InitSystem empties the list, so models are loaded
 * after it, and model_BuildMaterials then walks whatever is listed. The checksum array is a
 * snapshot that does not follow later loads. Several accessors decode their values straight from
 * the file bytes a node keeps.
 */
#include "gfx/model_cache.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/bytes.h"
#include "engine/mem.h"
#include "gfx/model_device.h"
#include "gfx/model_local.h"
#include "gfx/model_material.h"
#include "gfx/model_pool.h"
#include "gfx/shader.h"

ModelState model_State;

// Nothing is freed here: the list head is simply overwritten, so listed nodes have to be released
// first. The generation count starts over as well.
void model_Reset() { model_State = ModelState{}; }

namespace {

constexpr size_t kNameBuffer = 128;
constexpr size_t kKeyChars = 31;

int32_t g_colorVariant = 0;
// These two defaults leave a blend word as it is: OR with 0, AND with all ones.
uint32_t g_orMask = 0;
uint32_t g_andMask = 0xFFFFFFFFu;
int32_t g_placeholderClamp = 1;
uint32_t g_textureFlags = 0;
// Model textures get their device textures (the menus' model scenes draw before any mission
// start sets the switch); a dedicated server's mission start turns it off.
int32_t g_envOption = 1;
uint32_t* g_checksums = nullptr;
int32_t g_checksumCount = 0;
void (*g_loadRefresh)() = nullptr;
ModelReader g_reader = nullptr;

// The stored key of a name: a bounded copy with everything from the first '.' replaced by
// ".3DI" (or ".3DI" appended), cut to the 31 characters a node keeps. Lookup and storage use the
// same form, so a long name is read once.
void modelKey(const char* name, char key[32], char file[kNameBuffer]) {
    // The length is bounded, so a name that fills the buffer without a terminator is not read past
    // its 127th character.
    const size_t len = strnlen(name, kNameBuffer - 1);
    const char* dot = static_cast<const char*>(std::memchr(name, '.', len));
    size_t stem = dot ? size_t(dot - name) : len;
    // Four characters of ".3DI" and the terminator must still fit, so the stem stops at 123 of the
    // 128 bytes.
    if (stem > kNameBuffer - 5) stem = kNameBuffer - 5;
    std::memcpy(file, name, stem);
    std::memcpy(file + stem, ".3DI", 5);
    // A 40-character stem gives a 44-character file name but a 31-character key without its
    // extension. Names that agree in those 31 characters therefore share one node.
    const size_t keyLen = std::min(std::strlen(file), kKeyChars);
    std::memcpy(key, file, keyLen);
    key[keyLen] = 0;
}

void unlinkNode(ModelNode* node) {
    // Walking the links rather than the nodes lets the head and inner nodes be removed the same
    // way. A node that is not listed changes nothing.
    for (ModelNode** p = &model_State.list; *p; p = &(*p)->next) {
        if (*p != node) continue;
        *p = node->next;
        --model_State.listCount;
        return;
    }
}

void freeNode(ModelNode* node) {
    // The materials and the node's own resources go while the node still exists; the delete has to
    // stay last.
    model_FreeOverlayMaterials(node);
    unlinkNode(node);
    model_ReleaseNode(node);
    delete node;
}

void freeModels() {
    while (model_State.list) freeNode(model_State.list);
    // The count moves once per bulk free, even when the list was empty; the single free after a
    // failed load leaves it alone.
    ++model_State.generation;
}

void freeChecksums() {
    model_HeapFree(g_checksums);
    g_checksums = nullptr;
    g_checksumCount = 0;
}

// A model's entry of the checksum array: the sum of its four checksums.
uint32_t modelSum(const ModelNode* m) {
    // Adding as unsigned makes the sum wrap modulo 2^32 instead of overflowing a signed type.
    return uint32_t(m->checksumVertices) + uint32_t(m->checksumTextures) + uint32_t(m->checksumCollision) +
           uint32_t(m->checksumRender);
}

// 16.16 fixed point to float: 0x18000 (98304) becomes 1.5.
float fixToFloat(int32_t v) { return static_cast<float>(v) / 65536.0f; }

}  // namespace

void model_SetCaps(const GhwCaps& caps) {
    model_State.caps = {caps.hwTnL ? 1 : 0, caps.hwVertexShaders ? 1 : 0, caps.hwPixelShaders ? 1 : 0,
                        caps.paletteSkinning ? 1 : 0, caps.cubeMaps ? 1 : 0};
}

// An index outside 0..2 selects variant 0 rather than the nearest valid one.
void model_SetColorVariant(int32_t index) { g_colorVariant = index < 0 || index > 2 ? 0 : index; }
int32_t model_ColorVariant() { return g_colorVariant; }

void model_SetLoadOptions(uint32_t orMask, uint32_t clearMask) {
    g_orMask = orMask;
    // The mask is kept inverted, ready for an AND: a clearMask of 0x4 is stored as 0xFFFFFFFB.
    g_andMask = ~clearMask;
}
void model_SetTextureDetail(int32_t level) { g_textureFlags = level == 2 ? 0x20000u : level == 1 ? 0x10000u : 0u; }
void model_SetEnvOption(int32_t on) { g_envOption = on; }
// Because of the complement, -1 is the one value that stores 0; passing 0 stores -1, which is
// non-zero.
void model_SetPlaceholderClamp(int32_t value) { g_placeholderClamp = ~value; }
void model_MarkNoChecksum(ModelNode* model) {
    if (model) model->excludeChecksums = 1;
}
uint32_t model_LoadOrMask() { return g_orMask; }
uint32_t model_LoadAndMask() { return g_andMask; }
uint32_t model_TextureFlags() { return g_textureFlags; }
int32_t model_EnvOption() { return g_envOption; }
int32_t model_PlaceholderClamp() { return g_placeholderClamp; }

void model_SetLoadRefresh(void (*refresh)()) { g_loadRefresh = refresh; }
void model_SetReader(ModelReader reader) { g_reader = reader; }

ModelNode* model_Load(const char* name, int32_t* loadedNow) {
    // Cleared before any return, so a cache hit and every failure report 0.
    if (loadedNow) *loadedNow = 0;
    if (!name || !name[0]) return nullptr;
    char key[32], file[kNameBuffer];
    modelKey(name, key, file);
    for (ModelNode* m = model_State.list; m; m = m->next)
        if (strcasecmp(m->name, key) == 0) return m;

    ModelNode* node = new (std::nothrow) ModelNode{};
    if (!node) return nullptr;
    // The node is named and linked before its file is read, so the failure path below can undo
    // everything through freeNode.
    std::memcpy(node->name, key, sizeof key);
    node->blendOr = g_orMask;
    node->blendAnd = g_andMask;
    node->next = model_State.list;
    model_State.list = node;
    ++model_State.listCount;

    // The reader gets the long file name, not the cut key, so names over 31 characters still open
    // the right file.
    const int32_t rc = g_reader ? g_reader(node, file) : model_ReadFile(node, file);
    if (rc != 0) {
        freeNode(node);
        return nullptr;
    }
    // The one-shot switches are used up only here. A cache hit or a failed read leaves them set
    // for the next call.
    if (loadedNow) *loadedNow = 1;
    g_placeholderClamp = 1;
    g_orMask = 0;
    g_andMask = 0xFFFFFFFFu;
    return node;
}

// New nodes go to the head of the list, so the most recently loaded model comes first in this
// array.
void model_BuildChecksums() {
    freeChecksums();
    int32_t count = 0;
    for (const ModelNode* m = model_State.list; m; m = m->next)
        if (!m->excludeChecksums) ++count;
    if (!count) return;
    g_checksums = static_cast<uint32_t*>(model_HeapAlloc(int64_t(count) * 4, "GPM Checksums"));
    if (!g_checksums) return;
    int32_t i = 0;
    for (const ModelNode* m = model_State.list; m; m = m->next)
        if (!m->excludeChecksums) g_checksums[i++] = modelSum(m);
    // The count is set last: when the list is empty or the allocation fails, the array stays null
    // with a count of 0.
    g_checksumCount = count;
}

void model_BuildChecksumsByName() {
    freeChecksums();
    std::vector<const ModelNode*> models;
    for (const ModelNode* m = model_State.list; m; m = m->next)
        if (!m->excludeChecksums) models.push_back(m);
    if (models.empty()) return;
    // The cache holds a name once (without regard to case): no two models tie.
    std::sort(models.begin(), models.end(),
              [](const ModelNode* a, const ModelNode* b) { return strcasecmp(a->name, b->name) < 0; });
    g_checksums = static_cast<uint32_t*>(model_HeapAlloc(int64_t(models.size()) * 4, "GPM Checksums"));
    if (!g_checksums) return;
    for (size_t i = 0; i < models.size(); ++i) g_checksums[i] = modelSum(models[i]);
    g_checksumCount = int32_t(models.size());
}

void model_FreeChecksums() { freeChecksums(); }

void model_GetChecksums(const uint32_t** sums, int32_t* count) {
    // The array is only lent out; the next build or free of the checksums invalidates the pointer.
    if (sums) *sums = g_checksums;
    if (count) *count = g_checksumCount;
}

void model_InitSystem(uint32_t switches) {
    freeModels();
    model_ReleaseBuffers();
    model_ClearPassSets();
    GhwCaps caps = ghw_CurrentCaps();
    // The bits edit a local copy of the device's caps. Switches of 5 (bits 0 and 2), for example,
    // turn off hardware transform and pixel shaders. The result is stored before the shaders are
    // built.
    if (switches & 1) caps.hwTnL = 0;
    if (switches & 2) caps.hwVertexShaders = 0;
    if (switches & 4) caps.hwPixelShaders = 0;
    if (switches & 8) caps.paletteSkinning = 0;
    model_SetCaps(caps);
    shader_CopyCaps(switches);
    shader_BuildVertexShaders();
    shader_BuildPixelShaders();
}

void model_CreateBuffers() {
    model_BuildPools();
    model_CreateSkinBuffers();
}

void model_BuildMaterials() {
    model_CreateSharedMaterials();
    model_BuildSystemPassSets();
    for (ModelNode* m = model_State.list; m; m = m->next) {
        model_BuildMeshPasses(m);
        if (g_loadRefresh) g_loadRefresh();
    }
    // This replaces any earlier array with one in list order, so a caller that needs name order
    // calls model_BuildChecksumsByName afterwards.
    model_BuildChecksums();
}

void model_FreeMaterials() {
    model_ClearPassSets();
    for (ModelNode* m = model_State.list; m; m = m->next) model_FreeOverlayMaterials(m);
    model_FreeSharedMaterials();
    freeChecksums();
}

void model_ClearVBFlags() {
    // The flags drop together with the buffers, so no node goes on claiming buffers that were
    // released.
    for (ModelNode* m = model_State.list; m; m = m->next) m->hasBuffers = 0;
    model_ReleaseBuffers();
}

void model_FreeAll() {
    freeModels();
    freeChecksums();
    model_ReleaseBuffers();
    shader_FreePixelShaders();
    shader_FreeVertexShaders();
}

void model_DeviceLost() {
    model_ReleaseBuffers();
    shader_FreePixelShaders();
    shader_FreeVertexShaders();
}

void model_DeviceRestored() {
    shader_BuildVertexShaders();
    shader_BuildPixelShaders();
    model_CreateSharedMaterials();
    // model_DeviceLost leaves these flags set, so they are cleared here before the pools are built
    // again. No model file is read again, and the checksums stay as they were.
    for (ModelNode* m = model_State.list; m; m = m->next) m->hasBuffers = 0;
    model_BuildPools();
    model_CreateSkinBuffers();
    model_ClearPassSets();
    model_BuildSystemPassSets();
    for (ModelNode* m = model_State.list; m; m = m->next) model_RebuildPasses(m);
}

// ---- accessors

const ModelPoint* model_FindPoint(const ModelNode* model, const char* name) {
    if (!model || !name || !name[0] || !model->points) return nullptr;
    const ModelPoint* points = reinterpret_cast<const ModelPoint*>(model->points);
    // The compare stops at the field's 16 bytes, so a stored name may fill it without a
    // terminator, and a longer query matches on its first 16 characters. With duplicate names the
    // first point wins.
    for (int32_t i = 0; i < model->pointCount; ++i)
        if (strncasecmp(points[i].name, name, sizeof points[i].name) == 0) return &points[i];
    return nullptr;
}

int32_t model_PointNumber(const ModelNode* model, const ModelPoint* point) {
    if (!model || !point || !model->points) return 0;
    const ptrdiff_t i = point - reinterpret_cast<const ModelPoint*>(model->points);
    // Numbers start at 1 so that 0 can mean "not a point of this model": the third point, index 2,
    // gives 3.
    return i >= 0 && i < model->pointCount ? static_cast<int32_t>(i) + 1 : 0;
}

const ModelPoint* model_GetPoint(const ModelNode* model, int32_t number) {
    if (!model || !model->points || number < 1 || number > model->pointCount) return nullptr;
    return reinterpret_cast<const ModelPoint*>(model->points) + (number - 1);
}

void model_GetBounds(const ModelNode* model, float min[3], float max[3]) {
    // The collision head's box: min x, max x, min y, max y, min z, max z (16.16) at 24.
    const uint8_t* box = model && model->collision ? model->collision->head + 24 : nullptr;
    for (int i = 0; i < 3; ++i) {
        // Each axis takes 8 bytes, minimum first, so y (i = 1) comes from head bytes 32 and 36.
        min[i] = box ? fixToFloat(get_i32le(box + 8 * i)) : 0.0f;
        max[i] = box ? fixToFloat(get_i32le(box + 8 * i + 4)) : 0.0f;
    }
}

float model_GetRadius(const ModelNode* model) { return model ? fixToFloat(get_i32le(model->header.bytes + 96)) : 0.0f; }

int32_t model_LevelCount(const ModelNode* model) {
    if (!model) return 0;
    // The file's count is forced into 0..MODEL_MAX_LEVELS, which lets callers use it directly as a
    // loop bound.
    return model->renderModelCount < 0 ? 0 : std::min(model->renderModelCount, int32_t(MODEL_MAX_LEVELS));
}

int32_t model_LevelThreshold(const ModelNode* model, int32_t level) {
    // The test is against the four header slots, not the model's level count, so a threshold can
    // be read for a level the model lacks. Level 2 reads byte 88.
    return model && level >= 0 && level < 4 ? get_i32le(model->header.bytes + 80 + 4 * level) : 0;
}

uint32_t model_LevelTag(const ModelNode* model, int32_t level) {
    if (!model || level < 0 || level >= model_LevelCount(model)) return 0;
    return get_u32le(model->header.bytes + 64 + 4 * level);
}

void model_SetLevelTag(ModelNode* model, int32_t level, uint32_t code) {
    // This edits the node's header copy in memory, so everyone sharing the cached model sees the
    // new code.
    if (model && level >= 0 && level < model_LevelCount(model)) put_u32le(model->header.bytes + 64 + 4 * level, code);
}

void model_SetLevelDraw(ModelNode* model, int32_t level, ModelDrawFn draw) {
    // A slot may be bound for any level up to the maximum, even one beyond model_LevelCount.
    if (model && level >= 0 && level < MODEL_MAX_LEVELS) model->levelDraw[level] = draw;
}
ModelDrawFn model_GetLevelDraw(const ModelNode* model, int32_t level) {
    return model && level >= 0 && level < MODEL_MAX_LEVELS ? model->levelDraw[level] : nullptr;
}
void model_SetMatricesFn(ModelNode* model, ModelMatricesFn matrices) {
    if (model) model->matricesFn = matrices;
}
ModelMatricesFn model_GetMatricesFn(const ModelNode* model) { return model ? model->matricesFn : nullptr; }
