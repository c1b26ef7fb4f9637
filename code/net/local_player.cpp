#include "net/local_player.h"

LocalPlayerState localplayer_State;
const int32_t& client_HasLocalPlayer = localplayer_State.hasLocalPlayer;

void localplayer_Reset() { localplayer_State = LocalPlayerState{}; }

void localplayer_Set(int32_t has) { localplayer_State.hasLocalPlayer = has; }
