// Stand-in until the client's session records exist: the settings read zero, and the messages go
// to the outgoing list through client_Send.
#include "multiplayer/cmaplink.h"
#include "multiplayer/cmdlink.h"

void client_SendWeaponRequest() {
    const uint8_t zero[4] = {};
    client_Send(0x16, zero, 4, 1, 0);
}

const ClientHostSettings& client_HostSettings() {
    static const ClientHostSettings kCmapLinkSettings{};
    return kCmapLinkSettings;
}
