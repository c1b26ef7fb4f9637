// The mission-start callbacks of the item definitions: a definition may name a function that the
// mission start calls with each used item of its type once the mission runs. None is set unless a
// class asks for one.
#pragma once

#include <cstdint>

#include "world/classes.h"

// Sets (or with null clears) the callback of definition `defIndex`; indices below 1 are ignored.
void itemdef_SetMissionStartCallback(int32_t defIndex, ObjSpawnFn callback);
// The callback of definition `defIndex`; null when it has none.
ObjSpawnFn itemdef_MissionStartCallback(int32_t defIndex);
// Forgets every callback.
void itemdef_ClearMissionStartCallbacks();
