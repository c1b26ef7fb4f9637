// The visual class tables (vehicle visuals, searched first, and the built-in visuals whose first
// row is the default) and their lookups.
#include "ai/ai.h"
#include "render/noop.h"
#include "weapons/emplaced.h"
#include "weapons/ord.h"
#include "world/class_fns.h"
#include "world/classes.h"

namespace {
constexpr DrawPrepFn kNoPrep = render_NoOp;
constexpr MatricesFn kNoMatrices = wpn_std_null;

constexpr uint32_t code(const char (&name)[5]) {
    return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) | (uint32_t(uint8_t(name[2])) << 8) |
           uint32_t(uint8_t(name[3]));
}

const VisualClass kVehicleVisuals[] = {
    {code("tvrk"), gunship_Draw, gunship_SetModelControls, gunship_RenderMatrix},
    {code("chel"), aiveh_HeloDraw, aiveh_HeloDrawPrep, objdraw_GenericMatrices},
    {code("cveh"), aiveh_GroundDraw, aiveh_GroundDrawPrep, objdraw_GenericMatrices},
    {code("cpln"), aiveh_PlaneDraw, aiveh_PlaneDrawPrep, objdraw_GenericMatrices},
    {code("tgrp"), objdraw_tgrp_draw, kNoPrep, objdraw_tgrp_matrices},
    {code("aitv"), aigunship_Draw, aigunship_SetModelControls, gunship_RenderMatrix},
};

const VisualClass kVisuals[] = {
    {code("gnrc"), objdraw_GenericDraw, kNoPrep, objdraw_GenericMatrices},
    {code("bldg"), objdraw_bldg_draw, kNoPrep, objdraw_bldg_matrices},
    {code("ewpn"), objdraw_ewpn_draw, kNoPrep, objdraw_ewpn_matrices},
    {code("gnrc"), objdraw_GenericDraw, kNoPrep, objdraw_GenericMatrices},
    {code("org0"), objdraw_SkinDraw, objdraw_SetSkinLighting, objdraw_SkinMatrices},
    {code("pwp0"), objdraw_pwp0_draw, kNoPrep, kNoMatrices},
    {code("door"), objdraw_door_draw, kNoPrep, objdraw_door_matrices},
    {code("tree"), objdraw_tree_draw, kNoPrep, objdraw_tree_matrices},
    {code("bone"), objdraw_SkinDraw, objdraw_SetSkinLighting, objdraw_SkinMatrices},
    {code("bfst"), objdraw_bfst_draw, objdraw_SetSkinLighting, objdraw_bfst_matrices},
    {code("ewep"), ord_GunDraw, ord_GunPose, objdraw_GenericMatrices},
    {code("trcr"), objdraw_GenericDraw, round_TracerDrawPrep, objdraw_GenericMatrices},
    {code("lndm"), ord_LandmineDraw, kNoPrep, objdraw_GenericMatrices},
};
}  // namespace

std::span<const VisualClass> objdraw_VehicleVisuals() { return kVehicleVisuals; }
std::span<const VisualClass> objdraw_Visuals() { return kVisuals; }

uint32_t objdraw_PackCode(const char* name) {
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t c = name ? static_cast<uint8_t>(name[i]) : 0;
        packed |= uint32_t(c) << (24 - 8 * i);
        if (!c) break;
    }
    return packed;
}

const VisualClass* objdraw_FindVisualRow(uint32_t packed) {
    for (const VisualClass& row : kVehicleVisuals)
        if (row.code == packed) return &row;
    for (const VisualClass& row : kVisuals)
        if (row.code == packed) return &row;
    return &kVisuals[0];
}

void objdraw_FindVisualClass(uint32_t packed, DrawFn* draw, DrawPrepFn* second) {
    const VisualClass* row = objdraw_FindVisualRow(packed);
    if (draw) *draw = row->draw;
    if (second) *second = row->second;
}

MatricesFn objdraw_GetMatrixFn(uint32_t packed) { return objdraw_FindVisualRow(packed)->matrices; }
