// A small network peer for the tests: hosts a session or joins one on 127.0.0.1 through the
// socket driver and exchanges user data, reporting what happened on standard output.
//
//   netpeer client <port> <password> <seconds>
//       enumerates the host on 127.0.0.1:<port>, joins with the password, creates a player and
//       sends a numbered message every 20 ms for <seconds>, counting the host's echoes.
//       Prints "join <result>" and, after a join, "done sent=<n> echoed=<n> lost=<0|1>".
//   netpeer host <port> <password> <seconds>
//       hosts a session and echoes every user message to its sender, for <seconds> at most: it
//       ends earlier once every player that joined has left.
//       Prints "port <bound port>" once open and "done players=<n> echoed=<n>".
#include "net/net.h"
#include "net_session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
int g_lost = 0;
int g_added = 0;
int g_removed = 0;

void onHostLost(const void*, int) { g_lost = 1; }
void onPlayerAdded(uint32_t, const void*, int) { ++g_added; }
void onPlayerRemoved(uint32_t, const void*, int) { ++g_removed; }

bool setUp(int localPort, int remotePort, int hostMode) {
    return fixtures::netsession_Open("127.0.0.1", localPort, remotePort, hostMode, onHostLost, onPlayerAdded,
                                     onPlayerRemoved);
}

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

int runClient(int port, const char* password, double seconds) {
    if (!setUp(0, port, 0)) {
        std::fprintf(stderr, "netpeer: the socket driver does not open\n");
        return std::puts("join -1"), 1;
    }
    net_EnumSessions();
    NetAPISession* session = fixtures::netsession_WaitForSession(5);
    const int rc = session ? fixtures::netsession_Join(session, password) : -1;
    std::printf("join %d\n", rc);
    std::fflush(stdout);
    if (rc != 0 || net_CreatePlayer("peer", 0, "data", 4) != 0) {
        if (rc == 0) std::fprintf(stderr, "netpeer: the session refuses the player\n");
        net_Shutdown();
        return rc == 0 ? 1 : 0;
    }
    int sent = 0, echoed = 0;
    const auto start = Clock::now();
    auto next = start;
    while (secondsSince(start) < seconds && !g_lost) {
        if (Clock::now() >= next) {
            char text[32];
            int n = std::snprintf(text, sizeof text, "message %d", sent);
            if (net_SendToHost(text, n + 1) == 0) ++sent;
            next += std::chrono::milliseconds(20);
        }
        int length = 0;
        uint32_t sender = 0;
        while (net_Receive(&length, &sender)) ++echoed;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Late echoes.
    for (int i = 0; i < 50 && echoed < sent; ++i) {
        int length = 0;
        uint32_t sender = 0;
        while (net_Receive(&length, &sender)) ++echoed;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("done sent=%d echoed=%d lost=%d\n", sent, echoed, g_lost);
    net_CloseSession();
    net_Shutdown();
    return 0;
}

int runHost(int port, const char* password, double seconds) {
    const uint32_t words[4] = {0, 0, 0, 0};
    if (!setUp(port, port, 1) || net_HostSession("netpeer", 0, 8, password, words) != 0 ||
        net_CreatePlayer("host", 1, nullptr, 0) != 0) {
        std::fprintf(stderr, "netpeer: cannot host a session on port %d\n", port);
        return std::puts("port 0"), 1;
    }
    int bound = 0;
    net_GetLocalPort(&bound);
    std::printf("port %d\n", bound);
    std::fflush(stdout);
    int echoed = 0;
    const auto start = Clock::now();
    while (secondsSince(start) < seconds && !(g_added > 0 && g_removed >= g_added)) {
        int length = 0;
        uint32_t sender = 0;
        while (const uint8_t* m = net_Receive(&length, &sender))
            if (net_SendToPlayer(sender, m, length) == 0) ++echoed;
        net_Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("done players=%d echoed=%d\n", g_added, echoed);
    net_CloseSession();
    net_Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: netpeer client|host <port> <password> <seconds>\n", stderr);
        return 2;
    }
    const long port = std::strtol(argv[2], nullptr, 10);
    const double seconds = std::strtod(argv[4], nullptr);
    if (port <= 0 || port > 65535 || !(seconds > 0 && seconds < 600)) {
        std::fprintf(stderr,
                     "netpeer: the port must be 1 to 65535 and the run more than 0 and less than 600 seconds\n");
        return 2;
    }
    if (std::strcmp(argv[1], "client") == 0) return runClient(static_cast<int>(port), argv[3], seconds);
    if (std::strcmp(argv[1], "host") == 0) return runHost(static_cast<int>(port), argv[3], seconds);
    return 2;
}
