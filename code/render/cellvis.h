// Which cells of a building the world pass sees this frame, from the building's cell-visibility
// word (bits 0 to 27).
// True for an object outside the decoration array; false for a cell outside 0..27.
#pragma once

#include <cstdint>

struct DCB;

bool render_IsCellVisible(const DCB* building, int32_t cell);
