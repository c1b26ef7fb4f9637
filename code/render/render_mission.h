// The world renderer's part of a mission start and end, as the mission flow calls it: the
// terrain's steps with what the mission header gives them, the sky models and the scorch marks.
#pragma once

#include "render/trn_mission.h"

struct MissionHeader;

// What the header gives the terrain: its settings and environment names (none when the header's
// flag 0x10 says the mission has no terrain), the water override (the header's water level, in
// half units, with the top bit set when flag 1 says the header gives one) and the night flag
// (0x100000).
TrnMissionInfo render_TerrainInfo(const MissionHeader& header);

// Start: the header's flags for the world pass and its tile-strip name, the terrain's start, the
// sky models, the scorch marks (their textures and buffers only where a 3D view is drawn). End:
// the same taken down in the opposite order.
void render_MissionStart(const MissionHeader& header);
// The two halves of render_MissionStart as the mission start runs them: the terrain's map data from
// the mission header, then (after the objects, definitions and models) the render resources.
void render_MissionLoadTerrain(const MissionHeader& header);
void render_MissionResources();
void render_MissionEnd();
