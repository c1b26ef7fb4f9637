#include "gfx/light.h"

static uint32_t g_colorScale = 0xFFFFFFFFu;

void light_ReleaseDevice() {}
void light_RestoreDevice() {}

void light_SetColorScale(uint32_t colour) { g_colorScale = colour; }
uint32_t light_ColorScale() { return g_colorScale; }

void light_FrameSwitches() {}
void light_FrameModes() {}

int16_t light_Alloc(const int32_t*, int32_t, uint32_t, int32_t, int32_t) { return -1; }

void light_SetFlags(int16_t, uint32_t, uint32_t) {}
void light_Free(int16_t) {}
ObjectLighting light_Objects = {};
