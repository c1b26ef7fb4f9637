/*
 * Gives the frame's model teardown an empty body that changes nothing.
 */
#include "gfx/model_device.h"

void r3d_EndModelDraw() {}
