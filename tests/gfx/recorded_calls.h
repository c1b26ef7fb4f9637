// Reading back what the null device recorded: the last value written to a state.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfxdev_null.h"

namespace gfxtest {

// The value last written to a render state, or -1 when none was.
inline int64_t lastRenderState(const std::vector<GfxCall>& calls, uint32_t state) {
    int64_t v = -1;
    for (const GfxCall& c : calls)
        if (c.op == GFXCALL_RENDERSTATE && c.a == state) v = c.b;
    return v;
}

// The value last written to a texture-stage state, or -1 when none was.
inline int64_t lastStageState(const std::vector<GfxCall>& calls, uint32_t stage, uint32_t type) {
    int64_t v = -1;
    for (const GfxCall& c : calls)
        if (c.op == GFXCALL_STAGESTATE && c.a == stage && c.b == type) v = c.c;
    return v;
}

}  // namespace gfxtest
