// The spawn-point respawn time the client is told while its player waits to respawn. (Stand-in
// until the client reads it from the host's messages: no time is running.)
#pragma once

#include <cstdint>

// Seconds left before the player may respawn at a spawn point; 0 when none is running.
int32_t client_GetPspRespawnTime();
