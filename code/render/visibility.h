// Per-frame visibility of the world pass: which buildings, people and other objects lie in the
// view, which occluders are worth testing, which cells (rooms) of each building the eye can see
// through its portals, and the test that hides an object behind an occluder or outside every view
// through a portal.
//
// Occluder records (gfx/model.h `Occluder`): byte 0 kind, byte 1 cell A, byte 2 cell B.
//   kind 0 occluder; 1 occluder with openings (viewthrus); 2 portal from cell A to the outside;
//   3 portal between cells A and B; 5 a kind-2 portal linked to one of another building.
// Cells are 0 (the outside) to 27. A cell byte of 28 or more names no cell: the record is ignored.
//
// Cell-visibility word, one per decoration slot: bits 0..27 visible cells (0xFFFFFFF all), bit 30
// the building owns a kept kind-1 occluder, bit 31 its portals were walked from outside.
//
// Planes are four floats {a, b, c, d} in world units; a point p lies on the positive side when
// a·p + b·p + c·p + d > 0. Every plane store is fixed: when one is full the walk logs the limit
// line once per store and frame, adds nothing more to it and goes on.
#pragma once

#include <cstdint>

#include "render/cellvis.h"

struct DCB;
struct Occluder;
struct ModelNode;

// The per-frame visibility words: one word per decoration slot (the cell-visibility word).
uint32_t render_VisibilityWord(int32_t objectNumber);

struct DrawListEntry {
    DCB* object;
    int32_t size;    // apparent size, 16.16
    int32_t result;  // 0 inside the view, 2.. crossing its border
    int16_t depth;   // camera-space depth, integer part
    int16_t offset;  // camera-space horizontal offset, integer part
    int32_t height;  // camera-space vertical offset, 16.16
    uint8_t hasPortals;
};

struct OccluderRef {
    DCB* building;
    const Occluder* record;
    int32_t weight;
    int32_t viewthruFirst;  // into the global viewthru list
    int32_t viewthruCount;
};

struct PortalLink {
    DCB* a;
    int32_t cellA;
    int32_t recordA;
    DCB* b;
    int32_t recordB;
    int32_t cellB;
};

enum : int32_t {
    VIS_CELL_WORDS = 1200,
    VIS_ALL_CELLS = 0xFFFFFFF,
    VIS_KIND1_KEPT = 1 << 30,
    VIS_WALKED_OUTSIDE = int32_t(0x80000000u),
    VIS_MAX_CELL = 27,
    VIS_OCCLUDERS_GATHERED = 128,
    VIS_OCCLUDERS_KEPT = 14,
    VIS_PORTAL_PLANES = 64,    // one portal frustum
    VIS_OCCLUDER_PLANES = 31,  // side or cap planes of one occluder
    VIS_GLOBAL_VIEWS = 511,
    VIS_GLOBAL_PLANES = 2047,
    VIS_LINK_TARGETS = 16,
    VIS_MAX_DEPTH = 10,
    VIS_PEOPLE = 256,
    VIS_BUILDINGS = 1200,
    VIS_OTHERS = 1200 + 1200 + 512,
    VIS_REFLECT_FLAG = 0x2000000,
};

// One frustum or viewthru of the global lists: a run of planes.
struct VisPlaneRun {
    int32_t first, count;
};

struct VisibilityState {
    DrawListEntry buildings[VIS_BUILDINGS];
    DrawListEntry people[VIS_PEOPLE];
    DrawListEntry others[VIS_OTHERS];
    int32_t buildingCount, peopleCount, otherCount;
    OccluderRef occluders[VIS_OCCLUDERS_GATHERED];
    int32_t occluderCount;
    uint32_t cellWords[VIS_CELL_WORDS];

    VisPlaneRun frustums[VIS_GLOBAL_VIEWS];
    int32_t frustumCount;
    float frustumPlanes[VIS_GLOBAL_PLANES][4];
    int32_t frustumPlaneCount;
    VisPlaneRun viewthrus[VIS_GLOBAL_VIEWS];
    int32_t viewthruCount;
    float viewthruPlanes[VIS_GLOBAL_PLANES][4];
    int32_t viewthruPlaneCount;
    const PortalLink* linkTargets[VIS_LINK_TARGETS];
    int32_t linkTargetCount;
    int32_t exitPortal;
    float exitPoint[3], exitNormal[3];
    int32_t waterInBuilding;
    int32_t eyeInBuilding;
    float eye[3];   // world units
    int32_t tests;  // render_TOC calls that left the object visible
    // The hidden volume of each kept occluder, computed once a build on its first test (the eye
    // and the buildings stand still during a frame); counts -1 until computed.
    struct OccluderVolume {
        int32_t sideCount, capCount;
        float side[VIS_OCCLUDER_PLANES][4];
        float cap[VIS_OCCLUDER_PLANES][4];
    } volumes[VIS_OCCLUDERS_KEPT];
};

void render_BuildVisibility();
void render_BuildReflectionVisibility(int32_t allObjects);
void render_CollectBuildings(uint32_t filter);
void render_CollectObjects(DCB* objects, int32_t count, uint32_t itemFilter, uint32_t flagFilter);
void render_ComputeCellVisibility();
// The weapon model a person holds in its hand: its current weapon's hand-held (world) model when
// the weapon is shown, else none.
ModelNode* render_HandWeaponModel(const DCB* person, bool shown);
// The centre of the model's collision box scaled by the object's scale, in model space (16.16),
// and the radius of the box (16.16).
void render_ComputeBoundsCentre(const DCB* object, int32_t centre[3], int32_t* radius);
// Walks the portals of the building set up by render_BeginWalk from `cell` (0: from outside)
// inside the given planes; result 0.
int32_t render_VPT(int32_t cell, const float (*planes)[4], int32_t planeCount);
// 1 when the entry's object is hidden (the entry's object is then cleared), 0 when visible.
int32_t render_TOC(DrawListEntry* entry);
void render_LinkPortals();
// Frees the portal links (mission clear).
void render_ClearPortalLinks();

// The walk set-up that render_ComputeCellVisibility uses for each building; the eye is the one in
// render_State.vis. fromOutside selects the walk mode; the reached mask starts with `cell`'s bit.
void render_BeginWalk(DCB* building, int32_t cell, bool fromOutside, bool seeOut, bool collectViewthrus);
// The cells the last walk reached (bit 31 added when it was from outside).
uint32_t render_WalkResult();
// Empties the lists, words and global stores (start of a build) and sets the eye (world units).
void render_ResetVisibility(const float eye[3]);
// Keeps the occluders sorted by weight, largest first, equal weights in their order, at most 14.
void render_SortOccluders();
// The float world matrix (row vectors, model units to world units) of an object.
void render_ObjectMatrixF(const DCB* object, float m[16]);
