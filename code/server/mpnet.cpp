/*
 * Keeps the LAN mode setting and fills the table of hooks through which the network front asks
 * about the game. The value-initialised table leaves a hook that is not assigned here null.
 * Installation also sets up the seat network.
 */
#include "server/mpnet.h"

#include "net/net.h"
#include "net/netmode.h"
#include "server/seat_net.h"
#include "server/server_player.h"

MpnetState mpnet_State;

void mpnet_SetLanMode(int lanMode) { mpnet_State.lanMode = lanMode; }
int mpnet_LanMode() { return mpnet_State.lanMode; }

void* mpnet_FindPlayerByNetId(uint32_t networkId) { return server_FindPlayerByNetId(networkId); }

void mpnet_InstallNetHooks() {
    NetGameHooks hooks{};
    hooks.isHost = [] { return int(server_IsHost()); };
    hooks.isNetworked = [] { return int(server_IsNetworked()); };
    hooks.lanMode = mpnet_LanMode;
    hooks.findPlayer = mpnet_FindPlayerByNetId;
    net_SetGameHooks(&hooks);
    seatnet_Install();
}
