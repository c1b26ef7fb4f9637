/*
 * Tests padded points against the convex volumes of a posed model. An object first passes a coarse
 * box check and must supply a shown model with part matrices; each point is then moved into part
 * space and compared with the part's box, the volume's box and finally its planes. The collision
 * query turns solid overlaps into a push and the other kinds into touch bits, while the building
 * query looks for interiors alone. Both note interiors in world_State.volumeState, which
 * accumulates over calls, so whoever wants a fresh answer resets it first.
 */
#include "world/volume.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/math.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "world/dcb.h"
#include "world/element.h"
#include "world/local_person.h"
#include "world/tick.h"
#include "world/world_state.h"

// Low and high alternate per axis: x at bytes 0 and 4, y at 8 and 12, z at 16 and 20.
VolumeBox world_ReadBox(const uint8_t* p) {
    VolumeBox b;
    for (int a = 0; a < 3; ++a) {
        b.lo[a] = get_i32le(p + 8 * a);
        b.hi[a] = get_i32le(p + 8 * a + 4);
    }
    return b;
}

bool world_NearBox(const VolumeBox& b, const int64_t p[3], int64_t pad) {
    for (int a = 0; a < 3; ++a)
        if (p[a] < b.lo[a] - pad || p[a] > b.hi[a] + pad) return false;
    return true;
}

// Multiplies by the transposed rotation, which is its inverse only while the matrix has no scale.
// Rotation entries hold 1.0 as 1 << 22, and 0x200000 is half of that, for rounding; the
// translation is in the same units as the points.
void world_ToPartSpace(const FixMatrix& m, const int32_t w[3], int64_t out[3]) {
    const int64_t d[3] = {static_cast<int64_t>(w[0]) - m.m[0][3], static_cast<int64_t>(w[1]) - m.m[1][3],
                          static_cast<int64_t>(w[2]) - m.m[2][3]};
    for (int i = 0; i < 3; ++i) out[i] = (d[0] * m.m[0][i] + d[1] * m.m[1][i] + d[2] * m.m[2][i] + 0x200000) >> 22;
}

// Applies the rotation alone, which is right for directions and pushes; a caller with a point adds
// the translation itself, as ladderGrip does.
void world_RotateToWorld(const FixMatrix& m, const int64_t v[3], int64_t out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = (m.m[i][0] * v[0] + m.m[i][1] * v[1] + m.m[i][2] * v[2] + 0x200000) >> 22;
}

void world_ResetVolumeState() { world_State.volumeState = VolumeQueryState{}; }

namespace {

constexpr int32_t kLadderMargin = 0x8000;

using Box = VolumeBox;
Box readBox(const uint8_t* p) { return world_ReadBox(p); }
bool nearBox(const Box& b, const int64_t p[3], int64_t pad) { return world_NearBox(b, p, pad); }

void toPart(const FixMatrix& m, const int32_t w[3], int64_t out[3]) { world_ToPartSpace(m, w, out); }
void rotate(const FixMatrix& m, const int64_t v[3], int64_t out[3]) { world_RotateToWorld(m, v, out); }

// Borrowed pointers: the collision belongs to the model, and the matrices come from the model's
// matrix function.
struct Posed {
    CollisionModel* cm;
    const FixMatrix* matrices;
};

// Common steps: null object, coarse box of radius + pad, the model and its part matrices.
bool pose(DCB* object, const int32_t (*points)[4], const int32_t* pads, int32_t count, Posed* out) {
    if (!object || count <= 0) return false;
    bool near = false;
    // One point near enough is sufficient; the rest are sorted out later by the part boxes.
    for (int32_t i = 0; i < count && !near; ++i) {
        const int64_t limit = static_cast<int64_t>(object->radius) + pads[i];
        near = std::llabs(static_cast<int64_t>(points[i][0]) - object->pos[0]) <= limit &&
               std::llabs(static_cast<int64_t>(points[i][1]) - object->pos[1]) <= limit &&
               std::llabs(static_cast<int64_t>(points[i][2]) - object->pos[2]) <= limit;
    }
    if (!near) return false;
    ModelNode* model = dcb_ShownModel(object);
    if (!model || !model->collision || model->collision->volumeCount == 0) return false;
    ModelMatricesFn fn = model_GetMatricesFn(model);
    const FixMatrix* m = fn ? fn(model->collision, object, 0) : nullptr;
    // A model without a matrix function, or whose function yields nothing, does not collide.
    if (!m) return false;
    out->cm = model->collision;
    out->matrices = m;
    return true;
}

// Packs the decoration index into bits 20 to 31 and the part into bits 12 to 16: building 3, part
// 2 gives 0x00302000. world_BuildingLocation relies on this layout.
int32_t hitWord(const DCB* building, int32_t part) {
    const int32_t index = dcb_Arrays.decorations ? static_cast<int32_t>(building - dcb_Arrays.decorations) : 0;
    return static_cast<int32_t>((static_cast<uint32_t>(index) & 0xFFF) << 20 | (static_cast<uint32_t>(part) & 0x1F)
                                                                                   << 12);
}

void recordInterior(const DCB* building, int32_t part, int32_t ordinal, uint32_t flags) {
    VolumeQueryState& s = world_State.volumeState;
    // The exclusive or inverts bits 2 and 4 of the volume's flags: stored 0 adds 6, stored 2 adds
    // 4. So it is a volume with bit 2 clear that later marks an object as in a building.
    s.flags |= flags ^ 6u;
    // Flags are merged for every interior, but hits stop at four, skip ordinals from 16 up, and
    // are not taken at all while hitCount is -1.
    if (s.hitCount != -1 && s.hitCount < 4 && ordinal < 16) s.hits[s.hitCount++] = hitWord(building, part);
}

// Overwrites any earlier ladder, so the last one touched decides the grip. The point sits on the
// vertical axis of the ladder's box, with its height taken from one unit below the box top.
void ladderGrip(const DCB* object, const FixMatrix& m, const CollisionVolume& v, const Box& box, const int64_t p[3]) {
    VolumeQueryState& s = world_State.volumeState;
    const int64_t cx = (static_cast<int64_t>(box.lo[0]) + box.hi[0]) / 2,
                  cy = (static_cast<int64_t>(box.lo[1]) + box.hi[1]) / 2;
    const int64_t grip[3] = {cx, cy, p[2]}, top[3] = {cx, cy, static_cast<int64_t>(box.hi[2]) - 0x10000};
    int64_t g[3], t[3];
    rotate(m, grip, g);
    rotate(m, top, t);
    // The first plane of the volume is taken as the ladder's climbing face, so the plane order in
    // the model matters.
    const double nx = get_i32le(v.planes) / 65536.0, ny = get_i32le(v.planes + 4) / 65536.0,
                 nz = get_i32le(v.planes + 8) / 65536.0;
    // Negating the normal gives the direction into the ladder. For a normal of (1, 0, 0) that is
    // half a turn from the object's own yaw.
    const int32_t yaw =
        object->yaw + static_cast<int32_t>(static_cast<int64_t>(std::atan2(-ny, -nx) * kRadiansToAngle));
    const int32_t pitch =
        object->pitch +
        static_cast<int32_t>(static_cast<int64_t>(std::atan2(nz, std::sqrt(nx * nx + ny * ny)) * kRadiansToAngle));
    // Back to radians, to set the grip point 0x6000 (0.375 unit) back from the axis against the
    // facing direction.
    const double a = static_cast<uint32_t>(yaw) * (2 * 3.14159265358979323846 / 4294967296.0);
    // The part matrix already places the part in the world: its translation is the whole offset.
    s.ladderPoint[0] = static_cast<int32_t>(g[0] + m.m[0][3] - static_cast<int64_t>(0x6000 * std::cos(a)));
    s.ladderPoint[1] = static_cast<int32_t>(g[1] + m.m[1][3] - static_cast<int64_t>(0x6000 * std::sin(a)));
    s.ladderPoint[2] = static_cast<int32_t>(t[2] + m.m[2][3]);
    s.ladderYaw = yaw;
    s.ladderPitch = pitch;
}

}  // namespace

// Gives other code the same checks and pose; the two outputs are left untouched when it returns
// false.
bool world_PosedCollision(DCB* object, const int32_t (*points)[4], const int32_t* pads, int32_t count,
                          CollisionModel** cm, const FixMatrix** matrices) {
    Posed posed;
    if (!pose(object, points, pads, count, &posed)) return false;
    *cm = posed.cm;
    *matrices = posed.matrices;
    return true;
}

// Returns 1 for a solid overlap or a contact volume. The push is the sum over all parts, with its
// fourth element left at 0. It points into the solid, because a negative depth multiplies an
// outward normal, so a mover gets clear by going against it.
int32_t world_CollideVolumes(const int32_t (*points)[4], const int32_t* pads, int32_t count, DCB* object,
                             int32_t push[4], uint32_t* touch, int32_t mode) {
    push[0] = push[1] = push[2] = push[3] = 0;
    *touch = 0;
    if (!object || object->radius == 0) return 0;
    Posed posed;
    if (!pose(object, points, pads, count, &posed)) return 0;
    const bool building = dcb_Category(object) == ITEM_BUILDING;
    // Cleared only after the pose succeeded, so a call that fails the coarse check leaves the
    // previous trigger bits in place.
    if (building) object->class_state.words[kPartTriggerWord] = 0;
    const ItemDef* def = object->def;
    const int32_t numDoors = building && def ? def->kind.doors.numDoors : 0;
    const int32_t firstDoor = building && def ? def->kind.doors.firstDoor : 0;
    const bool networkedHost = server_IsNetworked() && server_IsHost();
    int32_t result = 0;
    // Starts at -1 so that the first interior volume of the model gets ordinal 0.
    int32_t ordinal = -1;
    int64_t total[3] = {0, 0, 0};
    for (int32_t part = 0; part < posed.cm->partCount; ++part) {
        const CollisionPart& cp = posed.cm->parts[part];
        const FixMatrix& m = posed.matrices[part];
        // Interior ordinals count over the whole model, whatever this part is skipped for.
        const int32_t partOrdinalStart = ordinal;
        for (int32_t k = 0; k < cp.volumeCount; ++k)
            if (get_i32le(cp.volumes[k].raw) == VOL_INTERIOR) ++ordinal;
        const int32_t partOrdinalEnd = ordinal;
        // Bit 0 of this matrix entry takes the part out of the test; its interiors were counted
        // above, so later ordinals do not shift.
        if (m.m[3][0] & 1) continue;
        // Anyone but the player passes through a door part whose animated element is in state 1 or
        // 2.
        if (!world_State.moverIsPlayer && numDoors && part >= firstDoor && part < firstDoor + numDoors) {
            // With a base slot of 40 and a first door part of 3, part 5 uses slot 42. The range
            // check matters because the base comes from object state.
            const int64_t slot = static_cast<int64_t>(object->class_state.words[kDoorSlotWord]) + part - firstDoor;
            if (slot >= 0 && slot < kAnimElementSlots) {
                const int32_t state = world_State.animElements[slot].state;
                if (state == 1 || state == 2) continue;
            }
        }
        const Box partBox = readBox(cp.raw + 64);
        int64_t primary[3] = {0, 0, 0}, secondary[3] = {0, 0, 0};
        bool solid = false;
        for (int32_t i = 0; i < count; ++i) {
            int64_t p[3];
            toPart(m, points[i], p);
            if (!nearBox(partBox, p, pads[i])) continue;
            ordinal = partOrdinalStart;
            for (int32_t k = 0; k < cp.volumeCount; ++k) {
                const CollisionVolume& v = cp.volumes[k];
                const int32_t kind = get_i32le(v.raw);
                if (kind == VOL_INTERIOR) ++ordinal;
                // A mover already on a ladder keeps hold of it half a unit further out than it
                // needs to be to catch it.
                const int64_t margin =
                    kind == VOL_LADDER && (mode & (MOVER_ON_LADDER | MOVER_REMOTE_ON_HOST)) ? kLadderMargin : 0;
                const Box box = readBox(v.raw + 48);
                if (!nearBox(box, p, pads[i] + margin) || v.planeCount <= 0) continue;
                // Inside the volume every distance is negative, so the largest belongs to the
                // nearest face, the shortest way out, and the runner-up to the next nearest.
                int64_t best = INT64_MIN, second = INT64_MIN;
                int32_t bestPlane = 0, secondPlane = -1;
                bool inside = true;
                for (int32_t n = 0; n < v.planeCount; ++n) {
                    const uint8_t* pl = v.planes + 16 * n;
                    // Distances are kept in 1/32 of a 16.16 step: dividing the product by 2048
                    // instead of 65536 leaves five more bits, and the plane offset is scaled by 32
                    // to match. Subtracting the pad moves each face outward. A point 0.25 unit
                    // deep gives -524288.
                    const int64_t s =
                        (get_i32le(pl) * p[0] + get_i32le(pl + 4) * p[1] + get_i32le(pl + 8) * p[2]) / 2048 +
                        (get_i32le(pl + 12) - pads[i] - margin) * 32;
                    // One face with the point on or outside it settles a convex volume.
                    if (s >= 0) {
                        inside = false;
                        break;
                    }
                    if (s > best) {
                        second = best;
                        secondPlane = bestPlane;
                        best = s;
                        bestPlane = n;
                    } else if (s > second) {
                        second = s;
                        secondPlane = n;
                    }
                }
                if (!inside) continue;
                bool isSolid = false;
                switch (kind) {
                case VOL_LADDER:
                    *touch |= TOUCH_LADDER;
                    ladderGrip(object, m, v, box, p);
                    break;
                // Reports a hit without contributing to the push.
                case VOL_CONTACT: result = 1; break;
                case VOL_ZONE_A: *touch |= TOUCH_ZONE_A; break;
                case VOL_ZONE_B: *touch |= TOUCH_ZONE_B; break;
                case VOL_INTERIOR:
                    *touch |= TOUCH_INTERIOR;
                    if (building) recordInterior(object, part, ordinal, get_u32le(v.raw + 4));
                    break;
                case VOL_PART_TRIGGER:
                    *touch |= TOUCH_PART;
                    // One bit per door, counted from the first door part: part 5 with first door 3
                    // sets bit 2.
                    object->class_state.words[kPartTriggerWord] |=
                        1 << ((part - (def ? def->kind.doors.firstDoor : 0)) & 31);
                    break;
                case VOL_CAPTURE: *touch |= TOUCH_CAPTURE; break;
                // On a networked host the hazard kinds only report a touch and do not block;
                // everywhere else they are solid.
                case VOL_HAZARD_HEAVY: networkedHost ? void(*touch |= TOUCH_HAZARD_HEAVY) : void(isSolid = true); break;
                case VOL_HAZARD_MEDIUM:
                    networkedHost ? void(*touch |= TOUCH_HAZARD_MEDIUM) : void(isSolid = true);
                    break;
                case VOL_HAZARD_LIGHT: networkedHost ? void(*touch |= TOUCH_HAZARD_LIGHT) : void(isSolid = true); break;
                case VOL_PLAYER_CLIP: isSolid = (mode & MOVER_PLAYER) != 0; break;
                default: isSolid = true; break;
                }
                // On a ladder only the first solid hit of each part pushes.
                if (!isSolid || ((mode & MOVER_ON_LADDER) && solid)) continue;
                const uint8_t* near = v.planes + 16 * bestPlane;
                // Adding the pad back gives the distance to the unpadded second face. Above 0 the
                // point's centre is beyond that face too, so it is at an edge and both faces
                // contribute. The INT64_MIN test is needed because secondPlane takes bestPlane's
                // initial 0 on the first plane, before any real runner-up exists.
                if (secondPlane >= 0 && second != INT64_MIN && second + 32LL * pads[i] > 0 &&
                    !(mode & MOVER_ON_LADDER)) {
                    const uint8_t* sp = v.planes + 16 * secondPlane;
                    for (int a = 0; a < 3; ++a) secondary[a] += get_i32le(sp + 4 * a) * best / 65536;
                }
                // Contributions add up over points and volumes of the part, still in part space.
                for (int a = 0; a < 3; ++a) primary[a] += get_i32le(near + 4 * a) * best / 65536;
                solid = true;
            }
        }
        // The point loop rewinds the ordinal for every point and may not run the volumes at all,
        // so the count is restored for the next part.
        ordinal = partOrdinalEnd;
        if (solid) {
            int64_t r[3];
            rotate(m, primary, r);
            for (int a = 0; a < 3; ++a) total[a] += r[a];
            if (secondary[0] || secondary[1] || secondary[2]) {
                int64_t s2[3];
                rotate(m, secondary, s2);
                // The second face only adds sideways, and on an axis where it outweighs the push
                // so far; height comes from the nearest faces alone.
                for (int a = 0; a < 2; ++a)
                    if (std::llabs(s2[a]) > std::llabs(total[a])) total[a] += s2[a];
            }
            result = 1;
        }
    }
    // Drops the five extra bits with rounding: -524288 becomes -16384, which is -0.25 in 16.16.
    for (int a = 0; a < 3; ++a) push[a] = static_cast<int32_t>((total[a] + 16) >> 5);
    return result;
}

// The return value only says that some interior was hit; which ones goes into
// world_State.volumeState. It is not reset here, so several buildings can be queried in a row.
int32_t world_PointInBuildingVolume(const int32_t (*points)[4], const int32_t* pads, int32_t count, DCB* building) {
    if (dcb_Category(building) != ITEM_BUILDING) return 0;
    Posed posed;
    if (!pose(building, points, pads, count, &posed)) return 0;
    int32_t result = 0;
    int32_t ordinal = -1;
    for (int32_t part = 0; part < posed.cm->partCount; ++part) {
        const CollisionPart& cp = posed.cm->parts[part];
        const FixMatrix& m = posed.matrices[part];
        const int32_t start = ordinal;
        int32_t end = ordinal;
        // Counted before the part can be skipped, so that ordinals match those of
        // world_CollideVolumes.
        for (int32_t k = 0; k < cp.volumeCount; ++k)
            if (get_i32le(cp.volumes[k].raw) == VOL_INTERIOR) ++end;
        if (m.m[3][0] & 1) {
            ordinal = end;
            continue;
        }
        const Box partBox = readBox(cp.raw + 64);
        for (int32_t i = 0; i < count; ++i) {
            int64_t p[3];
            toPart(m, points[i], p);
            if (!nearBox(partBox, p, pads[i])) continue;
            // Every point restarts from the part's first ordinal.
            int32_t o = start;
            for (int32_t k = 0; k < cp.volumeCount; ++k) {
                const CollisionVolume& v = cp.volumes[k];
                if (get_i32le(v.raw) != VOL_INTERIOR) continue;
                // Must come before the box test, or a volume the point misses would shift the
                // ordinals after it.
                ++o;
                if (!nearBox(readBox(v.raw + 48), p, pads[i])) continue;
                // A volume without planes encloses nothing, though the plane loop alone would let
                // it pass.
                bool inside = v.planeCount > 0;
                for (int32_t n = 0; n < v.planeCount && inside; ++n) {
                    const uint8_t* pl = v.planes + 16 * n;
                    // Plain 16.16 is enough here because only the sign is used, not the depth.
                    const int64_t s =
                        (get_i32le(pl) * p[0] + get_i32le(pl + 4) * p[1] + get_i32le(pl + 8) * p[2]) / 65536 +
                        get_i32le(pl + 12) - pads[i];
                    inside = s < 0;
                }
                if (!inside) continue;
                recordInterior(building, part, o, get_u32le(v.raw + 4));
                result = 1;
            }
        }
        ordinal = end;
    }
    return result;
}

// Gathers hits from all other buildings into the shared state, then copies them to the object. The
// shared state keeps this object's result afterwards.
void world_UpdateIndoorState(DCB* object) {
    if (!object) return;
    world_ResetVolumeState();
    object->flags &= ~DCB_IN_BUILDING;
    const bool local = object == localperson_State.object;
    if (local) dcb_State.indoorFlags = 0;
    const bool selfBuilding = dcb_Category(object) == ITEM_BUILDING;
    const int32_t point[1][4] = {{object->pos[0], object->pos[1], object->pos[2], 0}};
    const int32_t pad[1] = {kBuildingQueryPad};
    for (const int32_t i : dcb_Buildings()) {
        DCB* b = &dcb_Arrays.decorations[i];
        if (b == object || !b->def_index || dcb_Category(b) != ITEM_BUILDING) continue;
        // A building is not tested against others: it takes its own stored volume word as first
        // hit, and no interior flags are merged for it.
        if (selfBuilding) world_State.volumeState.hits[0] = object->class_state.words[kOwnVolumeWord];
        else world_PointInBuildingVolume(point, pad, 1, b);
    }
    std::memcpy(object->volume_hits, world_State.volumeState.hits, sizeof object->volume_hits);
    if (local) dcb_State.indoorFlags |= world_State.volumeState.flags;
    // Bit 2 is set by an interior whose own bit 2 is clear, see recordInterior.
    if (world_State.volumeState.flags & 2) object->flags |= DCB_IN_BUILDING;
}

// Gives the music number of the building in the first hit, or -1 when there is no hit, the slot is
// out of range or unused, or the definition has no music.
int32_t world_BuildingLocation(const DCB* object) {
    if (!object || !object->volume_hits[0] || !dcb_Arrays.decorations) return -1;
    // The unsigned shift keeps indices from 2048 up positive, where the packed word has its top
    // bit set.
    const uint32_t index = static_cast<uint32_t>(object->volume_hits[0]) >> 20;
    if (index >= static_cast<uint32_t>(DCB_DECORATIONS)) return -1;
    const DCB* building = &dcb_Arrays.decorations[index];
    if (!building->def_index || !building->def || !building->def->music) return -1;
    return building->def->music;
}

// Replaces the shared query state; use world_PeekBuildingVolumes where the current result must
// survive.
void world_QueryBuildingVolumes(const int32_t point[3], int32_t hits[4], int32_t* count) {
    world_ResetVolumeState();
    const int32_t p[1][4] = {{point[0], point[1], point[2], 0}};
    const int32_t pad[1] = {kBuildingQueryPad};
    for (const int32_t i : dcb_Buildings()) {
        DCB* b = &dcb_Arrays.decorations[i];
        if (b->def_index && dcb_Category(b) == ITEM_BUILDING) world_PointInBuildingVolume(p, pad, 1, b);
    }
    std::memcpy(hits, world_State.volumeState.hits, sizeof world_State.volumeState.hits);
    *count = world_State.volumeState.hitCount;
}

void world_PeekBuildingVolumes(const int32_t point[3], int32_t hits[4], int32_t* count) {
    // A full copy, put back after the query, so flags, hits and ladder grip stay as the last real
    // update left them.
    const VolumeQueryState kept = world_State.volumeState;
    world_QueryBuildingVolumes(point, hits, count);
    world_State.volumeState = kept;
}
