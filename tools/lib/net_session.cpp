/*
 * Opens a network session over sockets, polls for a session to join and joins it. A joining tool
 * calls open, wait and join in that order, since the join takes the session the wait returned. The
 * wait and the join block the calling thread, pausing 10 ms between tries.
 */
#include "net_session.h"

#include "net/inet.h"

#include <chrono>
#include <thread>

namespace fixtures {

double netsession_Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool netsession_Open(const char* address, int localPort, int remotePort, int hostMode, NetHostLostFn hostLost,
                     NetPlayerAddedFn playerAdded, NetPlayerRemovedFn playerRemoved) {
    net_RegisterDriver(NET_DRIVER_SOCKETS, inet_Driver());
    if (net_SelectDriver(NET_DRIVER_SOCKETS) != 0) return false;
    net_State.hostLost = hostLost;
    net_State.playerAdded = playerAdded;
    net_State.playerRemoved = playerRemoved;
    // The remote port goes first here, the reverse of this function's own parameters.
    net_SetPorts(remotePort, localPort);
    net_SetOption(hostMode);
    return net_Open(address) == 0;
}

NetAPISession* netsession_WaitForSession(double seconds) {
    const double start = netsession_Now();
    // With `seconds` at 0 or less the list is not looked at and the result is null.
    while (netsession_Now() - start < seconds) {
        net_LockSessions();
        NetAPISession* s = net_State.sessionFirst;
        net_UnlockSessions();
        if (s) return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

int netsession_Join(NetAPISession* session, const char* password) {
    const double start = netsession_Now();
    int rc = 1;
    while (rc == 1 && netsession_Now() - start < 10) {
        rc = net_JoinSession(session, password);
        if (rc == 1) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Still busy when time ran out, so the pending join is withdrawn and 1 returned.
    if (rc == 1) net_CurrentDriver()->cancelJoin();
    return rc;
}

}  // namespace fixtures
