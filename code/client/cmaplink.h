// What the command map needs of the multiplayer client beyond its send side: the weapon request
// and the host settings of the session (the client's copy of message 0x02).
#pragma once

#include <cstdint>

// Message 0x16: a weapon request with a four-byte zero payload.
void client_SendWeaponRequest();

// The session's settings as the client holds them.
struct ClientHostSettings {
    char gameName[32];
    char hostName[32];
    int32_t timeLimit, kothTime, maxPlayers, replay, maxLives, maxKills, timeout, startDelay;
    int32_t destroyBuildings, deathMessages;  // switch label indices (0 "!Yes", 1 "!No")
    uint32_t options;
};
const ClientHostSettings& client_HostSettings();
