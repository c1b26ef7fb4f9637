/*
 * Connects the network layer to the game through a set of callbacks. LAN mode and the player
 * lookup are read at each call, so either can be set after the hooks are installed.
 */
#include "multiplayer/mpnet.h"

#include "net/net.h"
#include "net/netmode.h"

static int g_lanMode = 0;
static MpnetPlayerLookup g_lookup = nullptr;

void mpnet_SetLanMode(int lanMode) { g_lanMode = lanMode; }
int mpnet_LanMode() { return g_lanMode; }

void mpnet_SetPlayerLookup(MpnetPlayerLookup lookup) { g_lookup = lookup; }
void* mpnet_FindPlayerByNetId(uint32_t networkId) { return g_lookup ? g_lookup(networkId) : nullptr; }

void mpnet_InstallNetHooks() {
    NetGameHooks hooks{};
    // Asked at call time, so a later change of host state is seen.
    hooks.isHost = [] { return int(server_IsHost()); };
    hooks.isNetworked = [] { return int(server_IsNetworked()); };
    hooks.lanMode = mpnet_LanMode;
    hooks.findPlayer = mpnet_FindPlayerByNetId;
    net_SetGameHooks(&hooks);
}
