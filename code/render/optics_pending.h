// The optics' 2D layers that the off-screen thumbnail draws over its picture. (Stand-ins until the
// optics layers exist: they draw nothing.)
#pragma once

// The green night-vision picture last rendered into the optics view target.
void optics_DrawNightView();
// The binocular mask over the screen's clip rectangle.
void optics_DrawBinocularOverlay();
// The scope's dark ring and reticle.
void optics_DrawScopeMask();
