// Dynamic lights: the device callbacks of the front end and what the environment and the terrain
// hand to the lights each frame.
// (Stand-in until the dynamic lights exist: nothing to release or restore, no light to scale or
// switch; the colour scale is only kept.)
#pragma once

#include <cstdint>

// Release the lights' device objects on device loss, and make them again on restoration.
void light_ReleaseDevice();
void light_RestoreDevice();

// The colour (0xAARRGGBB) every dynamic light is scaled by, and its last value.
void light_SetColorScale(uint32_t colour);
uint32_t light_ColorScale();
// The dynamic lights' per-frame update: switching by distance, then the drawing modes.
void light_FrameSwitches();
void light_FrameModes();

// A dynamic light at a 16.16 position with a 16.16 radius, a 0xRRGGBB colour, a mode (2: a timed
// light) and its timer in ticks; the light handle, or -1 when none was made. (Stand-in: no light
// is ever made.)
int16_t light_Alloc(const int32_t position[3], int32_t radius, uint32_t colour, int32_t mode, int32_t timer);
// Sets and clears flag bits of a light; nothing for -1.
void light_SetFlags(int16_t light, uint32_t set, uint32_t clear);
// Frees a dynamic light handle.
void light_Free(int16_t handle);

// The object drawers' lighting state: two 256-value tables indexed by an object's place and the
// frame's light value, the two light values set for the object being drawn, the two light slots a
// vehicle fills with its own levels, and two further vehicle light words.
struct ObjectLighting {
    int32_t frameLight;
    int32_t tables[2][256];
    int32_t values[2];
    int32_t slots[2][2];
    int32_t extra[2];
};
extern ObjectLighting light_Objects;
