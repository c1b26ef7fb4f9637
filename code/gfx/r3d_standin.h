// The render-core and dynamic-light entries the environment pushes its values into.
// (Stand-ins until the render core and the dynamic lights exist: the fog range goes to the
// graphics layer, the colours are only kept where the tests and a later render core read them.)
#pragma once

#include <cstdint>

// Fog from `start` to `end` world units: type 0 linear as given, 2 starts at half the end, 3 at a
// quarter, other types keep the start; every non-zero type is passed on as 1.
void r3d_SetFog(float start, float end, int32_t type);
void r3d_SetSceneColor(uint32_t colour);
void r3d_SetWeatherColors(uint32_t a, uint32_t b);
void light_SetColorScale(uint32_t colour);
// The dynamic lights' per-frame update.
void light_FrameSwitches();
void light_FrameModes();

// What the calls above were last given.
struct R3dEnvRecord {
    float fogStart, fogEnd;
    int32_t fogType;
    uint32_t sceneColour;
    uint32_t weatherA, weatherB;
    uint32_t lightScale;
    int32_t lightFrames;
};
extern R3dEnvRecord r3d_EnvRecord;
