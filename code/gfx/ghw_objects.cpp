/*
 * Connects the texture, material and 2D drawing modules to the device code, which reaches them
 * only through a hook set and an interface table. Installing takes the current hook set, replaces
 * the entries these modules serve and stores the set back. One of the hooks is the table filler,
 * so the slots are written later, when the holder of the hooks calls it with a table.
 */
#include "gfx/ghw_objects.h"

#include "gfx/draw2d.h"
#include "gfx/ghw_local.h"
#include "gfx/image.h"
#include "gfx/material.h"
#include "gfx/target.h"
#include "gfx/texture.h"

template <class Fn>
static void* slotOf(Fn* fn) {
    return reinterpret_cast<void*>(fn);
}

// The interface-table slots of textures, materials and 2D drawing.
static void fillInterface(Ghw* table) {
    // Slot numbers are fixed positions that must match what callers of the table index. Numbers
    // skipped here, such as 22, 24 and 27, keep whatever the table already holds.
    void** s = table->slot;
    s[15] = slotOf(&ghw_TextureCreateFromFile);
    s[16] = slotOf(&ghw_TextureCreateFromPixels);
    s[17] = slotOf(&ghw_TextureCreateFromFileInMemory);
    s[18] = slotOf(&ghw_TextureCreateFromIndexed);
    s[19] = slotOf(&ghw_TextureUpdate);
    s[20] = slotOf(&ghw_TextureFree);
    s[21] = slotOf(&ghw_MaterialCreate);
    s[23] = slotOf(&ghw_MaterialCreate2);
    s[25] = slotOf(&ghw_MaterialSelect);
    s[26] = slotOf(&ghw_MaterialFree);
    s[28] = slotOf(&ghw_SetClearColor);
    s[29] = slotOf(&ghw_SetDrawColor);
    s[31] = slotOf(&ghw_SetClearDepth);
    s[32] = slotOf(&ghw_SetDrawDepth);
    s[34] = slotOf(&ghw_SetDrawMaterial);
    s[35] = slotOf(&ghw_Clear);
    s[36] = slotOf(&ghw_MoveTo);
    s[37] = slotOf(&ghw_MoveToXY);
    s[38] = slotOf(&ghw_DrawLinePts);
    s[39] = slotOf(&ghw_DrawLine);
    s[40] = slotOf(&ghw_LineTo);
    s[41] = slotOf(&ghw_LineToXY);
    s[42] = slotOf(&ghw_DrawPrimitive);
    s[43] = slotOf(&ghw_DrawIndexedPrimitive);
    s[44] = slotOf(&ghw_DrawTexturedRect);
}

void ghw_InstallObjectHooks() {
    // Starting from the current set is what preserves hooks that are not assigned below.
    GhwObjectHooks h = ghw_ObjectHooks();
    h.freeAllImages = ghw_ImageFreeAll;
    h.logImages = ghw_LogImages;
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
    h.releaseTargets = ghw_ReleaseTargetsAndCubes;
    h.restoreTargets = ghw_RestoreCubesAndTargets;
    h.fillInterface = fillInterface;
    ghw_SetObjectHooks(h);
}
