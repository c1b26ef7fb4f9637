// The HUD's named pictures and the pictures of weapon definitions: not loaded yet, so every
// element that draws one of them draws nothing.
#include "hud/hud_draw.h"

const HudPictureSlot* hud_FindPicture(const char*) { return nullptr; }

const HudPictureSlot* hud_PictureOf(const HudPicture*) { return nullptr; }

GImage* hud_GetWaypointImage() { return nullptr; }
