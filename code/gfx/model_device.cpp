#include "gfx/model_device.h"

void model_DeviceLost() {}
void model_DeviceRestored() {}
void r3d_EndModelDraw() {}
