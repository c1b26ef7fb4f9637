// The glass panes of building decorations that area effects break. (Stand-in until the building
// glass exists: no pane breaks.)
#pragma once

#include <cstdint>

struct DCB;

// Breaks the named glass part ("GLASS1" .. "GLASS4") of a building decoration's model when it
// lies within the radius (16.16) of the centre, with its own effects.
void render_BreakGlass(DCB* decoration, const int32_t centre[3], int32_t radius, const char* part);
