/*
 * Empty bodies let callers run without any sky drawing.
 */
#include "render/sky_pending.h"

void sky_DrawSun() {}
void sky_DrawStars() {}
void sky_DrawWaterGlare() {}
void sky_DrawGlare() {}
void sky_DrawGlowSprites(DCB*, ModelNode*) {}
