// A map drawn from a camera offscreen through the terrain views, as `tools/scene_shot` and its
// tests use it: the renderer's mission start on the map in the current folder (terrain, sky models,
// scorch marks), one frame of the environment's changes and the pre-pass, the sky view, the
// terrain cull and draw, the water (through the world pass when there are objects), optionally the
// command map's view of the colour map, then the mission end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfxdev.h"

namespace fixtures {

struct SceneShotOptions {
    std::string map = "sample";  // settings and environment name, read from the current folder
    GfxBackend backend = GFX_BACKEND_GL;
    int32_t width = 96, height = 72;
    double x = 150, y = -250, z = 35;  // camera, world units
    double yawDegrees = 0;             // 0 looks along +x, 90 along +y
    double pitchDegrees = -20;         // negative looks down
    double fovDegrees = 60;
    double aboveGround = 0;   // above 0: the camera stands this high over the ground, z unused
    double waterHeight = -1;  // 0 or above: replaces the environment's water height (units; 0: none)
    bool scorch = false;      // an impact of event 2 at (scorchX, scorchY) first
    double scorchX = 180, scorchY = -250;
    bool mapView = false;  // the colour map into mapRect after the scene
    float mapRect[4] = {48, 8, 88, 40};
    float mapScale = 8.0f;  // world units per pixel
    // Objects drawn through the world pass: the sample building 30 units ahead of the camera on
    // the ground, a person 20 units behind it (behind its occluder), one 30 ahead and 10 to the
    // left, and one in the building's front room (seen through its open door). People show as magenta squares of `markerSize` pixels at their screen position (the
    // object drawers are not part of the shot); buildings draw nothing but are listed.
    bool objects = false;
    int32_t markerSize = 5;
    // People drawn as the program draws them: `people` (0..8) of the folder's person items
    // ("soldier" and "enemy" of "items.def" in turn) loaded with their models and "soldier"
    // animation map, standing on the ground `peopleDistance` units straight ahead of the camera
    // (the second and later ones 2 units apart to the sides), facing it in their idle pose, drawn
    // through the world pass by their visual class.
    int32_t people = 0;
    double peopleDistance = 10;
    // A whole frame through the mission frame in place of the terrain views alone: the camera is
    // a local player's own view (standing 1.0 below it): plain, with night vision, a scope raised,
    // both, or night vision through raised binoculars (the folder holds "Binoculr.tga").
    enum class Frame { None, Normal, Night, Scope, NightScope, NightBinoculars };
    Frame frame = Frame::None;
    // The HUD over the whole frames, laid out by the folder's "hudpos.def" (the player at 3/4
    // health); without it the HUD is hidden.
    bool hud = false;
    // The map page open over the frame: 0 closed, 1 small, 2 full screen.
    int32_t mapPage = 0;
    // The command map screen open on this tab (-1 closed) after a mouse move to (cmapMouse, in the
    // 640x480 input space) and, with cmapClick, a left press.
    int32_t cmapTab = -1;
    int32_t cmapMouse[2] = {-1, -1};
    bool cmapClick = false;
    // An overlay window over the whole frames (overlay_shot.h names them) on a page.
    std::string overlay;
    int32_t overlayPage = 0;
    // Whole frames drawn after it on the same device and map, each with its own result.
    std::vector<Frame> moreFrames;
};

struct SceneShotResult {
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row 0 at the top (0 on the null device)
    int32_t patches = 0;           // patches drawn
    int32_t triangles = 0;         // terrain triangles drawn
    int32_t tiles = 0;             // tile textures rendered
    int32_t mapTriangles = 0;      // map-view triangles drawn
    int32_t decals = 0;
    int32_t foliageTiles = 0;           // plant tiles the terrain view listed
    float scorchScreen[2] = {-1, -1};   // where the scorch's centre lands on the screen
    std::vector<std::string> drawList;  // names of the objects the world pass drew, in order
    float hiddenScreen[2] = {-1, -1};   // where the person behind the building would be
    float seenScreen[2] = {-1, -1};     // where the person beside it is
    float insideScreen[2] = {-1, -1};   // where the person in its front room is
    std::vector<int32_t> frameSteps;    // the frame's steps, in order (whole frames only)
    std::vector<std::string> overlayDraws;
    std::vector<std::string> overlayMisfits;  // overlayShot_Misfits of that frame
    // With the command map open: its live buttons as "text x1 y1 x2 y2", in pool order.
    std::vector<std::string> cmapButtons;  // what the overlay window drew (overlay_shot.h)
    std::vector<SceneShotResult> more;     // the results of `moreFrames`, in order
    // With people: the frame report of the terrain-view frame, one "KIND NAME DETAIL VALUE" line a
    // drawn thing (a person as "person ITEM MODEL PLACEHOLDERS").
    std::vector<std::string> drawnReport;
    std::string error;
};

constexpr uint32_t kSceneMarkerColor = 0xFFFF00FF;

// Renders one frame on a device of its own; false (with `error`) when the device or map is missing.
bool scene_Render(const SceneShotOptions& options, SceneShotResult* result);

}  // namespace fixtures
