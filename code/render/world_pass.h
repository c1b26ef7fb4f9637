// The world pass: one view's buildings, people, other objects, debris, water, light glows, scorch
// marks, particles and glare drawn in a fixed order over the terrain, with the visibility of
// render/visibility.h, and the drawing of one object with its level of detail and destruction
// transition.
//
// A model's four apparent-size thresholds T0 > T1 > T2 > T3 (i32 16.16) are header words 80..95.
#pragma once

#include "render/fade.h"
#include "render/render_state.h"

#include <cstdint>

struct DCB;
struct DrawListEntry;
struct ModelNode;
struct ViewFrustum;

// The LOD scale: (detail x 0.33 + 0.34) x 640 / view width; 4.0 during a capture.
float render_ComputeLodScale(int32_t detail, int32_t viewWidth, int32_t capture);

// The level to draw for an apparent size and its blend towards the next finer level; level -1
// when the object is too small to draw (at most 0.75 after scaling). Equal thresholds draw the
// level unblended.
struct LevelChoice {
    int32_t level;
    float blend;
};
LevelChoice render_ChooseLevel(const ModelNode* model, int32_t apparentSize, float lodScale);

// The destruction faders after t steps: fader k = clamp((t - k s) / b, 0, 1) for k = 0..4 and the
// overall fader clamp(t / (b + 4 s), 0, 1), all 16.16 in faders[0..5]; the result is t / (b + 4 s)
// unclamped. b and s default to 50 and 25 when 0.
float render_ComputeDestroyFaders(int32_t t, int32_t steps, int32_t stagger, int32_t faders[6]);
float render_UpdateDestroyFaders(DCB* object);

// The distance-fade strength K of an object without a parent at distance d (units) with the
// given count (0..8) of nearby foliage points; 0 before the band starts. *inBand tells whether d
// reached the band's start.
float render_FadeStrength(int32_t orderKind, float distance, int32_t foliagePoints, bool* inBand);

// Whether a camera at this height is under the water: never on a map without water (height 0).
bool render_CameraUnderwater(int32_t cameraZ, int32_t waterHeight);

void render_World(ViewFrustum* frustum);
void render_WorldLight();
void render_DrawBuildings();
void render_DrawObjectLists();
void render_DrawObject(DCB* object, int32_t apparentSize, int32_t viewResult);
void render_DrawAttachedObject(DCB* object);
void render_DrawPlayerInBuilding(DCB* building);
void render_DrawHuskModel(DCB* object, int32_t apparentSize, int32_t viewResult);
void render_DrawTintQuad(ViewFrustum* frustum, uint32_t colour, uint32_t alpha);
// The names of the player-set waypoints in use (mission word and name not empty) in front of the
// camera: a green line one unit high standing on each, its name centred 15 pixels above in the
// mission's bold text font.
void render_DrawWaypointLabels();
void render_SetOutdoorLight();
void render_SetIndoorLight();
void render_SetObjectLight(DCB* object, int32_t shade);
