// Whether this process plays a networked game and whether it hosts it. Almost every game folder
// asks one of these two questions, so the answer lives here, below all of them, rather than in the
// multiplayer server that sets it. The names are the server's: a host is also the single-player
// process (it owns the world), a client is a networked process that does not host.
#pragma once

#include <cstdint>

struct NetModeState {
    int32_t networked = 0;  // the process is in a networked game
    int32_t host = 0;       // the process owns the world (a host, or single play)
};
extern NetModeState netmode_State;

// Back to the start state: not networked, not hosting.
void netmode_Reset();

inline int32_t server_IsNetworked() { return netmode_State.networked; }
inline int32_t server_IsHost() { return netmode_State.host; }
inline void server_SetNetworked(int32_t networked) { netmode_State.networked = networked; }
inline void server_SetHost(int32_t host) { netmode_State.host = host; }
// A networked client: a process in a networked game that does not host it.
inline bool server_IsClient() { return netmode_State.networked && !netmode_State.host; }
