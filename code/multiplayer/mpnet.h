// What the network layer needs of the multiplayer layer and of the game settings before those
// modules exist. Placeholder: the multiplayer and front-end work replaces these calls.
#pragma once

#include <cstdint>

// The host's "lanmode" setting.
void mpnet_SetLanMode(int lanMode);
int mpnet_LanMode();

// The server's record of an in-use player with this network id, or null (server_FindPlayerByNetId).
void* mpnet_FindPlayerByNetId(uint32_t networkId);

// Hands the network front the game's answers (hosting, networked, LAN mode, player records);
// start-up calls it before the network is used.
void mpnet_InstallNetHooks();
