// The airborne-step count the host keeps of each player, which the player-driven person update
// counts and clears.
#pragma once

#include <cstdint>

// The part of the host's player record (ServerPlayer, server/server_player.h) the air-step
// check reads.
struct ServerPlayerAir {
    int16_t airSteps;
    uint8_t resetAirSteps;
};
// The air-step record of a slot of the player table; null outside the table or without one.
ServerPlayerAir* server_PlayerByIndex(int32_t index);
void server_CountAirStep(ServerPlayerAir* player);
void server_ClearAirSteps(ServerPlayerAir* player);
// Zeroes the air-step record of every slot (tests, a new game).
void server_ResetAirRecords();
