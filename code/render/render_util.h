// Small helpers several of the renderer's modules share: the fixed-point to render-space scale,
// the views' clear depth and releasing a material slot.
#pragma once

#include <cstdint>

#include "gfx/material.h"

// Render space measures lengths in world units: a 16.16 coordinate times this.
constexpr float kRenderUnitsPerFix = 1.0f / 65536.0f;

// The depth the views' targets clear to: the far end of the world viewports' depth range.
constexpr float kViewClearDepth = 0.999969482421875f;

// Frees a material the module owns (if any) and clears the slot.
inline void render_FreeMaterial(GMaterial*& m) {
    if (m) ghw_MaterialFree(m);
    m = nullptr;
}
