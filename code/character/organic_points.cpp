/*
 * Finds world places tied to an object: points on its model, and points straight ahead of a
 * character's eye. A model point goes through the matrix of the part it belongs to. The view
 * functions read the eye pose, may turn it, and share one routine that shortens the ray at water
 * and terrain. They all return the same shared record, so copy a result before asking for the
 * next.
 */
#include "character/organic_points.h"

#include <cmath>

#include "character/player.h"
#include "gfx/model_cache.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "world/dcb.h"

namespace {

constexpr int32_t kFarSightDistance = 750 * 65536;
constexpr uint32_t kInsideBuilding = 0x10;
constexpr int32_t kMaxParts = 64;

PosRecord g_point;
PosRecord g_eyeAngles;

// The point along the eye's forward axis, cut at the water and (when asked) at the terrain.
const PosRecord* viewPoint(const PosRecord& eye, int32_t distance, bool clipTerrain) {
    FixMatrix m;
    math_IdentityFix(&m);
    math_MatrixFromPosition(&m, &eye);
    g_eyeAngles = {0, 0, 0, eye.yaw, eye.pitch, eye.roll};
    const FixVec ahead{distance, 0, 0};
    FixVec end;
    math_TransformFix(&m, &ahead, &end);
    int32_t start[3] = {eye.x, eye.y, eye.z};
    int32_t point[3] = {end.x, end.y, end.z};
    int32_t water[3];
    if (env_ClipToWaterLevel(start, point, water)) {
        point[0] = water[0];
        point[1] = water[1];
        point[2] = water[2];
    }
    if (clipTerrain) {
        const TrnPoint a{start[0], start[1], start[2]}, b{point[0], point[1], point[2]};
        TrnPoint hit = b;
        // A zero result means the terrain blocks the ray, and the hit becomes the end. The segment
        // already stops at the water, so the nearer cut wins.
        if (!trn_LineOfSight(&a, &b, &hit)) {
            point[0] = hit.x;
            point[1] = hit.y;
            point[2] = hit.z;
        }
    }
    g_point = {point[0], point[1], point[2], 0, 0, 0};
    return &g_point;
}

}  // namespace

namespace {

ModelNode* pointModel(DCB* object) {
    return (object->flags & DCB_SHOW_DEAD) && object->model_dead ? object->model_dead : object->model;
}

// The world place (and heading) of one point of the object's model through its part matrices.
int32_t placePoint(DCB* object, ModelNode* model, const ModelPoint* point, FixVec* position, int32_t* heading) {
    if (!point) return 0;
    // Without a position the call only tests that the point exists: it returns 1 before asking for
    // matrices and leaves the heading unwritten.
    if (!position) return 1;
    const ModelMatricesFn matrices = model_GetMatricesFn(model);
    const FixMatrix* parts = matrices ? matrices(model->collision, object, 0) : nullptr;
    // Failing here leaves the position as the caller filled it.
    if (!parts || point->part < 0 || point->part >= kMaxParts) return 0;
    const FixMatrix& m = parts[point->part];
    const FixVec at{point->pos[0], point->pos[1], point->pos[2]};
    math_TransformFix(&m, &at, position);
    if (heading) {
        // The direction is rotated but not moved. A full turn is 2^32, so a direction along +y
        // gives 0x40000000. A half turn is 2^31, one more than int32_t holds, and going through
        // int64_t lets it wrap.
        const FixVec dir{point->dir[0], point->dir[1], point->dir[2]};
        FixVec turned;
        math_RotateFix(&m, &dir, &turned);
        *heading = static_cast<int32_t>(static_cast<int64_t>(
            std::atan2(static_cast<double>(turned.y), static_cast<double>(turned.x)) * kRadiansToAngle));
    }
    return 1;
}

}  // namespace

int32_t organic_GetUserPoint(DCB* object, const char* name, FixVec* position, int32_t* heading) {
    if (!object || !name) return 0;
    ModelNode* model = pointModel(object);
    if (!model) return 0;
    if (position) *position = {object->pos[0], object->pos[1], object->pos[2]};
    return placePoint(object, model, model_FindPoint(model, name), position, heading);
}

int32_t organic_GetUserPointByNumber(DCB* object, int32_t number, FixVec* position) {
    if (!object) return 0;
    // Written before the model check, so an object without a model still yields its own position
    // along with the 0. The lookup by name leaves the position untouched in that case.
    if (position) *position = {object->pos[0], object->pos[1], object->pos[2]};
    ModelNode* model = pointModel(object);
    if (!model) return 0;
    return placePoint(object, model, model_GetPoint(model, number), position, nullptr);
}

const PosRecord* organic_GetSightPoint(DCB* character, int32_t noClip, int32_t distance) {
    PosRecord eye{};
    player_GetEyePose(character, &eye);
    return viewPoint(eye, distance, !noClip);
}

const PosRecord* organic_GetAimPoint(DCB* character, int32_t distance, int32_t yawOffset, int32_t pitchOffset) {
    PosRecord eye{};
    player_GetEyePose(character, &eye);
    // Unsigned addition lets the angle wrap past a full turn, where signed overflow would be
    // undefined.
    eye.yaw = static_cast<int32_t>(static_cast<uint32_t>(eye.yaw) + static_cast<uint32_t>(yawOffset));
    eye.pitch = static_cast<int32_t>(static_cast<uint32_t>(eye.pitch) + static_cast<uint32_t>(pitchOffset));
    return viewPoint(eye, distance, !(character && (character->flags & kInsideBuilding)));
}

const PosRecord* organic_GetFarSightPoint(DCB* character, int32_t noClip) {
    return organic_GetSightPoint(character, noClip, kFarSightDistance);
}
