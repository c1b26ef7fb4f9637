// The renderer's view-option word; bit 4 stops the fly-by camera from moving on.
#pragma once
#include <cstdint>
extern int32_t render_viewoptions;
