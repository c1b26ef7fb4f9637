// Drawing of the player's gunship ("tvrk") and of the AI-flown look-alike ("aitv"): which model
// parts show (cockpit, body, stub wings, rotor blur sets, gear legs, bay doors), the model control
// registers that pose them (the helicopter registers from "HELO_REAR_GEAR" on, control value n at
// that index + n), and the munitions hung at the stations.
#include <algorithm>

#include "ai/ai.h"
#include "ai/aiveh_draw_link.h"
#include "ai/gunship.h"
#include "ai/gunship_local.h"
#include "ai/gunship_weapons_link.h"
#include "character/cmdact.h"
#include "engine/mathf.h"
#include "gfx/ctrlreg.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "world/dcb.h"
#include "world/services.h"
#include "world/world_state.h"

namespace {

constexpr int32_t kGsDrawParts = 50;
// The two limits overlap on purpose of the code below: 0x5ED0975 is exactly half of 0xBDA12EA, and
// between them both rotor sets are drawn.
constexpr uint32_t kGsRotorBlurAbove = 0x5ED0975u;
constexpr uint32_t kGsRotorSolidBelow = 0xBDA12EAu;
// The model point of each station's munition (stations 0-13).
constexpr int32_t kGsStationPoints[kGunshipStations] = {27, 24, 28, 25, 29, 26, 31, 34, 30, 35, 32, 37, 33, 36};
constexpr int32_t kGsItemHellfire = 4500, kGsItemHydra = 4501, kGsItemStinger = 4503;

// Shared scratch for every masked draw. Each call refills it from entry 0, so nothing may rely on
// its contents after another model, such as a munition, has been drawn.
MatrixF g_gsPalette[kGsDrawParts];

// The name is looked up on the first call only and the result is kept for the rest of the run.
int32_t gsCtrlBase() {
    static const int32_t base = model_CtrlRegIndex("HELO_REAR_GEAR");
    return base;
}
void gsCtrl(int32_t n, int32_t value) {
    const int32_t i = gsCtrlBase() + n;
    if (i > 0) model_SetCtrlReg(i, value);
}

// At speed 0 only parts 14 and 16 show, at 150,000,000 all four, and at 200,000,000 only 15 and
// 17. At least one set always shows.
uint64_t gsRotorParts(uint32_t speed) {
    uint64_t mask = 0;
    if (speed > kGsRotorBlurAbove) mask |= (1ull << 15) | (1ull << 17);
    if (speed < kGsRotorSolidBelow) mask |= (1ull << 14) | (1ull << 16);
    return mask;
}

const RenderModel* gsLevel(const ModelNode* model, int32_t lod) {
    if (!model || model->renderModelCount < 1) return nullptr;
    // An out-of-range level falls back to the nearest one: with three levels, lod 5 gives level 2
    // and a negative lod gives level 0.
    return model->renderModels[std::clamp(lod, 0, model->renderModelCount - 1)];
}

// Draws a level with the parts of the mask at the matrix and every other part hidden.
void gsDrawMasked(const RenderModel* rm, const MatrixF& m, uint64_t mask) {
    if (!rm) return;
    // The upper bound keeps the loop inside the palette and the shift below 64 bits. A count of 0
    // still fills one slot.
    const int32_t slots = std::clamp(rm->segmentCount, 1, kGsDrawParts);
    for (int32_t i = 0; i < slots; ++i) {
        g_gsPalette[i] = m;
        // A hidden part keeps its slot, with the last matrix element zeroed, because the palette
        // is indexed by part number.
        if (!(mask & (1ull << i))) g_gsPalette[i].m[3][3] = 0.0f;
    }
    if (rm->layoutFlags & RMODEL_SKINNED) model_DrawRenderModel(rm, g_gsPalette);
    else model_Draw(rm, g_gsPalette);
}

MatrixF gsWorldMatrix(const DCB* g) {
    MatrixF m;
    // Works on a copy, so g stays unchanged, unlike gunship_RenderMatrix, which stores its result
    // in g.
    FixMatrix fix = g->matrix;
    if (!(g->flags & DCB_STATIC_MATRIX)) {
        // The object's own scale wins over its definition's, and 0 in both means an unscaled
        // matrix.
        const int32_t scale = g->scale ? g->scale : (g->def ? g->def->scale : 0);
        if (scale) math_MatrixFromPositionScaled(&fix, dcb_Placement(g), scale);
        else math_MatrixFromPosition(&fix, dcb_Placement(g));
    }
    math_FixToD3DMatrix(&m, &fix);
    return m;
}

// One station's munition model at its point, parts 0 to `parts`.
void gsDrawMunition(const DCB* g, int32_t station, int32_t item, int32_t parts, int32_t lod) {
    const ItemDef* def = itemdef_Get(itemdef_FindById(item));
    // The id is compared again so that a lookup yielding some other item draws nothing.
    if (!def || def->id != item) return;
    const ModelNode* model = def->models[0];
    const RenderModel* rm = gsLevel(model, lod);
    if (!rm || !g->model) return;
    MatrixF at;
    model_GetPointMatrix(&at, dcb_Placement(g), model_GetPoint(g->model, kGsStationPoints[station]), g->model);
    // The mask includes part 0: parts = 2 gives (2 << 2) - 1 = 7, parts 0 to 2. The separate case
    // for 63 and up avoids shifts of 64 bits or more, which are undefined.
    gsDrawMasked(rm, at, (parts >= 63 ? ~0ull : (2ull << parts) - 1));
}

void gsDrawStations(const DCB* g, const uint8_t* stations, int32_t first, bool stores, int32_t lod) {
    for (int32_t i = first; i < kGunshipStations; ++i) {
        if (i >= 6 && !stores) continue;
        // A station byte holds the type in its low four bits and the count in its high four: 0x23
        // is type 3, count 2, drawn as Hydra parts 0 to 2. A count of 0 with a type still draws
        // part 0. Type 5 uses only the lowest count bit and draws part 0 alone.
        const int32_t type = stations[i] & 0x0F, count = stations[i] >> 4;
        if (!stations[i]) continue;
        if (type == 1) gsDrawMunition(g, i, kGsItemStinger, count, lod);
        if (type == 3) gsDrawMunition(g, i, kGsItemHydra, count, lod);
        if (type == 5 && (count & 1)) gsDrawMunition(g, i, kGsItemHellfire, 0, lod);
    }
}

int32_t gsMuzzleFrame(const DCB* g) {
    if (!(g->flags & kGunshipFiringFlag)) return 0;
    const int32_t f = world_State.tickCount & 3;
    // Frame 0 is kept for not firing, so ticks 0, 1, 2, 3 give frames 1, 1, 2, 3.
    return f ? f : 1;
}

}  // namespace

// Needs a g that has a gunship state; gunship_Draw checks this before calling.
uint64_t gunship_OutsideParts(const DCB* g) {
    const GunshipState* s = gunship_StateOf(g);
    uint64_t mask = (1ull << 0) | (1ull << 1) | (1ull << 2) | (1ull << 18) | (1ull << 19) | (1ull << 4) | (1ull << 5) |
                    (1ull << 7) | (1ull << 9);
    if (s->flags & GS_STORES) mask |= (1ull << 12) | (1ull << 13);
    mask |= gsRotorParts(s->rotorSpeed);
    // gear[0] alone decides for all three legs; the flag bits then pick which leg parts show.
    if (s->gear[0]) {
        if (s->flags & 0x1) mask |= 1ull << 3;
        if (s->flags & 0x4) mask |= 1ull << 6;
        if (s->flags & 0x2) mask |= 1ull << 8;
    }
    if (s->flags & GS_BAY_USABLE) mask |= (1ull << 10) | (1ull << 11);
    return mask;
}

uint64_t aigunship_Parts(const DCB* g) {
    uint64_t mask = (1ull << 0) | (1ull << 1) | (1ull << 2) | (1ull << 18) | (1ull << 19) | (1ull << 4) | (1ull << 5) |
                    (1ull << 7) | (1ull << 9) | (1ull << 12) | (1ull << 13) | (1ull << 10) | (1ull << 11);
    mask |= gsRotorParts(aiveh_HeloRotorSpeed(g));
    // The gear value runs opposite to the player's: the legs show only at 0, which
    // aigunship_SetModelControls turns into register value 0xFFFF.
    if (aiveh_HeloGearValue(g) == 0) mask |= (1ull << 3) | (1ull << 6) | (1ull << 8);
    return mask;
}

FixMatrix* gunship_RenderMatrix(void*, DCB* g, int32_t) {
    if (!g) return nullptr;
    if (!(g->flags & DCB_STATIC_MATRIX)) {
        const int32_t scale = g->scale ? g->scale : (g->def ? g->def->scale : 0);
        if (scale) math_MatrixFromPositionScaled(&g->matrix, dcb_Placement(g), scale);
        else math_MatrixFromPosition(&g->matrix, dcb_Placement(g));
    }
    return &g->matrix;
}

void gunship_SetModelControls(DCB* g) {
    const GunshipState* s = gunship_StateOf(g);
    if (!s) return;
    // The clamp keeps the sum with the 0x8000 centre within 1 to 0xFFFF. A spin of 0x100000 gives
    // 0x1000, so 0x9000 when landed; in flight the register stays centred.
    const int32_t yaw = gs_Clamp(g->spin[0] / 256, -0x7FFF, 0x7FFF);
    gsCtrl(0, (s->flags & GS_LANDED) ? yaw + 0x8000 : 0x8000);
    gsCtrl(1, s->gear[0]);
    gsCtrl(2, s->gear[1]);
    gsCtrl(3, s->gear[2]);
    gsCtrl(4, s->bay);
    gsCtrl(7, static_cast<int32_t>(s->rotorAngle >> 16));
    gsCtrl(9, s->viewYaw);
    gsCtrl(10, s->viewPitch);
    gsCtrl(11, s->slip);
    gsCtrl(12, s->pitchCopy);
    gsCtrl(13, s->turretYaw);
    const int32_t pitch = s->turretPitch;
    // Pitches from 0x57D to 0x7FFE are held at 0x57C, so 0x2000 becomes 0x57C, while negative
    // values and 0x7FFF upward pass unchanged.
    gsCtrl(14, pitch >= 0x57D && pitch <= 0x7FFE ? 0x57C : pitch);
}

void aigunship_SetModelControls(DCB* g) {
    if (!g) return;
    if (g->vehicle_ai) {
        int32_t yaw = 0, pitch = 0;
        aiveh_HeloTurretAim(g, &yaw, &pitch);
        gsCtrl(13, -(yaw >> 16));
        const int32_t p = pitch >> 16;
        gsCtrl(14, p >= 0x57D && p <= 0x7FFE ? 0x57C : p);
        gsCtrl(30, aiveh_RopeExtension(g, 1));
        gsCtrl(31, aiveh_RopeExtension(g, 2));
    }
    const int32_t gear = 0xFFFF - aiveh_HeloGearValue(g);
    gsCtrl(1, gear);
    gsCtrl(2, gear);
    gsCtrl(3, gear);
    const int32_t rotor = static_cast<int32_t>(aiveh_HeloRotorAngle(g) >> 16);
    gsCtrl(7, rotor);
    gsCtrl(8, rotor);
    // The player's gunship writes these same registers, so they are set to fixed values here;
    // otherwise this model would take the pose left by the player's last draw.
    gsCtrl(0, 0x8000);
    gsCtrl(4, 0xFFFF);
    for (int32_t n = 9; n <= 12; ++n) gsCtrl(n, 0);
}

void gunship_Draw(RenderModel* level, void* arg, DCB* g, int32_t lod) {
    const GunshipState* s = gunship_StateOf(g);
    if (!s) return;
    if (g->flags & DCB_DESTROYED) {
        aiveh_HeloDraw(level, arg, g, lod);
        return;
    }
    util_ApplyObjectLighting(g);
    gunship_SetModelControls(g);
    const MatrixF m = gsWorldMatrix(g);
    if (gunship_IsLocal(g) && gs_PilotView()) {
        const ModelNode* cockpit = g->def ? g->def->virtualDisplayModel : nullptr;
        // In the pilot's view the outside model is never drawn, even when the cockpit is switched
        // off or absent.
        if (!(cmdact_State.viewWord & 0x1) || !cockpit) return;
        // Exactly one of the two rotor parts shows here, with no overlap range.
        const uint64_t rotor = s->rotorSpeed <= 0x8E38E30u ? (1ull << 1) : (1ull << 2);
        gsDrawMasked(gsLevel(cockpit, lod), m, 1ull | rotor);
        return;
    }
    const RenderModel* rm = level ? level : gsLevel(g->model, lod);
    model_SetFrameSelector(1, gsMuzzleFrame(g));
    gsDrawMasked(rm, m, gunship_OutsideParts(g));
    // The selector outlives the draw, so it is reset before the munitions are drawn.
    model_SetFrameSelector(1, 0);
    // Stations 0 to 5 are drawn at any bay value except 0xFFFF, provided the bay is usable.
    const bool bayShut = !(s->flags & GS_BAY_USABLE) || s->bay == 0xFFFF;
    gsDrawStations(g, s->stations, bayShut ? 6 : 0, s->flags & GS_STORES, lod);
}

void aigunship_Draw(RenderModel* level, void* arg, DCB* g, int32_t lod) {
    if (!g) return;
    if (g->flags & DCB_DESTROYED) {
        aiveh_HeloDraw(level, arg, g, lod);
        return;
    }
    util_ApplyObjectLighting(g);
    aigunship_SetModelControls(g);
    const MatrixF m = gsWorldMatrix(g);
    gsDrawMasked(level ? level : gsLevel(g->model, lod), m, aigunship_Parts(g));
    if (aiveh_HeloWeaponIs(g, "AI_STINGER")) {
        uint8_t stations[kGunshipStations];
        // 0x21 is type 1, count 2, so Stinger parts 0 to 2 hang at all fourteen stations, whatever
        // the vehicle has left.
        std::fill(stations, stations + kGunshipStations, uint8_t{0x21});
        gsDrawStations(g, stations, 0, true, lod);
    }
}
