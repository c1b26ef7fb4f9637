// The frame of a running mission: one complete picture drawn and presented.
//
// `mission_RenderFrame` chooses one of four pictures (a cinematic, night vision, the ordinary 3D
// view, or the command map in place of the 3D view), makes the off-screen passes first (terrain
// and shadow pre-pass, the night-vision view into its texture), then the scene, then every 2D
// layer in a fixed order, and ends the scene and presents. An unusable device, a missing local
// player or a pending load skip the frame: nothing is drawn and nothing is presented.
#pragma once

#include <cstdint>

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

void mission_RenderFrame();

// Camera shake: the offsets (16.16) added to x, y and z for a shake amount.
void mission_ShakeOffsets(int32_t shake, int32_t out[3]);
// The full-screen flash colours: 0 white, 1 red, 2 blue, for an amount 0..255.
uint32_t mission_FlashColour(int32_t which, int32_t amount);
// The particle level-of-detail scale of the main view for detail 0..2: 0.25, 0.5, 1.0.
float mission_ParticleLodScale(int32_t detail);
// A cube face's view angles (angle words): faces 0..5 look along -y, +y, up, down, +x and -x.
void mission_CubeFaceAngles(int32_t face, uint32_t* yaw, uint32_t* pitch);
