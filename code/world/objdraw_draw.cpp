// The draw functions of the built-in visual classes: each puts one matrix per model part into the
// draw palette, sets the model renderer's per-object values (control registers, frame selector 1)
// and hands the render level to the model renderer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "character/cmdact.h"
#include "character/organic_pose.h"
#include "engine/bytes.h"
#include "engine/mission_clock.h"
#include "engine/util.h"
#include "gfx/ctrlreg.h"
#include "gfx/face.h"
#include "gfx/frame_report.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "mission/cine.h"
#include "net/netmode.h"
#include "render/world_pass.h"
#include "terrain/env.h"
#include "world/bone.h"
#include "world/cam.h"
#include "world/class_fns.h"
#include "world/class_motion.h"
#include "world/dcb.h"
#include "world/element.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/objdraw.h"
#include "world/services.h"
#include "world/tick.h"
#include "world/world_state.h"

ObjdrawState objdraw_State;

void objdraw_Reset() { objdraw_State = ObjdrawState{}; }

const MatrixF* objdraw_PoseAll(const MatrixF& m, int32_t parts, uint64_t hide) {
    parts = std::clamp(parts, 0, kObjdrawParts);
    // Only the level's own parts are posed: the draw reads no palette entry beyond them.
    const int32_t posed = std::clamp(parts, 1, int32_t(kObjdrawPaletteSlots));
    for (int32_t i = 0; i < posed; ++i) {
        objdraw_State.drawPalette[i] = m;
        if (i >= parts || (i < 64 && (hide & (1ull << i)))) objdraw_State.drawPalette[i].m[3][3] = 0.0f;
    }
    return objdraw_State.drawPalette;
}

namespace {

constexpr float kAngleToRadians = 6.283185307179586f / 65536.0f;  // 16-bit angle units
MatrixF g_drawPose[kPoseParts];                                   // the people's and animated objects' own pose array
// The constant placements (objdraw_InitFixedMatrix1 and 2 build them at start-up): the half turn
// about the vertical that carried objects are held at, and the identity of the parts past an
// animation's bones.
MatrixF g_halfTurn;
MatrixF g_identity;

// The rows of the screen the posed person covers: the union of its parts' boxes as the camera sees
// them (a part without vertices of its own spans from its pivot to its farthest child's). 0 when
// no part is in the view.
int32_t drawnHeight(const RenderModel* rm, const ModelNode* model, const MatrixF* pose) {
    ModelPartInfo info[kPoseParts];
    const int32_t count = std::min({model_GetParts(rm, info, kPoseParts), rm->segmentCount, kPoseParts});
    float top = 0, bottom = 0;
    bool any = false;
    for (int32_t j = 0; j < count; ++j) {
        const ModelSegmentExtent e = model_SegmentExtent(model, rm, j);
        float lo[3], hi[3];
        const int32_t child = e.any ? -1 : e.farChild < count ? e.farChild : -1;
        if (!e.any && child < 0) continue;
        for (int a = 0; a < 3; ++a) {
            lo[a] = e.any ? e.lo[a] : std::min(info[j].pivot[a], info[child].pivot[a]);
            hi[a] = e.any ? e.hi[a] : std::max(info[j].pivot[a], info[child].pivot[a]);
        }
        float t = 0, b = 0;
        if (!r3d_ScreenRows(lo, hi, pose[j], &t, &b)) continue;
        top = any ? std::min(top, t) : t;
        bottom = any ? std::max(bottom, b) : b;
        any = true;
    }
    return any ? int32_t(std::lround(bottom - top)) : 0;
}

// The model the world pass drew a person with (its side's, or its dead one), for the frame report,
// once a frame however many passes draw the person; the note's value counts the model's textures
// that showed the grey placeholder, and its height is the person's on the screen in pixels.
void noteDrawnPerson(const DCB* p, const RenderModel* rm, const MatrixF* pose) {
    if (!framerep_State.enabled || framerep_State.noted.count(p)) return;
    const ModelNode* m = (p->flags & DCB_SHOW_DEAD) && p->model_dead ? p->model_dead : p->model;
    if (p->flags & DCB_PLAYER_SLOT) m = dcb_ChooseModel(p);
    const ModelNode* drawn = nullptr;  // the model whose level `rm` is
    for (const ModelNode* c :
         {m, static_cast<const ModelNode*>(p->model), static_cast<const ModelNode*>(p->model_dead)})
        for (int32_t l = 0; c && !drawn && l < std::min(c->renderModelCount, int32_t(MODEL_MAX_LEVELS)); ++l)
            if (c->renderModels[l] == rm) drawn = c;
    framerep_NoteOnce(p, FDRAW_PERSON, p->def ? p->def->name : "", m ? m->name : "", m ? m->placeholderTextures : 0,
                      drawn ? drawnHeight(rm, drawn, pose) : 0);
}

// The render level's part count as the palettes hold it; a level with more parts is logged once.
int32_t paletteParts(const RenderModel* rm) {
    const int32_t n = rm ? std::max(0, rm->segmentCount) : 0;
    if (n > kObjdrawParts) {
        static std::vector<const RenderModel*> logged;
        if (std::find(logged.begin(), logged.end(), rm) == logged.end()) {
            logged.push_back(rm);
            char line[96];
            std::snprintf(line, sizeof line, "Object drawing: a model of %d parts; parts past %d are not drawn", n,
                          kObjdrawParts);
            util_ErrLog(line);
        }
    }
    return std::min(n, kObjdrawParts);
}

// The palette slots the renderer reads for a level: one per segment.
int32_t slotsOf(const RenderModel* rm) {
    return rm ? std::clamp(rm->segmentCount, 0, int32_t(kObjdrawPaletteSlots)) : 0;
}

// Every usable part of the level takes `m`; its segments past the usable parts are hidden.
void fill(const RenderModel* rm, const MatrixF& m, int32_t parts) {
    const int32_t slots = slotsOf(rm);
    for (int32_t i = 0; i < slots; ++i) {
        objdraw_State.drawPalette[i] = m;
        if (i >= parts) objdraw_State.drawPalette[i].m[3][3] = 0.0f;
    }
}

void hide(uint32_t mask, int32_t parts) {
    for (int32_t i = 0; i < parts && i < 32; ++i)
        if (mask & (1u << i)) objdraw_State.drawPalette[i].m[3][3] = 0.0f;
}

uint32_t hiddenMask(const DCB* o) { return render_State.hiddenCells | o->broken_parts2; }

// The base matrix: the static matrix when the object has one, else its placement without scale.
MatrixF baseMatrix(const DCB* o) {
    MatrixF m;
    if (o->flags & DCB_STATIC_MATRIX) math_FixToD3DMatrix(&m, &o->matrix);
    else math_ObjectMatrixF(&m, dcb_Placement(o));
    return m;
}

MatrixF placedMatrix(const PosRecord& pos, int32_t scale) {
    MatrixF m;
    if (scale && scale != kFixOne) math_ObjectMatrixScaledF(&m, &pos, scale);
    else math_ObjectMatrixF(&m, &pos);
    return m;
}

void render(const RenderModel* rm, const MatrixF* palette) {
    if (rm->layoutFlags & RMODEL_SKINNED) model_DrawRenderModel(rm, palette);
    else model_Draw(rm, palette);
}

void frameSelection(const RenderModel* rm) {
    const int32_t frame = objdraw_FrameOf(rm, mission_AnimClock);
    if (frame >= 0) model_SetFrameSelector(1, frame);
}

MatrixF translation(float x, float y, float z) {
    MatrixF t;
    math_TranslationF(&t, x, y, z);
    return t;
}

MatrixF mul(const MatrixF& a, const MatrixF& b) { return math_MultiplyF(&a, &b); }

// The crown of a tree or group (part 1) turned by the sway about its own pivot; with `push` it is
// also moved along the downwash.
void sway(const RenderModel* rm, const DCB* o, int32_t shift, bool push) {
    ModelPartInfo parts[2];
    if (model_GetParts(rm, parts, 2) < 2) return;
    const int32_t at[3] = {o->pos[0], o->pos[1], o->pos[2] + 2 * kFixOne};
    int32_t force = 0, dir[3] = {0, 0, 0};
    if (!env_GetDownwashForce(at, &force, dir)) return;
    const ObjdrawSway a = objdraw_SwayAngles(world_State.tickCount, o->pos, force, shift);
    MatrixF& part = objdraw_State.drawPalette[1];
    const float w = part.m[3][3];
    const float* p = parts[1].pivot;
    MatrixF ry, rx, rz;
    math_RotationYF(&ry, float(a.y) * kAngleToRadians);
    math_RotationXF(&rx, float(a.x) * kAngleToRadians);
    math_RotationZF(&rz, float(a.z) * kAngleToRadians);
    MatrixF rotation = part;
    rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
    rotation.m[3][3] = 1.0f;
    float world[3];
    const MatrixF& base = objdraw_State.drawPalette[0];
    for (int c = 0; c < 3; ++c)
        world[c] = p[0] * base.m[0][c] + p[1] * base.m[1][c] + p[2] * base.m[2][c] + base.m[3][c];
    MatrixF m = mul(mul(mul(mul(translation(-p[0], -p[1], -p[2]), ry), rx), rz), rotation);
    m = mul(m, translation(world[0], world[1], world[2]));
    if (push) {
        // The downwash direction (16.16, world axes) in renderer axes, times F x 3 / 65536.
        const float k = float(int64_t(force) * 3) / 65536.0f / 65536.0f;
        m.m[3][0] += -float(dir[1]) * k;
        m.m[3][1] += float(dir[2]) * k;
        m.m[3][2] += float(dir[0]) * k;
    }
    m.m[3][3] = w;
    part = m;
}

// Draws `node` at level min(lod, its last level) with every part at `m`.
void drawAttached(const ModelNode* node, int32_t lod, const MatrixF& m) {
    const int32_t levels = model_LevelCount(node);
    if (levels <= 0) return;
    const RenderModel* rm = node->renderModels[std::min(lod, levels - 1)];
    if (!rm) return;
    fill(rm, m, paletteParts(rm));
    render(rm, objdraw_State.drawPalette);
}

bool isFirstPersonSelf(const DCB* p) { return cam_State.target == p && cam_State.mode == 0 && !cine_IsCameraActive(); }

}  // namespace

int32_t objdraw_ObjectScale(const DCB* o) {
    if (o->scale) return o->scale;
    return o->def ? o->def->scale : 0;
}

int32_t objdraw_FrameOf(const RenderModel* rm, uint32_t clock) {
    if (!rm) return -1;
    const uint32_t period = uint16_t(get_i16le(rm->head + 58));
    const uint32_t count = uint16_t(get_i16le(rm->head + 34));
    if (!period) return -1;
    return count ? int32_t((clock / period) % count) : 0;
}

ObjdrawSway objdraw_SwayAngles(int32_t tick, const int32_t pos[3], int32_t force, int32_t shift) {
    const int64_t f = force;
    const int64_t s = std::min<int64_t>(f, 0xC000);
    auto band = [&](int64_t from) { return std::clamp<int64_t>(f - from, 0, 0x4000); };
    const int64_t a2 = band(0x3000), a3 = band(0x6000), a4 = band(0x9000);
    const uint32_t t = uint32_t(tick) + uint32_t(pos[0] >> 14) + uint32_t(pos[1] >> 14) + uint32_t(pos[2] >> 14);
    auto sine = [](uint32_t angle) {
        int32_t sn = 0, cs = 0;
        math_SinCos(angle, &sn, &cs);
        return int64_t(sn);
    };
    const int64_t w1 = ((sine(t * 7u * (1u << 25)) >> 11) * s) >> 16;
    const int64_t w2 = ((sine(t * 11u * (1u << 24)) >> 10) * a2) >> 16;
    const int64_t w3 = ((sine(t * (1u << 27)) >> 10) * a3) >> 16;
    const int64_t w4 = ((sine(t * 5u * (1u << 24)) >> 9) * a4) >> 16;
    const int64_t w5 = ((sine(t * (1u << 25)) >> 12) * f) >> 16;
    return {int32_t((w1 + w4 + w5) >> shift), int32_t(w2 >> shift), int32_t(w3 >> shift)};
}

int32_t objdraw_SquadMarkerRegister(const DCB* member, int32_t nightVision) {
    if (member->flags & DCB_DESTROYED) return 0xFFFF;
    // Forced night vision (2) shows the marker as with night vision on.
    return nightVision ? 0 : 0xFFFF;
}

void objdraw_SetDoorRegisters(const DCB* o) {
    const int32_t doors = o->def ? o->def->kind.doors.numDoors : 0;
    static const int32_t first = model_CtrlRegIndex("DOOR_00");
    for (int32_t i = 0; i < doors && i < 16; ++i) {
        const int64_t slot = int64_t(o->class_state.words[kDoorSlotWord]) + i;
        if (o->class_state.words[kDoorSlotWord] < 0 || slot >= kAnimElementSlots) continue;
        model_SetCtrlReg(first + i, world_State.animElements[slot].position);
    }
}

void objdraw_GenericDraw(RenderModel* rm, void*, DCB* o, int32_t) {
    if (!rm || !o) return;
    util_ApplyObjectLighting(o);
    if (o->def && o->def->second) o->def->second(o);
    frameSelection(rm);
    const int32_t parts = paletteParts(rm);
    fill(rm, baseMatrix(o), parts);
    if (!o->model_husk_final) hide(hiddenMask(o), parts);
    render(rm, objdraw_State.drawPalette);
    model_SetFrameSelector(1, 0);
}

void objdraw_bldg_draw(RenderModel* rm, void*, DCB* o, int32_t) {
    if (!rm || !o) return;
    frameSelection(rm);
    const int32_t parts = paletteParts(rm);
    const int32_t k = class_TowerPiece(o)->first;
    MatrixF m;
    ModelPartInfo info[kObjdrawParts];
    if (k != 0 && k < model_GetParts(rm, info, kObjdrawParts) && k < kObjdrawParts) {
        // A falling tower piece: part k's pivot sits at the piece's position.
        m = mul(translation(-info[k].pivot[0], -info[k].pivot[1], -info[k].pivot[2]),
                placedMatrix(*dcb_Placement(o), objdraw_ObjectScale(o)));
    } else {
        math_ObjectMatrixF(&m, dcb_Placement(o));
    }
    fill(rm, m, parts);
    hide(hiddenMask(o), parts);
    model_Draw(rm, objdraw_State.drawPalette);
    model_SetFrameSelector(1, 0);
}

namespace {
// The turret turn of a manned gun about the pivot of part 1, renderer axes (row vectors).
MatrixF turretTurn(const RenderModel* rm, const DCB* gun, const DCB* rider) {
    ModelPartInfo info[2];
    float p[3] = {0, 0, 0};
    if (model_GetParts(rm, info, 2) >= 2) std::memcpy(p, info[1].pivot, sizeof p);
    const PosRecord turn{0,
                         0,
                         0,
                         int32_t(uint32_t(rider->yaw) - uint32_t(gun->yaw)),
                         int32_t(uint32_t(rider->pitch) + uint32_t(rider->prev_pos[5])),
                         0};
    MatrixF r;
    math_ObjectMatrixF(&r, &turn);
    return mul(mul(translation(-p[0], -p[1], -p[2]), r), translation(p[0], p[1], p[2]));
}
}  // namespace

void objdraw_ewpn_draw(RenderModel* rm, void*, DCB* o, int32_t) {
    if (!rm || !o) return;
    if (o->rider && o->rider->riding != o) o->rider = nullptr;
    const int32_t parts = paletteParts(rm);
    const MatrixF base = placedMatrix(*dcb_Placement(o), objdraw_ObjectScale(o));
    fill(rm, base, parts);
    if (o->rider) {
        const MatrixF turret = mul(turretTurn(rm, o, o->rider), base);
        for (int32_t i = 1; i <= 2 && i < parts; ++i) objdraw_State.drawPalette[i] = turret;
    }
    if (o->rider && (o->rider->flags & 0x800)) objdraw_State.flashCounter = objdraw_State.flashCounter % 3 + 1;
    else if (parts > 2) objdraw_State.drawPalette[2].m[3][3] = 0.0f;
    model_SetFrameSelector(1, objdraw_State.flashCounter);
    model_Draw(rm, objdraw_State.drawPalette);
    model_SetFrameSelector(1, 0);
}

void objdraw_pwp0_draw(RenderModel* rm, void*, DCB* o, int32_t) {
    if (!rm || !o) return;
    fill(rm, baseMatrix(o), paletteParts(rm));
    model_Draw(rm, objdraw_State.drawPalette);
}

void objdraw_tree_draw(RenderModel* rm, void*, DCB* o, int32_t) {
    if (!rm || !o) return;
    util_ApplyObjectLighting(o);
    frameSelection(rm);
    const int32_t parts = paletteParts(rm);
    fill(rm, baseMatrix(o), parts);
    hide(hiddenMask(o), parts);
    sway(rm, o, 2, true);
    render(rm, objdraw_State.drawPalette);
    model_SetFrameSelector(1, 0);
}

void objdraw_tgrp_draw(RenderModel* rm, void*, DCB* o, int32_t) {
    if (!rm || !o) return;
    MatrixF m;
    math_ObjectMatrixF(&m, dcb_Placement(o));
    fill(rm, m, paletteParts(rm));
    sway(rm, o, 4, false);
    render(rm, objdraw_State.drawPalette);
}

void objdraw_door_draw(RenderModel* rm, void*, DCB* o, int32_t) {
    if (!rm || !o) return;
    frameSelection(rm);
    const int32_t parts = paletteParts(rm);
    fill(rm, baseMatrix(o), parts);
    hide(hiddenMask(o), parts);
    objdraw_SetDoorRegisters(o);
    render(rm, objdraw_State.drawPalette);
    model_SetFrameSelector(1, 0);
}

void objdraw_bfst_draw(RenderModel* rm, void*, DCB* o, int32_t) {
    if (!rm || !o || !o->anim) return;
    AnimModelPart parts[kPoseParts];
    ModelPartInfo info[kPoseParts];
    const int32_t count = model_GetParts(rm, info, kPoseParts);
    for (int32_t i = 0; i < count; ++i)
        parts[i] = {{info[i].pivot[0], info[i].pivot[1], info[i].pivot[2]}, info[i].parent};
    const int32_t n = std::clamp(anim_EvalPoseMatrices(o->anim, g_drawPose, parts, count), 0, int32_t(kPoseParts));
    const PosRecord at{o->pos[0], o->pos[1], o->pos[2], o->prev_pos[3], o->prev_pos[4], o->roll};
    MatrixF world;
    math_ObjectMatrixF(&world, &at);
    for (int32_t i = 0; i < kPoseParts; ++i) {
        if (i >= n) g_drawPose[i] = g_identity;
        g_drawPose[i] = mul(g_drawPose[i], world);
    }
    render(rm, g_drawPose);
}

void objdraw_SkinDraw(RenderModel* rm, void*, DCB* p, int32_t lod) {
    if (!rm || !p) return;
    if (isFirstPersonSelf(p) || !p->anim) return;
    MatrixF hand, hand2;
    organic_ComputePose(g_drawPose, p, &hand, &hand2, nullptr);
    model_SetFrameSelector(1, p->ammo_kind);
    if (p->face_handle) face_BindTextures(p->face_handle);
    render(rm, g_drawPose);
    if (p->face_handle) face_UnbindTextures();
    noteDrawnPerson(p, rm, g_drawPose);

    // The squad marker over members of the local player's group in a single-player mission.
    if (!server_IsNetworked() && (world_State.missionHeader.flags & 0x100000) && localperson_State.object &&
        p->group == localperson_State.object->group && itemdef_State.squadMarkerIndex >= 0) {
        static const int32_t nvgFlip = model_CtrlRegIndex("NVG_FLIP");
        model_SetCtrlReg(nvgFlip, objdraw_SquadMarkerRegister(p, cmdact_State.nightVision));
        const ItemDef* marker = itemdef_Get(itemdef_State.squadMarkerIndex);
        if (marker && marker->models[0]) drawAttached(marker->models[0], lod, g_drawPose[14]);
    }
    if (p->attach_ref) drawAttached(static_cast<const ModelNode*>(p->attach_ref), lod, hand);
    const DCB* carried = p->carried;
    if (carried && carried->def && carried->model) {
        // A takeable object faces the way its carrier faces; others are held turned half a turn.
        const bool takeable = (carried->def->attributes & ITEMATTR_TAKEABLE) != 0;
        const PosRecord at{p->pos[0], p->pos[1], p->pos[2], p->yaw, 0, 0};
        MatrixF m;
        math_ObjectMatrixF(&m, &at);
        if (!takeable) m = mul(g_halfTurn, m);
        for (int c = 0; c < 3; ++c) m.m[3][c] = hand2.m[3][c];
        drawAttached(carried->model, lod, m);
    }
}

void objdraw_InitFixedMatrix1() {
    const PosRecord half{0, 0, 0, int32_t(0x7FFFFFFF), 0, 0};
    math_ObjectMatrixF(&g_halfTurn, &half);
}
void objdraw_InitFixedMatrix2() { math_IdentityF(&g_identity); }
