// Whether the running mission is a night mission: bit 0x100000 of the mission header's flags.
#pragma once

#include "world/world_state.h"

inline bool mission_IsNight() { return (world_State.missionHeader.flags & 0x100000u) != 0; }
