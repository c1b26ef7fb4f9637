#include "mission/loadscr.h"

#include "gfx/model_cache.h"

void loadscr_Refresh() {}

void loadscr_Install() { model_SetLoadRefresh(loadscr_Refresh); }
