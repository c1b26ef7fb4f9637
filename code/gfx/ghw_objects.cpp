#include "gfx/ghw_objects.h"

#include "gfx/draw2d.h"
#include "gfx/ghw_local.h"
#include "gfx/material.h"
#include "gfx/texture.h"

void ghw_InstallObjectHooks() {
    GhwObjectHooks h = ghw_Hooks();
    h.freeAllMaterials = ghw_MaterialFreeAll;
    h.freeAllTextures = ghw_TextureFreeAll;
    h.create2DBuffers = ghw_Create2DBuffers;
    h.release2DBuffers = ghw_Release2DBuffers;
    h.discard2DBuffers = ghw_Discard2DBuffers;
    h.setTextureLimits = ghw_TextureSetLimits;
    h.setMaterialStages = ghw_MaterialSetStages;
    h.clearSystemTextures = ghw_ClearSystemTextures;
    h.resetPerFrameTotals = ghw_TextureResetFrameTotals;
    h.textureBytes = ghw_TextureBytes;
    h.materialCreate = ghw_MaterialCreate;
    h.setClearDepth = ghw_SetClearDepth;
    ghw_SetObjectHooks(h);
}
