// A model for the destruction and debris tests and benches, built in memory: a first render level
// of N parts whose pivots are given (renderer axes: x = -world y, y = world z, z = world x) and a
// list of named user points (world axes, model space). Nothing in it can be drawn.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "platform/bytes.h"

namespace fixtures {

struct PartsModel {
    std::vector<std::array<uint8_t, 72>> raw;
    std::vector<ModelSegment> segments;
    std::vector<ModelPoint> points;
    RenderModel rm{};
    ModelNode node{};

    // `pivots` in whole units, renderer axes; part 0 is the body that stays.
    PartsModel(const std::vector<std::array<float, 3>>& pivots,
               const std::vector<std::pair<std::string, std::array<int32_t, 3>>>& namedPoints = {}) {
        raw.resize(pivots.size());
        segments.resize(pivots.size());
        for (size_t i = 0; i < pivots.size(); ++i) {
            raw[i].fill(0);
            for (int a = 0; a < 3; ++a) put_f32le(raw[i].data() + 28 + 4 * a, pivots[i][a]);
            segments[i].raw = raw[i].data();
        }
        rm.segments = segments.data();
        rm.segmentCount = static_cast<int32_t>(segments.size());
        node.renderModels[0] = &rm;
        node.renderModelCount = 1;
        for (const auto& [name, pos] : namedPoints) {
            ModelPoint p{};
            std::snprintf(p.name, sizeof p.name, "%s", name.c_str());
            for (int a = 0; a < 3; ++a) p.pos[a] = pos[a];
            points.push_back(p);
        }
        node.points = points.empty() ? nullptr : reinterpret_cast<uint8_t*>(points.data());
        node.pointCount = static_cast<int32_t>(points.size());
    }
    PartsModel(const PartsModel&) = delete;
    PartsModel& operator=(const PartsModel&) = delete;
};

// N parts spread one unit apart along renderer x.
inline std::vector<std::array<float, 3>> spreadParts(int32_t n) {
    std::vector<std::array<float, 3>> out;
    for (int32_t i = 0; i < n; ++i) out.push_back({static_cast<float>(i), 1.0f, 0.0f});
    return out;
}

}  // namespace fixtures
