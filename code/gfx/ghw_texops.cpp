#include "gfx/ghw.h"

bool ghw_CanModulate2x() {
    GhwDevice& d = ghw_Device();
    GfxDeviceCaps c{};
    if (!d.m_pD3D || d.m_pD3D->GetDeviceCaps(d.adapter, &c) != GFX_OK) return false;
    // Texture-operation capability bits are numbered from the operation one below them.
    return (c.textureOpCaps & (1u << (GFXTOP_MODULATE2X - 1))) != 0;
}
