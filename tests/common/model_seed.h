// Models for the object tests without model files: a table of model descriptions that the model
// cache's reader seam turns into real nodes (points, collision box, radius, levels and their
// visual class codes), so the cache loads each once and reports it as newly loaded.
#pragma once

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "gfx/model_cache.h"

struct ModelSeed {
    char name[16];
    float min[3], max[3];
    float radius;
    int32_t levelCount;
    uint32_t levelTags[4];
    int32_t pointCount;
    ModelPoint points[8];
};

inline std::vector<ModelSeed>& modelSeeds() {
    static std::vector<ModelSeed> seeds;
    return seeds;
}

inline int32_t modelSeedReader(ModelNode* node, const char* file) {
    for (const ModelSeed& s : modelSeeds()) {
        const std::string key = std::string(s.name) + ".3DI";
        if (strcasecmp(key.c_str(), file) != 0) continue;
        auto fix = [](float v) { return static_cast<int32_t>(v * 65536.0f); };
        put_i32le(node->header.bytes + 96, fix(s.radius));
        put_i32le(node->header.bytes + 28, s.levelCount);
        node->renderModelCount = s.levelCount;
        for (int l = 0; l < 4; ++l) put_u32le(node->header.bytes + 64 + 4 * l, s.levelTags[l]);
        node->collision = new CollisionModel{};
        for (int a = 0; a < 3; ++a) {
            put_i32le(node->collision->head + 24 + 8 * a, fix(s.min[a]));
            put_i32le(node->collision->head + 28 + 8 * a, fix(s.max[a]));
        }
        if (s.pointCount > 0) {
            node->points = new uint8_t[size_t(s.pointCount) * MODEL_POINT_SIZE];
            std::memcpy(node->points, s.points, size_t(s.pointCount) * MODEL_POINT_SIZE);
            node->pointCount = s.pointCount;
        }
        return 0;
    }
    return -1;
}

// Adds a model description that model_Load finds by name from now on.
inline void model_SeedAdd(const ModelSeed& seed) {
    modelSeeds().push_back(seed);
    model_SetReader(modelSeedReader);
}
// Forgets every description and frees every cached model.
inline void model_SeedClear() {
    modelSeeds().clear();
    model_FreeAll();
    model_SetReader(modelSeedReader);
}
