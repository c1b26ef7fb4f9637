// The glass panes of building decorations that area effects break (the area-effect code of
// weapons/round_hit.cpp calls it for the pane sets "GLASS1" to "GLASS4"; render/scar.h holds the
// pane table and the marks).
#pragma once

#include <cstdint>

struct DCB;

// Breaks the named pane set of a building (category 5) decoration's model where its panes lie
// within the radius (16.16) of the blast centre, with their debris effects (scar_AddBlast).
// Nothing for other objects.
void render_BreakGlass(DCB* decoration, const int32_t centre[3], int32_t radius, const char* part);
