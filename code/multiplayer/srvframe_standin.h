// What the server frame calls of a server part that does not exist yet: the flags' carried and
// returned state (nothing changes).
// (Stand-ins: srvframe_standin.cpp; each is replaced from inside by the part that owns it.)
#pragma once

#include <cstdint>

struct ServerPlayer;

// The flags' carried and returned state, once a second.
void server_RefreshFlagState();
