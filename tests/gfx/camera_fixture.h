// The render core's camera at the world origin looking along render +z (world +x), 90 degrees
// wide, over a viewport of the given size.
#pragma once

#include "gfx/r3d.h"

namespace gfxtest {

inline void LookAlongZ(int32_t width = 64, int32_t height = 48) {
    MatrixF view{};
    for (int i = 0; i < 4; ++i) view.m[i][i] = 1.0f;
    r3d_MissionInit(1000.0f);
    r3d_SetViewport(0, 0, width, height);
    r3d_SetCamera(&view, 90.0f);
}

}  // namespace gfxtest
