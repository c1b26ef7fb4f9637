/*
 * Keeps the HUD switches and answers layout points from ovl_LayoutRight and zeros.
 */
#include "hud/cmdlink.h"

int32_t hud_Declutter = 0;
int32_t ovl_LayoutRight = 636;
int32_t hud_FullRadar[2] = {0, 0};

void ovl_GetLayoutPos(int32_t point, int32_t* x, int32_t* y) {
    if (x) *x = (point == 2 || point == 4) ? ovl_LayoutRight : 0;
    if (y) *y = 0;
}
