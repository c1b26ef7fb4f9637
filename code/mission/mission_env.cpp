#include "mission/mission_env.h"

char mission_Name[64] = "";
char mission_TileStripName[64] = "";
int32_t mission_TickCount = 0;
