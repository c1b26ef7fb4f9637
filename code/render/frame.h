// The render's part of a mission frame: the record the frame keeps between frames and its trace,
// and the steps that draw the scene and its off-screen passes. The frame itself, which calls these
// between the layers the folders above the render draw, is `mission_RenderFrame`
// (program/frame.h).
//
// The steps note their numbers in the trace as the frame passes them; a skipped step notes none.
#pragma once

#include <cstdint>

#include "render/optics.h"
#include "terrain/view.h"

struct DCB;

// What the frame keeps between frames.
struct FrameLatches {
    int32_t deathCamera;          // the chase camera of a dead player is shown
    int32_t binoculars;           // the binoculars were raised last frame
    int32_t binocularOffsets[2];  // yaw and pitch offsets of the current raise (angle words)
    int32_t lastNightVision;      // the night-vision state of the last frame
};

// The numbered steps the last frame passed through, in order (a step reached twice is listed
// twice; at most 48 kept).
struct FrameTrace {
    int32_t steps[48];
    int32_t count;
};

// The frame module's record.
struct FrameState {
    FrameLatches latches{};
    FrameTrace trace{};
};
extern FrameState frame_State;
// Puts the record back to its start state: no latch set, no step traced.
void frame_Reset();

// Starts the trace of a new frame with its step 1.
void frame_StartTrace();
// Notes a step of the frame being drawn.
void frame_Mark(int32_t step);

// What the first steps of a frame chose and the later steps draw by.
struct FramePlan {
    DCB* player = nullptr;
    bool cinematic = false;
    bool terrainOn = false, skyOn = false;
    int32_t scoped = 0, sighted = 0;
    bool binoculars = false, dead = false;
    bool viewWeapon = false;  // the view weapon is drawn: the eye's view with no optics raised
    ViewCamera camera{};
    bool nightPicture = false;    // the night-vision picture replaces the 3D view
    bool commandMapOnly = false;  // the command map fills the screen: no 3D view
    // The night-vision view being rendered into its texture (step 14).
    int32_t nightVision = 0;   // the night-vision state this frame
    int32_t nightChanged = 0;  // it differs from the last frame's
    NightViewSettings nightView{};
    OpticsViewPass nightPass{};
};

// Step 3: the terrain and the sky, as the indoor flags leave them.
void frame_ChooseTerrainAndSky(FramePlan& f);
// Step 4: the camera's target for the player's state. A dead player of a network game (or of a
// hosted game that is over, `hostGameState` 2) gets the turning chase camera, and the pilot's
// `cameraMode` back once alive; a network game whose option word (`gameOptions`) has 0x40 keeps
// the eye's view.
void frame_ChooseCameraTarget(DCB* player, int32_t hostGameState, uint32_t gameOptions, int32_t cameraMode);
// Steps 5-7: the optics in use and whether the view weapon is drawn.
void frame_ChooseOptics(FramePlan& f);
// Steps 8-12: the environment's changes applied and the camera moved on; the view camera with the
// shake, the binoculars' sway or the scope's angle, the zoomed field of view and the depth range.
void frame_PlaceCamera(FramePlan& f);
// Step 13: the off-screen pre-passes of the 3D view (terrain and shadows, the environment faces).
void frame_RunPrePasses(const FramePlan& f);
// Step 14: whether the night-vision picture replaces the 3D view (night vision on, the eye's view);
// when it does, its view is begun in its texture up to the world (see optics_BeginNightView). The
// end finishes it and keeps the night-vision state for the next frame.
void frame_BeginNightVisionView(FramePlan& f);
void frame_EndNightVisionView(const FramePlan& f);
// The main view's camera made current for the scene.
void frame_SetMainView(FramePlan& f);
// Step 16: the 3D view's scene begun (false: refused, nothing is drawn or presented), its fog,
// scorch buffers, clip and lights reset.
bool frame_BeginViewScene(const FramePlan& f);
// Step 17: the night-vision picture from its texture, through the optics in use.
void frame_DrawNightPicture(const FramePlan& f);
// Step 18: the view cleared to the sky's fog colour.
void frame_ClearView();
// Step 19: the sky, the view weapon, the terrain and the world.
void frame_DrawWorld(const FramePlan& f);
// A view away from the player's eyes noted for the frame report: the camera mode with its orbit
// turn and pitch in whole degrees and its distance in tenths of a unit ("chase:30,15,60").
void frame_NoteCamera();
// Step 20, first part: the raised optics' overlay over the 3D view.
void frame_DrawOpticsOverlay(const FramePlan& f);
// Step 21: the full-screen flashes (white, red unless flying by, the blue tint) and the sun's
// dazzle over the picture.
void frame_DrawFlashes();
// Steps 23-24: the screenshot a capturing playback takes of the picture so far.
void frame_TakeScreenshot();
// Step 26: the one-pixel black frame round the screen.
void frame_DrawBorder();

// Camera shake: the offsets (16.16) added to x, y and z for a shake amount.
void mission_ShakeOffsets(int32_t shake, int32_t out[3]);
// The full-screen flash colours: 0 white, 1 red, 2 blue, for an amount 0..255.
uint32_t mission_FlashColour(int32_t which, int32_t amount);
// The particle level-of-detail scale of the main view for detail 0..2: 0.25, 0.5, 1.0.
float mission_ParticleLodScale(int32_t detail);
// A cube face's view angles (angle words): faces 0..5 look along -y, +y, up, down, +x and -x.
void mission_CubeFaceAngles(int32_t face, uint32_t* yaw, uint32_t* pitch);
