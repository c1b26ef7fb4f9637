// Collision volumes and building interiors: movers' probe points against the convex volumes of an
// object's collision model, and the interior volumes that decide whether a point is indoors.
//
// Read from the collision model (see gfx/model_coll.cpp): a volume's raw record holds at 0 the
// int32 kind, at 4 the int32 flags word (interior volumes only), at 48 its part-space box (min x,
// max x, min y, max y, min z, max z, 16.16); its planes are 16 bytes each: int32 outward unit
// normal x, y, z (16.16) and int32 distance (16.16), the signed distance of p being n.p / 65536 +
// distance, negative inside. A part's raw record holds its box at 64. The model's matrices
// function gives one FixMatrix per part; word m[3][0] of a part matrix holds its flags (bit 0:
// hidden).
#pragma once

#include <cstdint>

struct DCB;
struct CollisionModel;
struct FixMatrix;

// Volume kinds.
enum : int32_t {
    VOL_SOLID = 1,
    VOL_LADDER = 4,
    VOL_CONTACT = 5,
    VOL_ZONE_A = 6,
    VOL_ZONE_B = 7,
    VOL_INTERIOR = 8,
    VOL_PART_TRIGGER = 9,
    VOL_CAPTURE = 10,
    VOL_HAZARD_HEAVY = 16,
    VOL_HAZARD_MEDIUM = 17,
    VOL_HAZARD_LIGHT = 18,
    VOL_PLAYER_CLIP = 19,
};

// Touch bits of world_CollideVolumes.
enum : uint32_t {
    TOUCH_LADDER = 0x1,
    TOUCH_ZONE_A = 0x4,
    TOUCH_ZONE_B = 0x8,
    TOUCH_INTERIOR = 0x10,
    TOUCH_PART = 0x20,
    TOUCH_HAZARD_LIGHT = 0x40,
    TOUCH_HAZARD_MEDIUM = 0x80,
    TOUCH_HAZARD_HEAVY = 0x100,
    TOUCH_CAPTURE = 0x200,
};

// Mover modes.
enum : int32_t {
    MOVER_ON_LADDER = 1,
    MOVER_PLAYER = 2,
    MOVER_REMOTE_ON_HOST = 4,
};

// Word of a building's class state collecting the part-trigger bits, and its own volume word.
constexpr int32_t kPartTriggerWord = 0;
constexpr int32_t kOwnVolumeWord = 1;
constexpr int32_t kBuildingQueryPad = 0x8000;

// Module state of one top-level query (the movement code resets it once per move).
struct VolumeQueryState {
    int32_t hits[4];
    int32_t hitCount;  // -1: record no hits
    uint32_t flags;    // accumulated interior flags (each volume's flags XOR 6); bit 2: indoors
    int32_t ladderPoint[3];
    int32_t ladderYaw, ladderPitch;
};
// The query state (world_State.volumeState) back to its start.
void world_ResetVolumeState();

// Tests the mover's points (x, y, z, w; w unread) with their pads against the object's volumes.
// push (x, y, z, w) gets the penetration vector (the mover moves by minus it) and touch the
// contact bits; 1 when a solid or contact volume was entered.
int32_t world_CollideVolumes(const int32_t (*points)[4], const int32_t* pads, int32_t count, DCB* object,
                             int32_t push[4], uint32_t* touch, int32_t mode);
// 1 when a point lies inside an interior volume of the building's visible parts; adds to the
// module state's hits and flags.
int32_t world_PointInBuildingVolume(const int32_t (*points)[4], const int32_t* pads, int32_t count, DCB* building);
// Refreshes the object's volume_hits and its indoor flag (and the local player's volume flags).
void world_UpdateIndoorState(DCB* object);
// The location number of the building the object is inside: the "music" value of the building's
// definition (the same building value the local player's location and music follow), named by the
// object's first volume hit. -1 when the object is inside no building, the hit names no building
// with a definition, or its value is 0 (the mission's location boxes then decide).
int32_t world_BuildingLocation(const DCB* object);
// Tests one point (pad 0.5) against every building; the hit words (building index << 20 | part
// << 12) and their count (at most four).
void world_QueryBuildingVolumes(const int32_t point[3], int32_t hits[4], int32_t* count);
// The same query leaving the module state as it was, so it may run in the middle of a move.
void world_PeekBuildingVolumes(const int32_t point[3], int32_t hits[4], int32_t* count);

// ---- shared by the probes that read the same volumes

// The collision model (the destroyed one when shown) and the posed part matrices of an object
// when one of the points lies within the object's radius plus its pad of its position on every
// axis; false otherwise, or when the model, its volumes or its matrices are missing.
bool world_PosedCollision(DCB* object, const int32_t (*points)[4], const int32_t* pads, int32_t count,
                          CollisionModel** cm, const FixMatrix** matrices);
// A box of a part (raw record offset 64) or volume (offset 48): min and max per axis, 16.16.
struct VolumeBox {
    int64_t lo[3], hi[3];
};
VolumeBox world_ReadBox(const uint8_t* p);
// True when the point lies within the box grown by `pad` on every axis.
bool world_NearBox(const VolumeBox& b, const int64_t p[3], int64_t pad);
// A world point in a part's space (R^T (w - T), rotation products rounded), and a part-space
// vector turned back to world axes.
void world_ToPartSpace(const FixMatrix& m, const int32_t w[3], int64_t out[3]);
void world_RotateToWorld(const FixMatrix& m, const int64_t v[3], int64_t out[3]);
