// Which cells of a building the world pass sees this frame, from the building's cell-visibility
// word (bits 0 to 27).
// (Stand-in until the portal visibility exists: every cell of every building is visible.)
#pragma once

#include <cstdint>

struct DCB;

bool render_IsCellVisible(const DCB* building, int32_t cell);
