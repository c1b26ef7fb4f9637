// The server information at each mission start: the host rebuilds its block (a new version for the
// clients that ask), and a process with a local player reads it (the host from its own block, a
// client through requests 0x33).
#pragma once

#include <cstdint>

#include "client/session_info.h"

// Host: the server's block rebuilt from the values and its version counted up; the server's
// mission file name (sent in every set-up stream) becomes the values' one.
void session_RebuildServerInfo(const SessionHostValues& host);
// The process's server information from the server's block (host) or the host's answers (client);
// 0, or the client's wait result.
int32_t session_FetchServerInfo();
