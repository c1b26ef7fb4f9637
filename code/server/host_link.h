// What the server of a host asks of the client of its own process. On a host with a local player
// (every single-player mission too) the server reaches its own client through one record of
// functions the client fills, and includes no client header.
#pragma once

#include <cstdint>

#include "net/local_player.h"

struct NetCounters;

// What the server's code asks of the client of its own process.
struct HostClientLink {
    // Sets the mission's exit code (and tells the mission through the client's hook).
    void (*setExitCode)(int32_t code);
    // Clears the client's command-word records and stores the server's operator words again; the
    // number of records cleared.
    int32_t (*resetCommandWords)();
    // The counters of the local client's connection (never null): a listen host's network traffic
    // is counted there too.
    NetCounters* (*netCounters)();
    // The map reference point of the client's last player state message (3 values): a pure
    // client's object states are relative to it.
    const uint32_t* (*mapReference)();
    // The client's fire clock frame, which its own person's object events carry.
    uint32_t (*clockFrame)();
    // The player slot the client was given (its own person's network word on the host).
    int32_t (*localPlayerId)();
    // Queues a message on the client's connection to the host (client_Send).
    int32_t (*send)(int32_t type, const void* data, int32_t size, int32_t flags, int32_t lifetime);
};
// The record, filled with the client's functions where the client is defined.
const HostClientLink& client_HostLink();
