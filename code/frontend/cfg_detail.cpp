/*
 * Defines the shared option variables with their values from before settings are read.
 */
#include "frontend/cfg_detail.h"

int32_t cfg_TerrainDetail = 2;
int32_t cfg_ShadowCount = 0;
int32_t cfg_Foliage = 1;
int32_t cfg_Downwash = 1;
int32_t cfg_FixedLightList = 0;
int32_t cfg_useptg = 0;
