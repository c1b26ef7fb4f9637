// The flying and placed debris the world pass culls and draws.
// (Stand-ins until the debris exists: there is none.)
#pragma once

void debris_CullForFrame();
void debris_DrawPlacedModels();
