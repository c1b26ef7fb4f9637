// Optics: scopes, sights, binoculars and night vision.
//
// Optics are active while the local player looks through a scoped or sighted weapon. A scope or
// sight without night vision is the ordinary frame with a narrower field of view plus the mask and
// reticle drawn here. Night vision renders the view into a texture (the view target) before the
// scene, feeds a persistent glow from it (the glow target, with pixel programs) and a 64 x 16
// strip of lens-edge colours (the ring target), then draws the picture in green over the screen,
// inside a lens when a scope is used. Devices without pixel programs get a two-texture tint chosen
// from their texture-operation capabilities and a 512 x 256 view target.
#pragma once

#include <cstdint>

#include "character/player_optics.h"
#include "render/view_setup.h"

struct ViewCamera;

// Night vision is on and the camera is in its own mode.
int32_t optics_NightVisionOwnCamera();

// The fixed values of one night-vision view: field of view in degrees, aspect as a factor of the
// view target's, terrain detail flag, first-person weapon, weapon overlays.
struct NightViewSettings {
    float fov;
    float aspectFactor;
    int32_t terrainDetail, weapon, overlays;
};
enum : int32_t { OPTICS_NIGHT_PLAIN = 0, OPTICS_NIGHT_SCOPE = 1, OPTICS_NIGHT_SIGHT = 2 };
// `plain` matters for the plain view only (the weapon is drawn), `zoom` for the scope only.
NightViewSettings optics_NightViewSettings(int32_t kind, bool binoculars, int32_t plain, int32_t zoom);

// A night-vision view rendered into the view target in two halves, round what the frame draws over
// its world (the AI's room markers): the begin gives the view half the environment's fog distance
// (its terrain, its fog and what it draws of the world) and draws the sky, the view weapon, the
// terrain and the world into the target; `open` says its scene is open for more. The end, called
// after every begin, draws the weapon overlays and the tint, closes the scene, gives the fog back
// and glows the view (`changed`: the night vision has just changed).
struct OpticsViewPass {
    int32_t started = 0;  // the view has a target: its fog was set
    int32_t open = 0;     // the view's scene is open
    ViewFog savedFog{};
};
OpticsViewPass optics_BeginNightView(const ViewCamera* camera, const NightViewSettings& view);
void optics_EndNightView(const OpticsViewPass& pass, const NightViewSettings& view, int32_t changed);
void optics_GlowNightView(int32_t changed);

// 2D layers of the frame.
void optics_DrawNightView();
void optics_DrawSightNightView();
void optics_DrawScopeNightView();
void optics_DrawScopeView();
void optics_DrawBinocularOverlay();
void optics_DrawScopeMask();
void optics_DrawReticle(int32_t d, int32_t centreX, int32_t centreY, float stretch);

// Life cycle: mission start (targets again after a device loss), device loss and mission end.
void optics_MissionInit();
void optics_CreateShaders();
void optics_CreateTargets();
void optics_ReleaseTargets();
void optics_ReleaseShaders();

// The pixel-program texts (GLSL for the device's program interface): 0 ring luminance, 1
// night-vision colour, 2 glow; empty for any other index.
const char* optics_ProgramText(int32_t which);
