// The mission's frame composed by name: the loop state "Game Loop" (declared in program/loop.h for
// the folders that name it) runs frame_Mission every frame, the characters' tick every step and
// frame_MissionDraw once a pass. docs/tick.md lists the frame's steps in order.
#pragma once

#include <cstdint>

// One mission frame; non-zero ends "Game Loop" (the end-of-mission check's answer).
int frame_Mission();
// One world step (`step` is the game step counter): the world's phases in order, with the HUD's
// step, the links' danger, the rounds, their blasts and the ending's epilogue in their places.
void frame_WorldTick(int32_t step);
// The mission's picture: the server status screen on a networked host that shows it (always
// without a local player), else the render frame; the mission's own steps around it. A tool that
// thins the pictures passes `picture` false for a frame it does not draw.
void frame_MissionDraw(bool picture = true);
