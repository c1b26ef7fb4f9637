#include "ai/aiveh_hud_standin.h"

int32_t aiveh_PumpMessages() { return 0; }
int32_t farp_DrawMenu() { return 0; }
