// The two services of the server and client modules that the front end's hosting and joining use
// between games: the join answer polled once a frame, and the server's counters started over when
// the host returns to the menus.
#pragma once

#include <cstdint>

// Pumps the client once and gives the server's answer to the join request: 0 none yet, 1 admitted,
// a negative refusal code (-2 to -22); a connection lost while waiting answers -3 (timed out).
int32_t client_PollJoin();
// Starts the server's statistics over: the players' high-water mark and the packets of unknown
// senders. The log lines queued for the server log are kept for server_Stop to write.
void server_ResetStats();
