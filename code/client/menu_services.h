// The two services of the networked game that the front end's hosting and joining use between
// games: the client's join answer polled once a frame, and the server's counters started over when
// the host returns to the menus (server_ResetStats, server/server.h).
#pragma once

#include <cstdint>

#include "server/server.h"

// Pumps the client once and gives the server's answer to the join request: 0 none yet, 1 admitted,
// a negative refusal code (-2 to -22); a connection lost while waiting answers -3 (timed out).
int32_t client_PollJoin();
