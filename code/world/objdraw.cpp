// The visual class tables (vehicle visuals, searched first, and the built-in visuals whose first
// row is the default) and their lookups.
#include "terrain/noop.h"
#include "world/class_fns.h"
#include "world/class_register.h"
#include "world/class_tables_local.h"
#include "world/classes.h"

namespace {
constexpr DrawPrepFn kNoPrep = render_NoOp;

// Packs four letters with the first in the top byte, so "gnrc" becomes 0x676E7263. The array type
// admits only four-letter literals, and the result equals objdraw_PackCode of the same name.
constexpr uint32_t code(const char (&name)[5]) {
    return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) | (uint32_t(uint8_t(name[2])) << 8) |
           uint32_t(uint8_t(name[3]));
}

}  // namespace

// Copies function pointers out of state.ai and state.weapons, so both must be filled before this
// runs; a later change to them does not reach the rows.
void objdraw_BuildTables(ClassState& state) {
    const AiClassFns& ai = state.ai;
    const WeaponClassFns& w = state.weapons;
    state.vehicleVisuals = {{
        {code("tvrk"), ai.gunshipDraw, ai.gunshipModelControls, ai.gunshipMatrix},
        {code("chel"), ai.heloDraw, ai.heloDrawPrep, objdraw_GenericMatrices},
        {code("cveh"), ai.groundDraw, ai.groundDrawPrep, objdraw_GenericMatrices},
        {code("cpln"), ai.planeDraw, ai.planeDrawPrep, objdraw_GenericMatrices},
        {code("tgrp"), objdraw_tgrp_draw, kNoPrep, objdraw_tgrp_matrices},
        {code("aitv"), ai.aiGunshipDraw, ai.aiGunshipModelControls, ai.gunshipMatrix},
    }};
    // Order matters: the first row is what objdraw_FindVisualRow returns for an unknown code, so
    // the generic drawer has to stay on top.
    state.visuals = {{
        {code("gnrc"), objdraw_GenericDraw, kNoPrep, objdraw_GenericMatrices},
        {code("bldg"), objdraw_bldg_draw, kNoPrep, objdraw_bldg_matrices},
        {code("ewpn"), objdraw_ewpn_draw, kNoPrep, objdraw_ewpn_matrices},
        {code("gnrc"), objdraw_GenericDraw, kNoPrep, objdraw_GenericMatrices},
        {code("org0"), objdraw_SkinDraw, objdraw_SetSkinLighting, objdraw_SkinMatrices},
        {code("pwp0"), objdraw_pwp0_draw, kNoPrep, ai.nullMatrices},
        {code("door"), objdraw_door_draw, kNoPrep, objdraw_door_matrices},
        {code("tree"), objdraw_tree_draw, kNoPrep, objdraw_tree_matrices},
        {code("bone"), objdraw_SkinDraw, objdraw_SetSkinLighting, objdraw_SkinMatrices},
        {code("bfst"), objdraw_bfst_draw, objdraw_SetSkinLighting, objdraw_bfst_matrices},
        {code("ewep"), w.gunDraw, w.gunPose, objdraw_GenericMatrices},
        {code("trcr"), objdraw_GenericDraw, w.tracerDrawPrep, objdraw_GenericMatrices},
        {code("lndm"), w.landmineDraw, kNoPrep, objdraw_GenericMatrices},
    }};
}

// The spans view the shared tables without copying, so they show whatever objdraw_BuildTables last
// stored there.
std::span<const VisualClass> objdraw_VehicleVisuals() { return class_Tables().vehicleVisuals; }
std::span<const VisualClass> objdraw_Visuals() { return class_Tables().visuals; }

uint32_t objdraw_PackCode(const char* name) {
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t c = name ? static_cast<uint8_t>(name[i]) : 0;
        packed |= uint32_t(c) << (24 - 8 * i);
        // Stops at the terminator so a short name is not read past its end; the missing letters
        // stay 0. "ab" gives 0x61620000, and a null name gives 0.
        if (!c) break;
    }
    return packed;
}

// Never returns null, which lets the two lookups below use the row unchecked. A code present in
// both tables resolves to the vehicle row.
const VisualClass* objdraw_FindVisualRow(uint32_t packed) {
    const ClassState& tables = class_Tables();
    for (const VisualClass& row : tables.vehicleVisuals)
        if (row.code == packed) return &row;
    for (const VisualClass& row : tables.visuals)
        if (row.code == packed) return &row;
    return &tables.visuals[0];
}

// Either output may be null when the caller wants just the other one.
void objdraw_FindVisualClass(uint32_t packed, DrawFn* draw, DrawPrepFn* second) {
    const VisualClass* row = objdraw_FindVisualRow(packed);
    if (draw) *draw = row->draw;
    if (second) *second = row->second;
}

MatricesFn objdraw_GetMatrixFn(uint32_t packed) { return objdraw_FindVisualRow(packed)->matrices; }
