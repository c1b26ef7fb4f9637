/*
 * Answers the HUD's menu call with constant 0, drawing nothing and keeping no state.
 */
#include "ai/aiveh_hud_standin.h"

int32_t farp_DrawMenu() { return 0; }
