/*
 * Holds one process-wide record, changed through setters and read elsewhere through const
 * references bound to its fields.
 */
#include "net/local_player.h"

LocalPlayerState localplayer_State;
const int32_t& client_HasLocalPlayer = localplayer_State.hasLocalPlayer;
const int32_t& server_LocalCharClass = localplayer_State.charClass;

// Assigns in place, so both references stay bound and read the defaults, 1 and 0.
void localplayer_Reset() { localplayer_State = LocalPlayerState{}; }

void localplayer_Set(int32_t has) { localplayer_State.hasLocalPlayer = has; }

void localplayer_SetCharClass(int32_t charClass) { localplayer_State.charClass = charClass; }
