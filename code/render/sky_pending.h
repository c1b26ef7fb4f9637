// Sky entries the world pass calls: the sun and stars, the glare on the water and of the sun,
// and the glow sprites of a model's lamp points.
// (Stand-ins until the sky exists: they draw nothing.)
#pragma once

struct DCB;
struct ModelNode;

void sky_DrawSun();
void sky_DrawStars();
void sky_DrawWaterGlare();
void sky_DrawGlare();
void sky_DrawGlowSprites(DCB* object, ModelNode* model);
