// The frame of a running mission: one complete picture drawn and presented.
//
// `mission_RenderFrame` chooses one of four pictures (a cinematic, night vision, the ordinary 3D
// view, or the command map in place of the 3D view), makes the off-screen passes first (terrain
// and shadow pre-pass, the night-vision view into its texture), then the scene, then every 2D
// layer in a fixed order, and ends the scene and presents. An unusable device, a missing local
// player or a pending load skip the frame: nothing is drawn and nothing is presented. The render
// draws the scene and its passes (render/frame.h); the layers over it are the HUD's, the AI's,
// the mission's, the network game's and the menus', each called here by name.
#pragma once

void mission_RenderFrame();
