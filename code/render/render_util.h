// Small helpers several of the renderer's modules share: reading a number from a settings word,
// the fixed-point to render-space scale, the views' clear depth and releasing a material slot.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "gfx/material.h"

// Render space measures lengths in world units: a 16.16 coordinate times this.
constexpr float kRenderUnitsPerFix = 1.0f / 65536.0f;

// The depth the views' targets clear to: the far end of the world viewports' depth range.
constexpr float kViewClearDepth = 0.999969482421875f;

// A decimal integer of a file word: 0 for null or no digits, saturated at the int32 range.
inline int32_t render_WordInt(const char* s) {
    if (!s) return 0;
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    if (end == s) return 0;
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Frees a material the module owns (if any) and clears the slot.
inline void render_FreeMaterial(GMaterial*& m) {
    if (m) ghw_MaterialFree(m);
    m = nullptr;
}
