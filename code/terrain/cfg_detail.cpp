#include "terrain/cfg_detail.h"

DetailSettingsState detailcfg_State;
int32_t& cfg_TerrainDetail = detailcfg_State.terrainDetail;
int32_t& cfg_ShadowCount = detailcfg_State.shadowCount;
int32_t& cfg_Foliage = detailcfg_State.foliage;
int32_t& cfg_Downwash = detailcfg_State.downwash;
int32_t& cfg_FixedLightList = detailcfg_State.fixedLightList;
int32_t& cfg_useptg = detailcfg_State.useptg;

void detailcfg_Reset() { detailcfg_State = DetailSettingsState{}; }
