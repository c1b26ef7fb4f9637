// A view straight down for pixel tests of things lying on the ground: render x across the
// screen, render z up it, `reach` units from the centre to each edge, no depth test.
#pragma once

#include <vector>

#include "gfx/ghw.h"
#include "platform/gfxdev.h"

namespace rendertest {

inline void TopView(float reach) {
    GfxDevice* dev = ghw_GetDevice();
    GfxMatrix view = {}, identity = {};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    // Render y goes to a small depth so normals keep a direction (the lit tests normalise them).
    view.m[0][0] = 1.0f / reach, view.m[2][1] = 1.0f / reach, view.m[1][2] = 0.001f;
    view.m[3][2] = 0.5f, view.m[3][3] = 1.0f;
    dev->SetTransform(GFXTS_VIEW, view);
    dev->SetTransform(GFXTS_PROJECTION, identity);
    dev->SetRenderState(GFXRS_ZENABLE, 0);
}

// The red channel of the pixel at a clip-space position of a width x height snapshot.
inline uint32_t RedAt(const std::vector<uint32_t>& shot, int width, int height, float clipX, float clipY) {
    const int x = int((clipX + 1) * 0.5f * width), y = int((1 - clipY) * 0.5f * height);
    return (shot[size_t(y * width + x)] >> 16) & 0xFF;
}

}  // namespace rendertest
