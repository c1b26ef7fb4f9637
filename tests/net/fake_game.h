// The multiplayer game's answers to the network front, as the network tests script them. They are
// installed for the whole test program (net_SetGameHooks), so a test only sets the values it needs.
#pragma once

#include <cstdint>

namespace fakegame {
extern int32_t isHost;
extern int32_t isNetworked;
void setLanMode(int lanMode);
using PlayerLookup = void* (*)(uint32_t networkId);
void setPlayerLookup(PlayerLookup lookup);
}  // namespace fakegame
