/*
 * Keeps the game kind, LAN mode and player lookup in file-local variables that the setters fill
 * and the getters read back.
 */
#include "multiplayer/mpnet_placeholder.h"

static int s_networked = 0, s_host = 0, s_lanMode = 0;
static MpnetPlayerLookup s_lookup = nullptr;

void mpnet_SetGameKind(int networked, int host) {
    s_networked = networked;
    s_host = host;
}
int mpnet_IsNetworked() { return s_networked; }
int mpnet_IsHost() { return s_host; }

void mpnet_SetLanMode(int lanMode) { s_lanMode = lanMode; }
int mpnet_LanMode() { return s_lanMode; }

void mpnet_SetPlayerLookup(MpnetPlayerLookup lookup) { s_lookup = lookup; }
// Until a lookup is set, an id finds no player and gives null.
void* mpnet_FindPlayerByNetId(uint32_t networkId) { return s_lookup ? s_lookup(networkId) : nullptr; }
