/*
 * Each setter overwrites its fields in one shared record, and only fog is also passed on at once.
 */
#include "gfx/r3d_standin.h"

#include "gfx/ghw.h"

R3dEnvRecord r3d_EnvRecord{};

void r3d_SetFog(float start, float end, int32_t type) {
    // Types 2 and 3 discard the caller's start, so end 800 records and sends 400 or 200.
    if (type == 2) start = end * 0.5f;
    else if (type == 3) start = end * 0.25f;
    r3d_EnvRecord.fogStart = start;
    r3d_EnvRecord.fogEnd = end;
    r3d_EnvRecord.fogType = type;
    ghw_SetFogRange(start, end, type != 0 ? 1 : 0);
}

void r3d_SetSceneColor(uint32_t colour) { r3d_EnvRecord.sceneColour = colour; }

void r3d_SetWeatherColors(uint32_t a, uint32_t b) {
    r3d_EnvRecord.weatherA = a;
    r3d_EnvRecord.weatherB = b;
}

void light_SetColorScale(uint32_t colour) { r3d_EnvRecord.lightScale = colour; }

void light_FrameSwitches() { ++r3d_EnvRecord.lightFrames; }
void light_FrameModes() {}
