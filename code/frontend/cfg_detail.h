// The detail and game options of the settings that the terrain and the downwash read. cfg_Read
// fills them from "kqv.cfg" (terrain_detail, shadow_quality, foliage, rotorwash; the fixed light
// list keeps its start value); programs that never read the settings run with the start values.
#pragma once

#include <cstdint>

extern int32_t cfg_TerrainDetail;  // 0..3
extern int32_t cfg_ShadowCount;    // object shadows; 0 = off
extern int32_t cfg_Foliage;        // 0 off, 1 on
extern int32_t cfg_Downwash;
// The lighting setting: 0 picks the nearest dynamic lights for every object drawn, 1 keeps one
// fixed list for the frame (no per-object choice, no light glows).
extern int32_t cfg_FixedLightList;  // the rotor downwash dust, drift and blow run while not 0
// 1 when the marker file "fgn2.bin" was found by the settings reader: the particle loader then
// takes "ptl\*.ptg" files in place of "ptl\*.ptu".
extern int32_t cfg_useptg;
