/*
 * Turns the collision volumes of nearby models into answers for a moving object: the height it
 * stands on, the slope beneath it, the overlap with solids and contact with a ladder.
 * organic_FindGround lays a column of probe spheres and hands it to organic_ProbeModelHulls for
 * each suitable neighbour, keeping the highest contact. organic_MeasureSlope repeats that at four
 * places around the object. Ground and ladder queries read the object's neighbour list, which must
 * be filled beforehand. organic_FindGround also rewrites the object's parent, so after a slope
 * measurement the parent comes from the last of the four places.
 */
#include "world/ground.h"

#include <algorithm>
#include <cstdlib>

#include "engine/math.h"
#include "gfx/model.h"
#include "platform/bytes.h"
#include "terrain/trn.h"
#include "world/dcb.h"
#include "world/person_flags.h"
#include "world/volume.h"
#include "world/world_state.h"

namespace {

// The penetration of a point (a sphere of radius r) into a volume: false when outside any plane;
// else the vector s x n of the plane with the largest s (the shortest way out, pointing inwards).
bool penetration(const CollisionVolume& v, const int64_t p[3], int64_t r, int64_t out[3]) {
    if (v.planeCount <= 0) return false;
    int64_t best = INT64_MIN;
    const uint8_t* bestPlane = v.planes;
    for (int32_t n = 0; n < v.planeCount; ++n) {
        const uint8_t* pl = v.planes + 16 * n;
        // A plane is a 16.16 normal followed by its offset. s is the distance to the plane less
        // the radius, so it is negative while the sphere reaches inside: a centre 0.25 inside with
        // radius 0.5 gives -0.75.
        const int64_t s = (get_i32le(pl) * p[0] + get_i32le(pl + 4) * p[1] + get_i32le(pl + 8) * p[2]) / kFixOne +
                          get_i32le(pl + 12) - r;
        if (s >= 0) return false;
        // The value nearest zero marks the shallowest plane: of -3 and -1, the plane at -1 is the
        // shorter way out.
        if (s > best) {
            best = s;
            bestPlane = pl;
        }
    }
    // best is negative, so this vector runs against the plane's normal, into the volume;
    // subtracting it moves the point out.
    for (int a = 0; a < 3; ++a) out[a] = best * get_i32le(bestPlane + 4 * a) / kFixOne;
    return true;
}

// A part's matrix carries its hidden mark in the low bit of this entry, outside the 3 by 3
// rotation.
bool hidden(const FixMatrix& m) { return (m.m[3][0] & 1) != 0; }

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

int32_t organic_ProbeModelHulls(const int32_t (*points)[4], int32_t radius, int32_t count, DCB* object,
                                int32_t contact[3]) {
    contact[0] = contact[1] = contact[2] = 0;
    if (!object || !points || count <= 0) return 0;
    int32_t start = -1;
    // A cheap box test against the object's radius finds the first point worth checking. Earlier
    // points are skipped for good, and if none is near the model is never posed.
    for (int32_t i = 0; i < count && start < 0; ++i) {
        const int64_t limit = static_cast<int64_t>(radius) + object->radius;
        bool near = true;
        for (int a = 0; a < 3; ++a)
            near = near && std::llabs(static_cast<int64_t>(points[i][a]) - object->pos[a]) <= limit;
        if (near) start = i;
    }
    if (start < 0) return 0;
    CollisionModel* cm = nullptr;
    const FixMatrix* matrices = nullptr;
    const int32_t pad = radius;
    if (!world_PosedCollision(object, points + start, &pad, 1, &cm, &matrices)) return 0;
    const ItemDef* def = object->def;
    const bool building = def && def->category == ITEM_BUILDING;
    const int32_t numDoors = building ? def->kind.doors.numDoors : 0;
    const int32_t firstDoor = building ? def->kind.doors.firstDoor : 0;

    // best is the last point index still worth testing and only shrinks. Callers order points by
    // preference: organic_FindGround lists them from the top down, so a lower index means a higher
    // place.
    int32_t best = count - 1, overall = -1;
    int64_t result[3] = {0, 0, 0};
    bool any = false;
    for (int32_t part = 0; part < cm->partCount; ++part) {
        // Door parts do not count as ground: with firstDoor 3 and numDoors 2, parts 3 and 4 are
        // skipped.
        if (numDoors && part >= firstDoor && part < firstDoor + numDoors) continue;
        const FixMatrix& m = matrices[part];
        if (hidden(m)) continue;
        const CollisionPart& cp = cm->parts[part];
        const VolumeBox partBox = world_ReadBox(cp.raw + 64);
        int64_t sum[3] = {0, 0, 0};
        int32_t partBest = -1;
        // The bound includes best itself, so a later part touched at the same point can still add
        // its share.
        for (int32_t i = start; i <= best; ++i) {
            int64_t p[3];
            world_ToPartSpace(m, points[i], p);
            if (!world_NearBox(partBox, p, radius)) continue;
            for (int32_t k = 0; k < cp.volumeCount; ++k) {
                const CollisionVolume& v = cp.volumes[k];
                if (get_i32le(v.raw) != VOL_SOLID || !world_NearBox(world_ReadBox(v.raw + 48), p, radius)) continue;
                int64_t vec[3];
                if (!penetration(v, p, radius, vec)) continue;
                if (partBest < 0 || i < partBest) {
                    partBest = i;
                    // Lowering best to i ends the loop after this point, though its remaining
                    // volumes are still tested.
                    best = i;
                    sum[0] = vec[0], sum[1] = vec[1], sum[2] = vec[2];
                } else if (i == partBest) {
                    sum[0] += vec[0];
                    sum[1] += vec[1];
                    if (vec[2] > sum[2]) sum[2] += vec[2];
                }
            }
        }
        if (partBest < 0) continue;
        int64_t world[3];
        world_RotateToWorld(m, sum, world);
        // Parts touched at the same point add up sideways, while the smaller z is kept; it is
        // subtracted below, so it gives the higher contact. Otherwise this part was touched at an
        // earlier point and replaces the result.
        if (partBest == overall) {
            result[0] += world[0];
            result[1] += world[1];
            result[2] = std::min(result[2], world[2]);
        } else {
            result[0] = world[0], result[1] = world[1], result[2] = world[2];
            overall = partBest;
        }
        any = true;
    }
    if (!any) return 0;
    contact[0] = clamp32(static_cast<int64_t>(points[overall][0]) - result[0]);
    contact[1] = clamp32(static_cast<int64_t>(points[overall][1]) - result[1]);
    // The radius is taken off to get from the sphere's centre to its bottom. A centre at 2.0 with
    // radius 1.0 over a top at 1.5 has a vector of -0.5, and 2.0 - 1.0 + 0.5 gives 1.5.
    contact[2] = clamp32(static_cast<int64_t>(points[overall][2]) - radius - result[2]);
    return 1;
}

int32_t organic_PushOutOfModel(const int32_t (*spheres)[4], const int32_t* radii, int32_t count, DCB* object,
                               int32_t push[3]) {
    push[0] = push[1] = push[2] = 0;
    CollisionModel* cm = nullptr;
    const FixMatrix* matrices = nullptr;
    if (!object || !spheres || !radii || count <= 0 ||
        !world_PosedCollision(object, spheres, radii, count, &cm, &matrices))
        return 0;
    int64_t total[3] = {0, 0, 0};
    bool any = false;
    for (int32_t part = 0; part < cm->partCount; ++part) {
        const CollisionPart& cp = cm->parts[part];
        const FixMatrix& m = matrices[part];
        // Unlike the ground probe, this one does not leave out a building's door parts.
        if (cp.volumeCount <= 0 || hidden(m)) continue;
        int64_t sum[3] = {0, 0, 0};
        bool hit = false;
        for (int32_t i = 0; i < count; ++i) {
            int64_t c[3];
            world_ToPartSpace(m, spheres[i], c);
            for (int32_t k = 0; k < cp.volumeCount; ++k) {
                const CollisionVolume& v = cp.volumes[k];
                int64_t vec[3];
                if (get_i32le(v.raw) != VOL_SOLID || !world_NearBox(world_ReadBox(v.raw + 48), c, radii[i]) ||
                    !penetration(v, c, radii[i], vec))
                    continue;
                // Overlaps are summed over spheres and volumes: two spheres each 0.25 deep in one
                // wall give 0.5. The sum keeps the inward direction that penetration returns.
                for (int a = 0; a < 3; ++a) sum[a] += vec[a];
                hit = true;
            }
        }
        if (!hit) continue;
        int64_t world[3];
        world_RotateToWorld(m, sum, world);
        for (int a = 0; a < 3; ++a) total[a] += world[a];
        any = true;
    }
    for (int a = 0; a < 3; ++a) push[a] = clamp32(total[a]);
    // The result tells of contact, so it is 1 even when opposite overlaps cancel to a zero push.
    return any ? 1 : 0;
}

int32_t organic_FindGround(DCB* object, int32_t dx, int32_t dy, int32_t dz, int32_t step, int32_t includeAll) {
    if (!object) return 0;
    // Cleared first, so the parent stays null when terrain or nothing at all carries the object.
    object->parent = nullptr;
    const int64_t x = static_cast<int64_t>(object->pos[0]) + dx, y = static_cast<int64_t>(object->pos[1]) + dy;
    // Inside a building the terrain is left out and the height starts from 0.
    int32_t h = (object->flags & DCB_IN_BUILDING) ? 0 : trn_GetHeightSmooth(clamp32(x), clamp32(y));
    if (!object->neighbours || object->neighbour_count <= 0) return h;

    int64_t sx = 0, sy = 0, sz = step;
    // On a ladder the column leans with it: the step is split by the ladder's pitch into a
    // sideways and a downward share, and yaw turns the sideways share. At zero pitch this equals
    // the plain vertical step.
    if (object->flags & PERSON_ON_LADDER) {
        int32_t sp, cp, syaw, cyaw;
        math_SinCos(static_cast<uint32_t>(world_State.volumeState.ladderPitch), &sp, &cp);
        math_SinCos(static_cast<uint32_t>(world_State.volumeState.ladderYaw), &syaw, &cyaw);
        const int64_t across = (static_cast<int64_t>(step) * sp) >> 22;
        sx = (across * cyaw) >> 22;
        sy = (across * syaw) >> 22;
        sz = (static_cast<int64_t>(step) * cp) >> 22;
    }
    int32_t points[kGroundProbePoints][4];
    int32_t count = 0;
    const int64_t z = static_cast<int64_t>(object->pos[2]) + dz;
    while (count < kGroundProbePoints) {
        int32_t* p = points[count];
        p[0] = clamp32(x + count * sx);
        p[1] = clamp32(y + count * sy);
        p[2] = clamp32(z - count * sz);
        p[3] = 0;
        ++count;
        // The first point below h is kept, since its sphere may still reach above h. From 3.0 with
        // step 1.0 and h 0.5 the points are 3, 2, 1 and 0.
        if (p[2] < h) break;
    }

    const int32_t neighbours = object->neighbour_count;
    for (int32_t n = 0; n < neighbours; ++n) {
        DCB* other = object->neighbours[n];
        if (!other || !other->def_index || !other->def) continue;
        const uint32_t attributes = other->def->attributes;
        // Power-ups never carry anything; other items need the landable attribute unless
        // includeAll is set.
        if ((attributes & ITEMATTR_POWERUP) || (!includeAll && !(attributes & ITEMATTR_LANDABLE))) continue;
        int32_t contact[3];
        // The step serves as the radius too, so neighbouring spheres overlap and leave no gap in
        // the column. An equal height is accepted, which makes an object level with the terrain
        // the parent.
        if (organic_ProbeModelHulls(points, step, count, other, contact) && contact[2] >= h) {
            h = contact[2];
            object->parent = other;
        }
    }
    return h;
}

int32_t organic_MeasureSlope(DCB* object, int32_t* pitch, int32_t* roll, int32_t includeAll) {
    if (pitch) *pitch = 0;
    if (roll) *roll = 0;
    if (!object) return 0;
    int32_t s, c;
    math_SinCos(static_cast<uint32_t>(object->yaw), &s, &c);
    // 0x58000 is 5.5 units, so the front and back probes lie 11 units apart. The side probes use a
    // quarter of that, 2.75 units apart.
    const int32_t fx = static_cast<int32_t>((static_cast<int64_t>(c) * 0x58000) >> 22);
    const int32_t fy = static_cast<int32_t>((static_cast<int64_t>(s) * 0x58000) >> 22);
    const int64_t e1 = organic_FindGround(object, fx, fy, kFixOne, kFixOne, includeAll);
    const int64_t e2 = organic_FindGround(object, -fx, -fy, kFixOne, kFixOne, includeAll);
    const int64_t e3 = organic_FindGround(object, -fy / 4, fx / 4, kFixOne, kFixOne, includeAll);
    const int64_t e4 = organic_FindGround(object, fy / 4, -fx / 4, kFixOne, kFixOne, includeAll);
    if (pitch) *pitch = clamp32(std::clamp<int64_t>(e1 - e2, -10 * kFixOne, 10 * kFixOne) * 1024);
    // The factor is four times that of pitch because the side probes are four times closer: a rise
    // of 1.0 along the length and one of 0.25 across both give 0x4000000. The limits differ by the
    // same ratio.
    if (roll) *roll = clamp32(std::clamp<int64_t>(e3 - e4, -(5 * kFixOne) / 2, (5 * kFixOne) / 2) * 4096);
    const ModelNode* model = (object->flags & DCB_SHOW_DEAD) && object->model_dead ? object->model_dead : object->model;
    const int64_t offset = model && model->collision ? get_i32le(model->collision->head + 40) : 0;
    // Adding 2 before the shift rounds the mean of the four heights to nearest. The model's offset
    // is then taken off at 15/16 of its value, or nothing without a collision model.
    return clamp32(((e1 + e2 + e3 + e4 + 2) >> 2) - offset * 240 / 256);
}

int32_t organic_TouchesLadder(DCB* person, int32_t x, int32_t y, int32_t z) {
    if (!person || !person->neighbours || person->neighbour_count <= 0) return 0;
    // Two spheres of radius 1.0, centred 1/16 and 1 1/16 above z.
    int32_t points[2][4] = {{x, y, clamp32(static_cast<int64_t>(z) + 0x1000), 0},
                            {x, y, clamp32(static_cast<int64_t>(z) + 0x11000), 0}};
    const int32_t radii[2] = {kFixOne, kFixOne};
    const bool onLadder = (person->flags & PERSON_ON_LADDER) != 0;
    // For someone already on a ladder the lower sphere is shifted along the lean given by the
    // saved pitch and yaw; the upper one stays in place.
    if (onLadder) {
        int32_t sp, cp, syaw, cyaw;
        math_SinCos(static_cast<uint32_t>(person->prev_pos[4]), &sp, &cp);
        math_SinCos(static_cast<uint32_t>(person->prev_pos[3]), &syaw, &cyaw);
        const int64_t across = (static_cast<int64_t>(0x1000) * sp) >> 22;
        points[0][0] = clamp32(x + ((across * cyaw) >> 22));
        points[0][1] = clamp32(y + ((across * syaw) >> 22));
        points[0][2] = clamp32(z + ((static_cast<int64_t>(0x1000) * cp) >> 22));
    }
    const int32_t mode = (onLadder ? MOVER_ON_LADDER : 0) | ((person->flags & DCB_PLAYER_SLOT) ? MOVER_PLAYER : 0);
    for (int32_t n = 0; n < person->neighbour_count; ++n) {
        DCB* other = person->neighbours[n];
        if (!other || !other->def_index) continue;
        int32_t push[4];
        // Reset for each neighbour, so a touch reported by one object cannot count for the next.
        // The push is not used here.
        uint32_t touch = 0;
        if (world_CollideVolumes(points, radii, 2, other, push, &touch, mode) == 1 && (touch & TOUCH_LADDER)) return 1;
    }
    return 0;
}
