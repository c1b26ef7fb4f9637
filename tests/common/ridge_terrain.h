// A terrain for tests: flat at height 0, with a ridge 4.0 high over x 4.0 to 9.0 (depth columns 4
// to 8, one whole block of the terrain ray's coarse heights), across every row. It is cleared when
// the fixture goes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/mem.h"
#include "terrain/trn.h"

namespace testutil {

struct RidgeTerrain {
    RidgeTerrain() {
        clear();
        const size_t n = size_t{TRN_MAP_SIZE} * TRN_MAP_SIZE;
        trn_State.map.depth = static_cast<uint16_t*>(mem_AllocNamed(n * 2, 16, 0, "test depth"));
        for (size_t i = 0; i < n; ++i)
            trn_State.map.depth[i] = (i % TRN_MAP_SIZE) >= 4 && (i % TRN_MAP_SIZE) <= 8 ? 256 * 4 : 0;
        for (auto& row : trn_State.map.sectors)
            for (int32_t& e : row) e = 1;
        trn_State.map.wrapMaskX = trn_State.map.wrapMaskY = -16;
        trn_State.map.scale = 128;
        trn_BuildHeightPyramid();
    }
    ~RidgeTerrain() { clear(); }
    RidgeTerrain(const RidgeTerrain&) = delete;
    RidgeTerrain& operator=(const RidgeTerrain&) = delete;
    static void clear() {
        trn_Reset();
        trn_ResetSettings();
    }
};

}  // namespace testutil
