// The object world's state record: the tick counters, the animated elements, what the mission file
// brought (header, marker paths, groups, areas and boxes), the noise records, the listener
// override, what the last move published and the mission's terrain word, with the loader's
// outputs. The functions that use it are declared with their own parts (tick.h, element.h,
// mission_load.h, services.h, move.h, volume.h, dcb.h).
#pragma once

#include <cstdint>

#include "engine/util.h"
#include "world/element.h"
#include "world/mission_load.h"
#include "world/services.h"
#include "world/volume.h"

struct WorldState {
    // ---- the tick (tick.cpp) ----
    // Completed world ticks (not raised while paused, without a local player or in the epilogue).
    int32_t tickCount = 0;
    // The game step counter of the last tick (steps since the mission started).
    int32_t stepCount = 0;
    AnimElement animElements[kAnimElementSlots] = {};
    // One past the highest element slot in use.
    int32_t animElementCount = 0;

    // ---- the mission file (mission_load.cpp) ----
    MissionHeader missionHeader = {};
    MarkerPath markerPaths[kMarkerPaths] = {};
    GroupState groups[kGroups] = {};
    MissionArea* areas = nullptr;
    int32_t areaCount = 0;
    MissionBox* boxes = nullptr;
    int32_t boxCount = 0;
    // Where the loader's "Error" boxes and log lines go: the error log until start-up installs the
    // program's message box; tests and the headless tools install their own.
    void (*showErrorBox)(const char* caption, const char* text) = world_LogErrorBox;
    int (*missionLog)(const char* line) = util_ErrLog;
    // The mission's terrain word (1 jungle, 2 arctic, other desert): the camouflage of spawned people.
    int32_t terrainWord = 0;

    // ---- noise and listening (services.cpp) ----
    // List A is emptied by the server every frame, list B only at mission start.
    NoiseList noiseA = {}, noiseB = {};
    NoiseEvent noiseAreas[kNoiseRecords] = {};
    // A listener position that takes precedence over the local player's object; null when none.
    const int32_t* listenerOverride = nullptr;

    // ---- movement (move.cpp, volume.cpp) ----
    // What the last move published: whether it touched a solid, and the mover's player flag (0 lets
    // AI movers walk through opening and open doors).
    int32_t moveContact = 0;
    int32_t moverIsPlayer = 0;
    // The volume state of one top-level query (the movement code resets it once per move).
    VolumeQueryState volumeState = {};
};

extern WorldState world_State;

// Restores the start state of the record (and of the rating word the loader keeps beside it). The
// object arrays are the DCB module's; the tick's neighbour pool is world_ResetTick's.
void world_Reset();
