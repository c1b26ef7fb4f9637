#include "multiplayer/mpnet.h"

#include "net/netmode.h"
#include "net/net.h"

static int s_lanMode = 0;
static MpnetPlayerLookup s_lookup = nullptr;

void mpnet_SetLanMode(int lanMode) { s_lanMode = lanMode; }
int mpnet_LanMode() { return s_lanMode; }

void mpnet_SetPlayerLookup(MpnetPlayerLookup lookup) { s_lookup = lookup; }
void* mpnet_FindPlayerByNetId(uint32_t networkId) { return s_lookup ? s_lookup(networkId) : nullptr; }

void mpnet_InstallNetHooks() {
    NetGameHooks hooks{};
    hooks.isHost = [] { return int(server_IsHost()); };
    hooks.isNetworked = [] { return int(server_IsNetworked()); };
    hooks.lanMode = mpnet_LanMode;
    hooks.findPlayer = mpnet_FindPlayerByNetId;
    net_SetGameHooks(&hooks);
}
