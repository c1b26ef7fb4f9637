/*
 * Holds the detail settings in one record; the cfg_ names are read-only references into its
 * fields, so what a setter stores is seen by their readers at once.
 */
#include "terrain/cfg_detail.h"

DetailSettingsState detailcfg_State;
const int32_t& cfg_TerrainDetail = detailcfg_State.terrainDetail;
const int32_t& cfg_ShadowCount = detailcfg_State.shadowCount;
const int32_t& cfg_Foliage = detailcfg_State.foliage;
const int32_t& cfg_Downwash = detailcfg_State.downwash;
const int32_t& cfg_FixedLightList = detailcfg_State.fixedLightList;
const int32_t& cfg_useptg = detailcfg_State.useptg;

// Assigns over the same object, so the cfg_ references stay bound to it.
void detailcfg_Reset() { detailcfg_State = DetailSettingsState{}; }

void detailcfg_SetDetail(int32_t terrainDetail, int32_t shadowCount, int32_t foliage, int32_t downwash) {
    detailcfg_State.terrainDetail = terrainDetail;
    detailcfg_State.shadowCount = shadowCount;
    detailcfg_State.foliage = foliage;
    detailcfg_State.downwash = downwash;
}

void detailcfg_SetUsePtg(int32_t on) { detailcfg_State.useptg = on; }
