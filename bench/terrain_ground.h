// The rolling ground the terrain benchmarks share: a full 1024 x 1024 depth map of crossing
// waves, allocated from heaps sized for it.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/mem.h"
#include "terrain/trn.h"

namespace bench {

inline void makeRollingGround() {
    mem_SetHeapSizes(96u << 20, 8u << 20, 8u << 20);
    trn_State.map.depth = static_cast<uint16_t*>(mem_AllocNamed(1024 * 1024 * 2, 16, 0, "bench depth"));
    for (int r = 0; r < 1024; ++r)
        for (int c = 0; c < 1024; ++c)
            trn_State.map.depth[r * 1024 + c] =
                static_cast<uint16_t>(12800 + 6000 * std::sin(r * 0.02) + 6000 * std::cos(c * 0.031));
}

}  // namespace bench
