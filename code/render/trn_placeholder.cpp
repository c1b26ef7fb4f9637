#include "render/trn_placeholder.h"

void trn_SetFoliageEntries() {}
void sky_SetCloudMap2(const char*) {}
