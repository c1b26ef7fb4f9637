// Object drawing through the visual classes: the two palettes every drawer shares and the values
// the drawers compute from object words. The draw and matrices functions themselves are declared
// in world/class_fns.h, where the class tables bind them.
//
// Draw palette: one float 4x4 row-vector matrix per model part in the renderer's axes; a part is
// hidden when element [3][3] is 0 (visible parts have 1.0). Part palette: one FixMatrix per part
// (10.22 rotation, 16.16 translation, world axes) whose word m[3][0] is the hidden word (bit 0
// set: hidden). Both bound the parts of a model to kObjdrawParts: parts past that are hidden in
// both and logged once per model. Drawing is not re-entrant: every draw rebuilds the palettes.
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "engine/mathf.h"

struct DCB;
struct RenderModel;
struct CollisionModel;

constexpr int32_t kObjdrawParts = 50;
// The draw palette has room for every segment a render level may have (64); the entries from
// kObjdrawParts on are always hidden.
constexpr int32_t kObjdrawPaletteSlots = 64;
// The hidden word of a part-palette entry.
inline bool objdraw_PartHidden(const FixMatrix& m) { return (m.m[3][0] & 1) != 0; }
inline bool objdraw_DrawHidden(const MatrixF& m) { return m.m[3][3] == 0.0f; }

struct ObjdrawState {
    MatrixF drawPalette[kObjdrawPaletteSlots] = {};
    // The "ewpn" flash counter, shared by all manned guns: 0 at start, then 1, 2, 3, 1, ... at each
    // draw while the gunner fires.
    int32_t flashCounter = 0;
};
extern ObjdrawState objdraw_State;
// Restores the start state of the record.
void objdraw_Reset();
// Poses the draw palette for a level of `parts` parts (0..kObjdrawParts, clamped): its first
// max(parts, 1) entries at the matrix `m`, those at or past `parts` and those whose bit is set in
// `hide` hidden. Returns the palette.
const MatrixF* objdraw_PoseAll(const MatrixF& m, int32_t parts, uint64_t hide);

// The object scale: `scale`, else the definition's "scale", else 0 (none).
int32_t objdraw_ObjectScale(const DCB* object);
// Selector 1 for a render level at the animation clock: (clock / P) mod C when the level gives
// a frame period P; -1 (leave the selector alone) when it gives none.
int32_t objdraw_FrameOf(const RenderModel* level, uint32_t clock);

// The sway of a tree crown at game tick `tick` under downwash force `force` (16.16, 0 none):
// the turns about renderer y, x and z in 16-bit angle units (65536 a full turn). `shift` is 2
// for a tree and 4 for a vehicle-table group.
struct ObjdrawSway {
    int32_t y, x, z;
};
ObjdrawSway objdraw_SwayAngles(int32_t tick, const int32_t pos[3], int32_t force, int32_t shift);

// The "NVG_FLIP" value of a squad member: 0xFFFF for a dead one, else 0xFFFF with night vision
// off and 0 with it on or forced (state 0, 1, 2).
int32_t objdraw_SquadMarkerRegister(const DCB* member, int32_t nightVision);

// Writes the door registers of an object whose definition has doors: door i (0..15) drives the
// register i places after "DOOR_00" with its element's position; doors past 15 drive none.
void objdraw_SetDoorRegisters(const DCB* object);
