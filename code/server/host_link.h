// What the server of a host asks of the client of its own process. On a host with a local player
// (every single-player mission too) the server reaches its own client through one record of
// functions the client fills, and includes no client header.
#pragma once

#include <cstdint>

#include "net/local_player.h"

struct NetCounters;

// What the host's server does to the process's own client.
struct HostClientLink {
    // Sets the mission's exit code (and tells the mission through the client's hook).
    void (*setExitCode)(int32_t code);
    // Clears the client's command-word records and stores the server's operator words again; the
    // number of records cleared.
    int32_t (*resetCommandWords)();
    // The counters of the local client's connection (never null): a listen host's network traffic
    // is counted there too.
    NetCounters* (*netCounters)();
};
// The record, filled with the client's functions where the client is defined.
const HostClientLink& client_HostLink();
