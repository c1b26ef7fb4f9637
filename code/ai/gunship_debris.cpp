// The stub wings thrown off when the pilot jettisons the external stores: model parts 12 and 13
// leave as tumbling debris pieces from their model points, sideways in opposite directions in the
// gunship's own frame.
#include "ai/gunship.h"
#include "ai/gunship_local.h"
#include "ai/gunship_weapons_link.h"
#include "engine/math.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "world/dcb.h"
#include "world/debris.h"

namespace {

constexpr int32_t kGunshipWingThrow = 4228;  // 16.16 units a frame

// Where a wing leaves from: its model point on the gunship, else the gunship's own position.
void gunshipWingOrigin(DCB* g, int32_t pointNumber, int32_t out[3]) {
    FixVec at{g->pos[0], g->pos[1], g->pos[2]};
    const ModelPoint* point = g->model ? model_GetPoint(g->model, pointNumber) : nullptr;
    if (point) model_GetPointPos(&at, dcb_Placement(g), nullptr, point, g->model);
    out[0] = at.x;
    out[1] = at.y;
    out[2] = at.z;
}

}  // namespace

int32_t gunship_DropStubWings(DCB* g) {
    if (!g || !g->model) return 0;
    int32_t sy, cy;
    math_SinCos(static_cast<uint32_t>(g->yaw), &sy, &cy);
    // The gunship's left in the world: a quarter turn from the nose.
    const int32_t left[2] = {-gs_Mul22(kGunshipWingThrow, sy), gs_Mul22(kGunshipWingThrow, cy)};
    const struct { int32_t part, point, side; } wings[2] = {{12, 34, 1}, {13, 30, -1}};
    for (const auto& w : wings) {
        int32_t placed[6] = {0, 0, 0, g->yaw, g->pitch, g->roll};
        gunshipWingOrigin(g, w.point, placed);
        const int32_t vel[3] = {g->vel[0] + w.side * left[0], g->vel[1] + w.side * left[1], g->vel[2]};
        debris_SpawnModelPiece(g->model, w.part, vel, placed);
    }
    return 2;
}
