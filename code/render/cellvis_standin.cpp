/*
 * Answers yes for any building and cell, even a null building.
 */
#include "render/cellvis.h"

bool render_IsCellVisible(const DCB*, int32_t) { return true; }
