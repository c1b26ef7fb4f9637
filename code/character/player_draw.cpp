// The first-person weapon: its world matrix from the player's eye, its model drawn with a near
// plane of 0.05 and the weapon's own field of view, and its 2D sight overlays.
#include <cstring>

#include "character/cmdact.h"
#include "character/control_settings.h"
#include "character/handweapon.h"
#include "character/local_player.h"
#include "character/organic_pose.h"
#include "character/person_state.h"
#include "character/player.h"
#include "client/playerlink.h"
#include "engine/math.h"
#include "engine/mathf.h"
#include "engine/mission_clock.h"
#include "gfx/canvas.h"
#include "gfx/ctrlreg.h"
#include "gfx/draw2d.h"
#include "gfx/frame_report.h"
#include "gfx/material.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "net/netmode.h"
#include "render/world_pass.h"
#include "weapons/weapondef.h"
#include "weapons/wpnplayer.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/animmap.h"
#include "world/bonefile.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/services.h"

namespace {

constexpr float kWeaponNearPlane = 0.05f;
constexpr float kWorldNearPlane = 0.2f;
constexpr int32_t kMaxUnanimatedBones = 48;
constexpr uint32_t kFirstFlashFlag = 0x800;
constexpr uint32_t kSecondFlashFlag = 0x1000;
constexpr uint32_t kOverlayColor = 0xFF808080;
constexpr float kOverlayDepth = 0.1f;

bool deadOrOver() {
    return !localperson_State.object || (localperson_State.object->flags & DCB_DESTROYED) || mission_gameover;
}

int32_t clampBob(int32_t value, int32_t limit) {
    const int32_t v = value / 128;
    return v > limit ? limit : v < -limit ? -limit : v;
}

// A 16.16 game-axis vector (x forward, y left, z up) as renderer axes in whole units.
Vec3F toRenderer(const int64_t v[3]) {
    return {static_cast<float>(-v[1] / 65536.0), static_cast<float>(v[2] / 65536.0),
            static_cast<float>(v[0] / 65536.0)};
}

// Draws the weapon in hand in its pose; while a shot flashes the flash parts see 1, 2 or 3 in
// their registers (16.16), 0 (hidden) otherwise.
void drawViewWeaponModel(const RenderModel* rm, const MatrixF* pose, const WeaponDef* w) {
    static const int32_t firstFlash = model_CtrlRegIndex("WPN_TRIGGER");
    static const int32_t secondFlash = model_CtrlRegIndex("WPN_HAMMER");
    const uint32_t flags = localperson_State.object->flags;
    if (flags & (kFirstFlashFlag | kSecondFlashFlag))
        player_State.local.flashVariant = (player_State.local.flashVariant + 1) % 3;
    const int32_t variant = (player_State.local.flashVariant + 1) << 16;
    model_SetCtrlReg(firstFlash, (flags & kFirstFlashFlag) ? variant : 0);
    model_SetCtrlReg(secondFlash, (flags & kSecondFlashFlag) ? variant : 0);
    model_Draw(rm, pose);
    model_SetCtrlReg(firstFlash, 0);
    model_SetCtrlReg(secondFlash, 0);
    if (flags & (kFirstFlashFlag | kSecondFlashFlag))
        framerep_Note(FDRAW_EFFECT, "muzzleflash", w->name, player_State.local.flashVariant);
}

}  // namespace

const MatrixF* player_ComputeViewWeaponMatrix() {
    MatrixF& out = player_State.local.viewWeaponMatrix;
    DCB* p = localperson_State.object;
    InventorySlot* s = player_CurrentSlot();
    const WeaponDef* w = s ? s->def : nullptr;
    if (!p || !w) return &out;
    // 1. The eye's rotation (the person's own words stay as they are): the roll leans with the
    // person, its smoothed pose roll and a quarter of its lean tilt, as the eye's camera does.
    const PosRecord eye{
        0,
        0,
        0,
        p->yaw,
        static_cast<int32_t>(static_cast<uint32_t>(p->pitch) + 2u * static_cast<uint32_t>(person_KickPitch(p))),
        static_cast<int32_t>(static_cast<uint32_t>(p->tilt_roll) + static_cast<uint32_t>(p->floor_word >> 2))};
    // A static matrix is the person's own as it stands; else the person's scale (its own, or its
    // definition's) sizes the eye's axes.
    MatrixF rotation;
    const int32_t scale = p->scale ? p->scale : (p->def && p->def->scale ? p->def->scale : 0);
    if (p->flags & DCB_STATIC_MATRIX) {
        math_FixToD3DMatrix(&rotation, &p->matrix);
        rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
    } else if (scale) {
        math_ObjectMatrixScaledF(&rotation, &eye, scale);
    } else {
        math_ObjectMatrixF(&rotation, &eye);
    }
    // 2. The weapon's own angles first (most weapons have none).
    if (w->viewPos[3] | w->viewPos[4] | w->viewPos[5]) {
        const PosRecord angles{0, 0, 0, w->viewPos[3], w->viewPos[4], w->viewPos[5]};
        MatrixF turn;
        math_ObjectMatrixF(&turn, &angles);
        rotation = math_MultiplyF(&turn, &rotation);
    }
    // 3.-5. The offset in 1/256 point units.
    int64_t offset[3];
    const bool useHip = deadOrOver();
    const bool addMover = !(p->flags & PERSON_AIRBORNE) && s->state != kStateReload;
    for (int32_t i = 0; i < 3; ++i) {
        if (useHip) {
            offset[i] = int64_t{w->currentViewPos[i]} * 256;
            continue;
        }
        offset[i] = int64_t{w->viewPos[i]} * 256 + wpnplayer_State.viewKick[i];
        if (addMover) offset[i] += player_State.local.moverOffset[i];
    }
    if (!useHip) {
        offset[0] += clampBob(cam_State.bob[0] >= 131200 ? 131200 : cam_State.bob[0], 1024);
        offset[1] += clampBob(cam_State.bob[1] >= 131200 ? 131200 : cam_State.bob[1], 1024);
        offset[2] += clampBob(cam_State.bob[2] >= 0x80080 ? 0x80080 : cam_State.bob[2], 4096);
    }
    // 6. Through the rotation, then to the eye point.
    const Vec3F local = toRenderer(offset);
    const int64_t at[3] = {int64_t{p->pos[0]} + p->body_box[0], int64_t{p->pos[1]} + p->body_box[1],
                           int64_t{p->pos[2]} + p->body_box[2]};
    const Vec3F origin = toRenderer(at);
    out = rotation;
    const float* l = &local.x;
    const float* o = &origin.x;
    for (int32_t c = 0; c < 3; ++c)
        out.m[3][c] = o[c] + l[0] * rotation.m[0][c] + l[1] * rotation.m[1][c] + l[2] * rotation.m[2][c];
    out.m[3][3] = 1.0f;
    return &out;
}

void player_DrawViewWeapon() {
    if (deadOrOver()) return;
    player_RenderViewWeapon(1.0f);
}

void player_RenderViewWeapon(float) {
    InventorySlot* s = player_CurrentSlot();
    const WeaponDef* w = s ? s->def : nullptr;
    if (!w || !w->viewModel || w->viewModel->renderModelCount < 1) return;
    const MatrixF world = *player_ComputeViewWeaponMatrix();
    if (!(w->flags & kPlayerWpnAlwaysDraw) && !(cmdact_State.viewWord & 1)) return;
    const RenderModel* rm = w->viewModel->renderModels[0];
    r3d_SetNearPlane(kWeaponNearPlane);
    // Lit as the world lights the person where it stands: the sun, sky and indoor light that reach
    // it and the nearest dynamic lights around it.
    util_ApplyObjectLighting(localperson_State.object);
    render_DrawAttachedObject(localperson_State.object);
    // The 3D view's viewport is the camera's own (the device holds it already). The weapon's camera
    // is set unless the device still holds the one the last draw set (same view, field of view).
    static MatrixF weaponView, weaponProj;
    static float weaponFov = -1.0f;
    const R3dCamera& camera = r3d_Camera();
    if (weaponFov != w->renderFov || std::memcmp(&weaponView, &camera.view, sizeof weaponView) != 0 ||
        std::memcmp(&weaponProj, &camera.proj, sizeof weaponProj) != 0) {
        const MatrixF view = camera.view;
        r3d_SetCameraEx(&view, w->renderFov, 1.0f, 1.0f);
        weaponView = camera.view;
        weaponProj = camera.proj;
        weaponFov = w->renderFov;
    }
    static MatrixF pose[kPoseParts];
    if (rm && w->animObject) {
        anim_EvalPoseToWorld(pose, &world, rm, w->animObject);
        drawViewWeaponModel(rm, pose, w);
        const AnimInstance* anim = w->animObject;
        const BonesData* bones = anim->track.bones;
        const int32_t frame = bones ? static_cast<int32_t>(anim->track.phase * static_cast<float>(bones->frames)) : 0;
        framerep_Note(FDRAW_VIEWANIM, w->name, anim->sequence ? anim->sequence->name : "", frame);
    } else if (rm && rm->segmentCount <= kMaxUnanimatedBones) {
        const int32_t parts = rm->segmentCount > 0 ? rm->segmentCount : 1;
        for (int32_t i = 0; i < parts; ++i) pose[i] = world;
        drawViewWeaponModel(rm, pose, w);
    }
    if (rm && (w->animObject || rm->segmentCount <= kMaxUnanimatedBones))
        framerep_Note(FDRAW_WEAPON, w->name, w->viewModel->name, s->state);
    // Whatever was drawn, the world's near plane is back for the next camera.
    r3d_SetNearPlane(kWorldNearPlane);
}

bool player_IsViewWeaponVisible(DCB* person) {
    if (!person) return true;
    if (person->flags & DCB_DESTROYED) return false;
    const InventorySlot* s = person->inventory;
    const WeaponDef* w = s ? s->def : nullptr;
    const bool ammoOk = !w || !(w->flags & kPlayerWpnAmmoCheck) || wpn_HasAmmo(const_cast<InventorySlot*>(s), person);
    if (person == localperson_State.object) {
        if (!w || !ammoOk) return false;
        if (!w->viewModel) return false;
        DCB* r = person->riding;
        return !r || !(r->def && (r->def->attributes & ITEMATTR_NOTOOL)) || cam_State.mode != kCamEye;
    }
    return !person->riding && ammoOk;
}

bool player_ShowsHandWeapon(const DCB* person) {
    return person && player_IsViewWeaponVisible(const_cast<DCB*>(person));
}

void player_OverlayRect(const InventorySlot* s, int32_t index, int32_t rect[4]) {
    const WeaponDef* w = s->def;
    const SightOverlay& o = w->sights[index];
    int32_t x1 = o.values[0], y1 = o.values[1], x2 = o.values[2], y2 = o.values[3];
    if (o.scale) {
        const int32_t cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
        const int32_t k = cmdact_State.dotSize + 2;
        const int32_t hx = k * (x2 - x1) / 8, hy = k * (y2 - y1) / 8;
        x1 = cx - hx, x2 = cx + hx, y1 = cy - hy, y2 = cy + hy;
    }
    if (o.slide) {
        int64_t zero = s->zeroStep;
        if (zero < 0) {
            // The range finder's distance in zero steps; a weapon without a zero step has no shift.
            zero = w->zeroStepLength ? player_State.local.rangeDistance / (int64_t{w->zeroStepLength} * 65536) : 0;
        } else if (zero == 0 && !fe_Realism) {
            zero = w->zeroStepLength ? int64_t{client_GetRangeIndex()} * 25 / w->zeroStepLength : 0;
        }
        if (zero > w->maxZeroStep) zero = w->maxZeroStep;
        if (zero < 0) zero = 0;
        const int64_t f = int64_t{o.slideValue} * zero;
        y1 = static_cast<int32_t>(y1 + f);
        y2 = static_cast<int32_t>(y2 + f);
    }
    rect[0] = x1, rect[1] = y1, rect[2] = x2, rect[3] = y2;
}

void player_DrawWeaponOverlays() {
    const InventorySlot* s = player_CurrentSlot();
    const WeaponDef* w = s ? s->def : nullptr;
    if (!w) return;
    for (int32_t i = 0; i < w->sightCount && i < kWeaponSights; ++i) {
        const SightOverlay& o = w->sights[i];
        if (!o.texture) continue;
        int32_t r[4];
        player_OverlayRect(s, i, r);
        draw2d_ToScreen(&draw2d_State.screen, &r[0], &r[1]);
        draw2d_ToScreen(&draw2d_State.screen, &r[2], &r[3]);
        if (o.material) ghw_MaterialSelect(o.material, 0);
        ghw_SetDrawColor(kOverlayColor);
        ghw_SetDrawDepth(kOverlayDepth);
        const float uv[4] = {0, 0, 1, 1};
        const float rect[4] = {float(r[0]), float(r[1]), float(r[2]), float(r[3])};
        ghw_DrawTexturedRect(uv, rect);
        framerep_Note(FDRAW_EFFECT, "sight", w->name, i);
    }
}
