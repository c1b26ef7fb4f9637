/*
 * Gives three optics calls empty bodies, so nothing is drawn.
 */
#include "render/optics_pending.h"

void optics_DrawNightView() {}
void optics_DrawBinocularOverlay() {}
void optics_DrawScopeMask() {}
