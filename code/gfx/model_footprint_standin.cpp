// Building footprints: the model files do not mark a footprint yet, so no model has one and the map
// views draw every building as an icon.
#include "gfx/model_footprint.h"

int32_t model_GetFootprint(const ModelNode*, float (*)[3][3], int32_t) { return 0; }
