// The steps of a mission start and end for the terrain and the render resources it is drawn with,
// in the order the mission flow calls them: map data (or the start without terrain), targets,
// buffers, textures 0..4, the finish; and at the end textures, buffers, targets and, later, the map
// data.
//
// A host without a local player (a dedicated server) runs without the 3D view: its start loads the
// map data and only the terrain textures (the surface table and colour map its queries need), and
// its end releases only those. A listen host draws, so it takes every step.
#pragma once

#include <cstdint>

class GImage;

// What the mission header gives the terrain.
struct TrnMissionInfo {
    const char* settingsName;  // terrain settings, empty or null for a mission without terrain
    const char* environmentName;
    uint32_t waterOverride;
    int32_t nightFlag;
};

// 1 when this process has no 3D view: a networked host without a local player.
int32_t trn_RunsWithoutView();

void trn_StartWithoutTerrain();
void trn_MissionTargets();
void trn_MissionBuffers();
void trn_MissionTextures(int32_t step);  // 0..4
// Reads "t4mapicn.pcx" into the map-icon picture (12 cells); 0, or -1 when it cannot be read.
int32_t trn_LoadMapIcon();
void trn_FinishMissionLoad();
void trn_ClearTextures();
void trn_ClearBuffers();
void trn_ClearTargets();
void trn_ClearMapData();

// The terrain's part of a whole mission start and end in the mission flow's order, with the host's
// shorter path; the tools and tests run these. A mission start runs the two halves apart: the map
// data (or the start without terrain) as soon as the mission header is known, so that the objects
// and the navigation load over the ground, and the rest with the render resources.
void trn_StartMission(const TrnMissionInfo& info);
void trn_LoadMissionMap(const TrnMissionInfo& info);
void trn_StartMissionResources();
void trn_EndMission();

// The picture made of the map icon, or null.
GImage* trn_MapIcon();

// Every step and service call above reports its name here, in order, when a listener is set.
void trn_SetStepListener(void (*listener)(const char* name));
