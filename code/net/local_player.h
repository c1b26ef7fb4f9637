// Whether this process plays with a person of its own: every copy of the game but a dedicated
// server. The front end and the host set it as a game starts; the people, the rounds and the
// terrain read it here, below the client that owns the session.
#pragma once

#include <cstdint>

struct LocalPlayerState {
    int32_t hasLocalPlayer = 1;
    int32_t charClass = 0;
};
extern LocalPlayerState localplayer_State;
// Back to the start: the process has a local player.
void localplayer_Reset();

// The process has a local player (a dedicated server has none).
extern const int32_t& client_HasLocalPlayer;
// The front end and the host say whether this copy plays with a person of its own.
void localplayer_Set(int32_t has);
// The local player's character class (chooses the single-player start place's person): the front
// end sets it from the chosen soldier, a client from its session, the host from its own player.
extern const int32_t& server_LocalCharClass;
void localplayer_SetCharClass(int32_t charClass);
