/*
 * Keeps an in-memory list of models, filled by model_StandinAdd, and answers lookups from it
 * without reading a file. model_Load hands out a pointer to a listed node, and the other model
 * calls read that node or set its level tags, draw slots and matrices function. The face and light
 * calls do nothing.
 */
#include "gfx/model_standin.h"

#include <strings.h>

#include <memory>
#include <vector>

struct ModelNode {
    ModelStandin data;
    ModelDrawFn draw[4];
    ModelMatricesFn matrices;
};

namespace {
// Nodes are held by pointer so that those already handed out keep their address when the vector
// grows.
std::vector<std::unique_ptr<ModelNode>> g_models;
}

void model_StandinAdd(const ModelStandin& model) {
    // make_unique zeroes the node, so the draw slots and matrices function start null, which
    // model_Load tests.
    auto node = std::make_unique<ModelNode>();
    node->data = model;
    g_models.push_back(std::move(node));
}

// Destroys the nodes, so every model or point pointer obtained earlier dangles.
void model_StandinClear() { g_models.clear(); }

// The first match in adding order wins. *loadedNow stays 1 on repeated calls until a matrices
// function or a level 0 draw is set.
ModelNode* model_Load(const char* name, int32_t* loadedNow) {
    if (loadedNow) *loadedNow = 0;
    if (!name) return nullptr;
    for (auto& m : g_models) {
        if (strncasecmp(m->data.name, name, sizeof m->data.name) != 0) continue;
        // A model is "loaded now" the first time it is asked for.
        if (loadedNow && !m->matrices && !m->draw[0]) *loadedNow = 1;
        return m.get();
    }
    return nullptr;
}

const ModelPoint* model_FindPoint(const ModelNode* model, const char* name) {
    if (!model || !name) return nullptr;
    for (int32_t i = 0; i < model->data.pointCount && i < 8; ++i)
        if (strncasecmp(model->data.points[i].name, name, 16) == 0) return &model->data.points[i];
    return nullptr;
}

int32_t model_PointNumber(const ModelNode* model, const ModelPoint* point) {
    if (!model || !point) return 0;
    const ptrdiff_t i = point - model->data.points;
    // Numbers start at 1 so that 0 can mean none: points[2] gives 3, and model_GetPoint(3) returns
    // points[2].
    return i >= 0 && i < model->data.pointCount ? static_cast<int32_t>(i) + 1 : 0;
}

const ModelPoint* model_GetPoint(const ModelNode* model, int32_t number) {
    if (!model || number < 1 || number > model->data.pointCount) return nullptr;
    return &model->data.points[number - 1];
}

void model_GetBounds(const ModelNode* model, float min[3], float max[3]) {
    for (int i = 0; i < 3; ++i) {
        min[i] = model ? model->data.min[i] : 0.0f;
        max[i] = model ? model->data.max[i] : 0.0f;
    }
}

float model_GetRadius(const ModelNode* model) { return model ? model->data.radius : 0.0f; }
int32_t model_LevelCount(const ModelNode* model) { return model ? model->data.levelCount : 0; }
uint32_t model_LevelTag(const ModelNode* model, int32_t level) {
    return model && level >= 0 && level < model->data.levelCount ? model->data.levelTags[level] : 0;
}
void model_SetLevelTag(ModelNode* model, int32_t level, uint32_t code) {
    if (model && level >= 0 && level < model->data.levelCount) model->data.levelTags[level] = code;
}
void model_SetLevelDraw(ModelNode* model, int32_t level, ModelDrawFn draw) {
    // Checked against the four slots, not levelCount as tags are, so slots past the last level can
    // be set.
    if (model && level >= 0 && level < 4) model->draw[level] = draw;
}
ModelDrawFn model_GetLevelDraw(const ModelNode* model, int32_t level) {
    return model && level >= 0 && level < 4 ? model->draw[level] : nullptr;
}
void model_SetMatricesFn(ModelNode* model, ModelMatricesFn matrices) {
    if (model) model->matrices = matrices;
}
ModelMatricesFn model_GetMatricesFn(const ModelNode* model) { return model ? model->matrices : nullptr; }

int16_t face_Attach(DCB*, const char*) { return 0; }
void face_Detach(DCB*) {}
void face_FindOrLoadRig(const char*) {}
void light_Free(int16_t) {}
void face_SetPosition(int16_t, DCB*) {}
