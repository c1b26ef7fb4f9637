// Inside the graphics device layer only.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/ghw.h"

// The whole of a file (loose or in a pack) in *out; false when it is missing or unreadable.
bool ghw_LoadFile(const char* path, std::vector<uint8_t>* out);

// Writes a formatted line to the log.
void ghw_Logf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Fills the layer's capability record for the device in use.
void ghw_StoreCurrentCaps(const GhwCaps& caps);
// The combination table of a depth mode (rows and count); none for a mode outside 1, 2, 3, 16, 32.
struct GhwCombination {
    uint32_t display, backBuffer, depth;
    int32_t stencilBits;
    bool windowOk;
};
const GhwCombination* ghw_Combinations(int32_t depthMode, int32_t* count);
// Whether a combination row passes the three format checks of an adapter.
bool ghw_CombinationWorks(uint32_t adapter, const GhwCombination& row, bool windowed);
// The texture stages the device has (`maxTextures` of the capability record).
int32_t ghw_MaxTextures();
// Drops the adapter identifier that display-mode tests keep between calls.
void ghw_ForgetValidatedAdapter();
// Copies a surface's pixels through an image surface: the area (clipped to the surface) row after
// row until `count` pixels are written. Mode 1 converts: with a gamma ramp every format becomes
// 0x00RRGGBB through it; without one 32-bit pixels are copied unchanged and 16-bit ones expanded
// to 0x00RRGGBB. Other modes and formats copy nothing. 0, or -1 when the copy cannot be made.
int32_t ghw_CopySurfacePixels(GfxSurface* source, GfxRect area, uint32_t* pixels, int32_t count, int32_t mode,
                              const GfxGammaRamp* ramp);
