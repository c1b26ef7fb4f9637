// The network front's second driver: the same 34 operations as the socket driver, over the peer
// session layer (net/peerlink.h), which adds the IPX, modem and serial-cable connection kinds to
// TCP/IP. Where that layer is absent (its none backend), initialisation fails and the front
// reports the driver unavailable.
#pragma once

#include "net/net.h"

struct PeerLinkBackend;

// Host greeting, a user message the host sends, guaranteed, to every player that joins:
//   +0 u32 0x4001   +4 u32 the host player id
constexpr uint32_t kDplayGreeting = 0x4001;
constexpr int32_t kDplayGreetingSize = 8;
constexpr int32_t kDplayBufferSize = 32 * 1024;
constexpr int32_t kDplaySendRetries = 2048;

// The driver table; start-up registers it with net_RegisterDriver(NET_DRIVER_DIRECTPLAY, ...).
const NetApiDriver* dplay_Driver();
// The peer session layer (the UDP one unless set; chosen once at start-up, or by a test).
void dplay_SetBackend(const PeerLinkBackend* backend);
// Players counted by the driver from the player-added and player-removed messages.
int dplay_CurrentPlayers();
// User messages the driver sent and received since it was initialised.
void dplay_MessageCounts(int* sent, int* received);

struct DplaySystemMessage {
    uint32_t type;
    uint32_t player;
    const uint8_t* data;  // user data of an added player (inside the message), or null
    int32_t dataLength;
};
// Reads a system message of the peer layer; false when it is shorter than its type's fields or
// its user data runs past the bytes received.
bool dplay_ParseSystem(const uint8_t* bytes, int32_t length, DplaySystemMessage* out);
// The host id carried by a host greeting; false when the bytes are not one.
bool dplay_ParseGreeting(const uint8_t* bytes, int32_t length, uint32_t* hostId);
