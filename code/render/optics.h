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

struct ViewCamera;
struct InventorySlot;

// What the active test reads of the player, gathered so that the rules can be checked alone.
struct OpticsInputs {
    bool player;                // a local player exists
    const InventorySlot* slot;  // its current weapon slot, null none
    uint32_t flags;             // the player's object flags
    int32_t cameraMode;
    int32_t anyCamera;            // the profile allows optics in other camera modes
    uint32_t motion;              // the motion-state word
    int32_t scoped, sighted;      // scope states of the current weapon
    int32_t height, waterHeight;  // 16.16
};
bool optics_Decide(const OpticsInputs& in);
// True while the local player looks through optics.
bool optics_IsActive();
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

// Renders a camera's view into the view target; `fogDistance` (16.16) is the fog far distance the
// view draws with (its terrain, its fog and what it draws of the world).
void optics_RenderView(const ViewCamera* camera, float fov, float aspect, int32_t terrainDetail, int32_t weapon,
                       int32_t overlays, uint32_t tint, int32_t fogDistance);
void optics_RenderNightView(const ViewCamera* camera, int32_t changed, int32_t plain);
void optics_RenderNightScopeView(const ViewCamera* camera, int32_t changed);
void optics_RenderNightSightView(const ViewCamera* camera, int32_t changed);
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
