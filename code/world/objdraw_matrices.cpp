// The matrices functions of the built-in visual classes: the same parts the draws place, as
// fixed-point world matrices for segment queries, collision, tree effects and round tracing.
// None of them sways or flashes: only what the object's words decide shows here.
#include <algorithm>
#include <vector>

#include "character/organic_pose.h"
#include "engine/bytes.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "world/bone.h"
#include "world/class_fns.h"
#include "world/dcb.h"
#include "world/objdraw.h"

namespace {

std::vector<FixMatrix> g_parts(kObjdrawPaletteSlots);
MatrixF g_matrixPose[kPoseParts];

// The part count of the render data as the palette serves it: the palette grows (rarely) to hold
// every part of a larger collision model, whose parts past kObjdrawParts stay hidden.
int32_t partsOf(const void* renderData) {
    const auto* cm = static_cast<const CollisionModel*>(renderData);
    const int32_t n = cm ? std::max(0, cm->partCount) : 0;
    if (size_t(n) > g_parts.size()) g_parts.resize(size_t(n));
    return std::min(n, kObjdrawParts);
}

void setPart(int32_t i, const FixMatrix& m, bool hidden) {
    FixMatrix& p = g_parts[size_t(i)];
    p = m;
    p.m[3][0] = hidden ? 1 : 0;
    p.m[3][1] = p.m[3][2] = p.m[3][3] = 0;
}

// Every usable part takes `m` (visible); every entry past them is hidden.
FixMatrix* fillParts(const FixMatrix& m, int32_t parts) {
    for (size_t i = 0; i < g_parts.size(); ++i) setPart(int32_t(i), m, int32_t(i) >= parts);
    return g_parts.data();
}

void setPartFromFloat(int32_t i, const MatrixF& m) {
    FixMatrix f;
    math_D3DToFixMatrix(&f, &m);
    setPart(i, f, objdraw_DrawHidden(m));
}

// The pivot of collision part `part` (16.16, world axes); the origin when there is none.
FixVec collisionPivot(const void* renderData, int32_t part) {
    const auto* cm = static_cast<const CollisionModel*>(renderData);
    FixVec v{0, 0, 0};
    if (!cm || part < 0 || part >= cm->partCount || !cm->parts || !cm->parts[part].raw) return v;
    const uint8_t* raw = cm->parts[part].raw + 52;
    v.x = get_i32le(raw), v.y = get_i32le(raw + 4), v.z = get_i32le(raw + 8);
    return v;
}

FixMatrix fixTranslation(const FixVec& v) {
    FixMatrix m;
    math_TranslationFix(&m, v.x, v.y, v.z);
    return m;
}

FixMatrix fixMul(const FixMatrix& a, const FixMatrix& b) {
    FixMatrix out;
    math_MultiplyFix(&a, &b, &out);
    return out;
}

// The render level 0 of the object's model, or null.
const RenderModel* levelZero(const DCB* o) {
    return o->model && model_LevelCount(o->model) > 0 ? o->model->renderModels[0] : nullptr;
}

// Posed parts of `rm` from the draw palette filled with `base` into the part palette; parts the
// level lacks keep `base`.
FixMatrix* posedParts(const RenderModel* rm, const FixMatrix& base, int32_t parts) {
    MatrixF f;
    math_FixToD3DMatrix(&f, &base);
    for (int32_t i = 0; i < kObjdrawPaletteSlots; ++i) {
        objdraw_State.drawPalette[i] = f;
        if (i >= kObjdrawParts) objdraw_State.drawPalette[i].m[3][3] = 0.0f;
    }
    const MatrixF* bones = model_ComputeBones(rm, objdraw_State.drawPalette, nullptr);
    fillParts(base, parts);
    const int32_t posed = std::min({parts, rm->segmentCount, int32_t(kObjdrawPaletteSlots)});
    for (int32_t i = 0; i < posed; ++i) setPartFromFloat(i, bones[i]);
    return g_parts.data();
}

}  // namespace

FixMatrix* objdraw_GenericMatrices(void* renderData, DCB* o, int32_t) {
    const int32_t parts = partsOf(renderData);
    if (!o) return fillParts(FixMatrix{}, 0);
    dcb_RefreshMatrix(o);
    const RenderModel* rm = levelZero(o);
    if (o->def && o->def->second && rm) {
        o->def->second(o);
        return posedParts(rm, o->matrix, parts);
    }
    return fillParts(o->matrix, parts);
}

FixMatrix* objdraw_bldg_matrices(void* renderData, DCB* o, int32_t) {
    const int32_t parts = partsOf(renderData);
    if (!o) return fillParts(FixMatrix{}, 0);
    if (!(o->flags & DCB_STATIC_MATRIX)) math_MatrixFromPosition(&o->matrix, dcb_Placement(o));
    fillParts(o->matrix, parts);
    for (int32_t i = 1; i < parts && i < 32; ++i)
        if (o->broken_parts2 & (1u << i)) g_parts[size_t(i)].m[3][0] = 1;
    return g_parts.data();
}

FixMatrix* objdraw_ewpn_matrices(void* renderData, DCB* o, int32_t) {
    const int32_t parts = partsOf(renderData);
    if (!o) return fillParts(FixMatrix{}, 0);
    if (o->rider && o->rider->riding != o) o->rider = nullptr;
    FixMatrix base;
    math_MatrixFromPosition(&base, dcb_Placement(o));
    fillParts(base, parts);
    if (o->rider) {
        const FixVec pivot = collisionPivot(renderData, 1);
        const FixVec back{-pivot.x, -pivot.y, -pivot.z};
        const PosRecord turn{0,
                             0,
                             0,
                             int32_t(uint32_t(o->rider->yaw) - uint32_t(o->yaw)),
                             int32_t(uint32_t(o->rider->pitch) + uint32_t(o->rider->prev_pos[5])),
                             0};
        FixMatrix r;
        math_MatrixFromPosition(&r, &turn);
        const FixMatrix turret = fixMul(fixMul(fixMul(base, fixTranslation(pivot)), r), fixTranslation(back));
        for (int32_t i = 1; i <= 2 && i < parts; ++i) setPart(i, turret, false);
    }
    return g_parts.data();
}

namespace {
FixMatrix* scaledParts(void* renderData, DCB* o) {
    const int32_t parts = partsOf(renderData);
    if (!o) return fillParts(FixMatrix{}, 0);
    FixMatrix m;
    const int32_t scale = objdraw_ObjectScale(o);
    if (scale && scale != kFixOne) math_MatrixFromPositionScaled(&m, dcb_Placement(o), scale);
    else math_MatrixFromPosition(&m, dcb_Placement(o));
    return fillParts(m, parts);
}
}  // namespace

FixMatrix* objdraw_tree_matrices(void* renderData, DCB* o, int32_t) { return scaledParts(renderData, o); }
FixMatrix* objdraw_tgrp_matrices(void* renderData, DCB* o, int32_t) { return scaledParts(renderData, o); }

FixMatrix* objdraw_door_matrices(void* renderData, DCB* o, int32_t) {
    const int32_t parts = partsOf(renderData);
    if (!o) return fillParts(FixMatrix{}, 0);
    FixMatrix base;
    if (o->flags & DCB_STATIC_MATRIX) base = o->matrix;
    else math_MatrixFromPosition(&base, dcb_Placement(o));
    const RenderModel* rm = levelZero(o);
    if (!rm) return fillParts(base, parts);
    objdraw_SetDoorRegisters(o);
    return posedParts(rm, base, parts);
}

FixMatrix* objdraw_bfst_matrices(void* renderData, DCB* o, int32_t) {
    const int32_t parts = partsOf(renderData);
    if (!o) return fillParts(FixMatrix{}, 0);
    const PosRecord at{o->pos[0], o->pos[1], o->pos[2], o->yaw, 0, o->roll};
    MatrixF world;
    math_ObjectMatrixF(&world, &at);
    int32_t n = 0;
    const RenderModel* rm = levelZero(o);
    if (o->anim) {
        // The skeleton's joints are the pivots of the model's parts (world axes, 16.16).
        AnimSkinJoint joints[kPoseParts];
        ModelPartInfo info[kPoseParts];
        const int32_t count = model_GetParts(rm, info, kPoseParts);
        for (int32_t i = 0; i < count; ++i)
            joints[i] = {int32_t(info[i].pivot[2] * 65536.0f), int32_t(-info[i].pivot[0] * 65536.0f),
                         int32_t(info[i].pivot[1] * 65536.0f), info[i].parent};
        n = std::clamp(anim_EvalSkinMatrices(o->anim, g_matrixPose, joints, count), 0, int32_t(kPoseParts));
    }
    fillParts(FixMatrix{}, parts);
    for (int32_t i = 0; i < parts && i < kPoseParts; ++i) {
        MatrixF m;
        if (i < n) m = g_matrixPose[i];
        else math_IdentityF(&m);
        setPartFromFloat(i, math_MultiplyF(&m, &world));
    }
    return g_parts.data();
}

FixMatrix* objdraw_SkinMatrices(void* renderData, DCB* o, int32_t) {
    const int32_t parts = partsOf(renderData);
    if (!o) return fillParts(FixMatrix{}, 0);
    organic_ComputePose(g_matrixPose, o, nullptr, nullptr, nullptr);
    fillParts(FixMatrix{}, parts);
    for (int32_t i = 0; i < parts && i < kPoseParts; ++i) setPartFromFloat(i, g_matrixPose[i]);
    return g_parts.data();
}
