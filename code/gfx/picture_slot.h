// A picture ready to draw as one quad: its material and its size in texels. The HUD's picture
// loader fills one in place; the weapon definitions keep theirs inside the definition.
#pragma once

#include <cstdint>

class GMaterial;

// An empty slot (null material) draws nothing.
struct HudPicture {
    GMaterial* material;
    int32_t width, height;
};
