// The OpenGL 3.3 core backend of the graphics device.
#include "platform/gfxdev_local.h"

GfxDriver* gfxgl_CreateDriver() { return nullptr; }
