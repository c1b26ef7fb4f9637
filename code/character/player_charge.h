// The charge of the local player's current weapon: a grenade charges while the right button is
// held (the throw start of the commands, cmdact_State.throwStart).
#pragma once

#include <cstdint>

// The world tick (world_State.tickCount) at which the current weapon began charging; 0 while
// nothing charges. The throw start is kept on the mission's frame clock and is carried over to
// the world's tick count here, so the two clocks need not agree.
int32_t player_ChargeStartTick();
