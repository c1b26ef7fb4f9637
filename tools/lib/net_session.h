// The session set-up the network tools share: the socket driver opened on 127.0.0.1 with the
// callbacks a tool wants, a session found by enumeration, and a join that retries while the host
// is busy.
#pragma once

#include "net/net.h"

namespace fixtures {

// Registers and selects the socket driver, installs the callbacks (any may be null), sets the
// ports and host mode (1 hosting, 0 joining) and opens the address. False when any step fails.
bool netsession_Open(const char* address, int localPort, int remotePort, int hostMode, NetHostLostFn hostLost,
                     NetPlayerAddedFn playerAdded, NetPlayerRemovedFn playerRemoved);
// The first session enumeration lists within `seconds`, or null.
NetAPISession* netsession_WaitForSession(double seconds);
// Joins, retrying while the join answers "busy" (1) for up to 10 seconds; the join's result.
int netsession_Join(NetAPISession* session, const char* password);
// Seconds since a steady-clock mark taken with netsession_Now().
double netsession_Now();

}  // namespace fixtures
