#include "multiplayer/client_counters.h"

// (Stand-in until the client's connection exists: the counters live here, and the connection takes
// them over.)
namespace {
NetCounters g_clientCounters;
}  // namespace

NetCounters* client_NetCounters() { return &g_clientCounters; }
