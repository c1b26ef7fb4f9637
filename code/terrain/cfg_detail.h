// The detail and game options of the settings that the terrain, the downwash, the particles and the
// world renderer read. cfg_Read fills them from "kqv.cfg" (terrain_detail, shadow_quality, foliage,
// rotorwash; the fixed light list keeps its start value); programs that never read the settings
// run with the start values.
#pragma once

#include <cstdint>

struct DetailSettingsState {
    int32_t terrainDetail = 2;
    int32_t shadowCount = 0;
    int32_t foliage = 1;
    int32_t downwash = 1;
    int32_t fixedLightList = 0;
    int32_t useptg = 0;
};
extern DetailSettingsState detailcfg_State;
// Back to the start values above.
void detailcfg_Reset();
// The settings reader's detail values, and whether it found the marker file.
void detailcfg_SetDetail(int32_t terrainDetail, int32_t shadowCount, int32_t foliage, int32_t downwash);
void detailcfg_SetUsePtg(int32_t on);

extern const int32_t& cfg_TerrainDetail;  // 0..3
extern const int32_t& cfg_ShadowCount;    // object shadows; 0 = off
extern const int32_t& cfg_Foliage;        // 0 off, 1 on
extern const int32_t& cfg_Downwash;       // the rotor downwash dust, drift and blow run while not 0
// The lighting setting: 0 picks the nearest dynamic lights for every object drawn, 1 keeps one
// fixed list for the frame (no per-object choice, no light glows).
extern const int32_t& cfg_FixedLightList;
// 1 when the marker file "fgn2.bin" was found by the settings reader: the particle loader then
// takes "ptl\*.ptg" files in place of "ptl\*.ptu".
extern const int32_t& cfg_useptg;
