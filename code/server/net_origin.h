// The origin compact coordinates travel against: a pure client's is the reference of its last player
// state message (0x05); the host's is the point it set for the player whose events it builds (the
// player's person, objnet_SetReference). Host and client therefore agree for every state that
// travels in the same packet as its 0x05.
#pragma once

#include <cstdint>

// The origin (16.16 metres, x, y, z).
void net_MapOrigin(int32_t out[3]);
