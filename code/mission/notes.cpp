#include "mission/notes.h"

#include "world/mission_load.h"
#include "world/world_state.h"

int32_t wac_ForceAnim = 0;
uint8_t wac_FaceExpressions[256] = {};

bool mission_IsNight() { return (world_State.missionHeader.flags & 0x100000u) != 0; }
