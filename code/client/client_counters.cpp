// The local client's traffic counters are its connection's; before the client starts (or after it
// stops) a spare record takes the counts, so callers never test for a connection.
#include "client/client_counters.h"

#include "client/client.h"

namespace {
NetCounters g_clientSpareCounters;
}  // namespace

NetCounters* client_NetCounters() {
    return client_State.connection ? &client_State.connection->counters : &g_clientSpareCounters;
}
