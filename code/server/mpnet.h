// The network front's view of the game: whether this process hosts and is networked, the host's
// "lanmode" setting (it chooses the send interval of connection type 2) and the server's player
// records by network id. The front sits below the game and reaches it through the hooks installed
// here; the settings screens hand the LAN mode over when the session options are applied.
#pragma once

#include <cstdint>

struct MpnetState {
    int32_t lanMode;  // the host's "lanmode" setting (1, 2 or another value)
};
extern MpnetState mpnet_State;

void mpnet_SetLanMode(int lanMode);
int mpnet_LanMode();

// The server's record of an in-use player with this network id, or null (server_FindPlayerByNetId).
void* mpnet_FindPlayerByNetId(uint32_t networkId);

// Hands the network front the game's answers (hosting, networked, LAN mode, player records);
// start-up calls it before the network is used.
void mpnet_InstallNetHooks();
