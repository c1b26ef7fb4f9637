#include "net/local_player.h"

LocalPlayerState localplayer_State;
int32_t& client_HasLocalPlayer = localplayer_State.hasLocalPlayer;

void localplayer_Reset() { localplayer_State = LocalPlayerState{}; }
