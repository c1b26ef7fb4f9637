// Moving scenery: the goal bearing and waypoint advance of path-following objects, and the
// breaking of tower sections into falling pieces.
#pragma once

#include <cstdint>

struct DCB;
struct HitRecord;

// 1 when the object has a goal: its bearing (binary angle), distance, arrival radius and, on a
// marker path, the marker's yaw (16.16 distances); else 0.
int32_t class_GetGoalBearing(DCB* object, int32_t* yaw, int32_t* distance, int32_t* radius, int32_t* markerYaw);
// Advances the path orders of a path-following object moving at `speed`; 0 when a one-way path
// just ended (the caller waits 16 steps), else 1.
int32_t class_AdvanceWaypoint(DCB* object, int32_t speed);
// Breaks section n off the tower as a new falling piece.
void class_TowerPieceBreak(DCB* tower, int32_t section, const HitRecord* hit);
void class_TowerPieceFlash(DCB* piece);

// The state of a falling tower piece, kept in its class state.
struct TowerPieceState {
    uint8_t flags;   // bit 0 landed this step, bit 1 tip on the ground, high nibble: spin the other way
    uint8_t first;   // first section of the piece
    int32_t rate;    // tipping rate
    int32_t push;    // tipping push, later the effect cursor
    int32_t height;  // summed height of the piece's sections
};
TowerPieceState* class_TowerPiece(DCB* piece);
// The summed heights (highest minus lowest z of each collision part's box) of the piece's parts
// from its first section up that it does not hide; 0 without a collision model.
int32_t class_TowerPieceHeight(const DCB* piece);
