// What the UDP peer-session backend's files share: the session object, its players and links,
// and the calls between the session state (peerlink_session.cpp) and the worker that pumps its
// socket (peerlink_worker.cpp). Every call here expects the session locked, but for the worker's
// start and stop.
#pragma once

#include "net/peerlink.h"
#include "net/peerlink_wire.h"
#include "platform/udp.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peerlink {

struct Message {
    uint32_t from;
    std::vector<uint8_t> bytes;
};

struct Player {
    std::string name;
    std::vector<uint8_t> data;
    uint32_t owner = 0;  // link id of the member that owns it; 0 on the host for its own players
    bool local = false;
    std::deque<Message> inbox;  // local players only
    size_t inboxBytes = 0;
};

// A guaranteed datagram sent and not yet acknowledged.
struct Pending {
    uint32_t seq;
    std::vector<uint8_t> bytes;
    unsigned sentAt;
};

// A guaranteed datagram waiting for room in the link's window. It takes its sequence number only
// when it goes, so a later notice that supersedes it (a newer name for the same player) can
// still replace it or take it away.
struct Waiting {
    uint8_t type;
    uint32_t player;  // names and removals: the player they concern
    std::vector<uint8_t> body;
};

// What a member may make the host send on to the others: it refills at a steady rate up to one
// second's worth, kept in thousandths so that a slow rate still refills between close calls.
struct Budget {
    unsigned at = 0;
    uint64_t left = 0;
};

// A joined peer: the host's link to a member, or a client's link to its host.
struct Link {
    uint32_t id = 0, address = 0, joinNonce = 0;
    uint16_t port = 0;
    uint32_t nextSeq = 1, expected = 1;
    std::deque<Pending> unacked;  // in flight: at most the window
    size_t unackedBytes = 0;
    std::deque<Waiting> waiting;  // past the window, in order
    size_t waitingBytes = 0;      // the datagrams they will make
    bool overflow = false;        // past the queue bounds: to be dropped
    unsigned heardAt = 0, sentAt = 0;
    Budget notices, relayBytes;  // hosting: what this member may make the host relay
};

struct Found {
    PeerSessionDesc desc;
    uint32_t address;
    uint16_t port;
};

enum class Role { Idle, Hosting, Joined, Lost };
enum class Join { None, Waiting, Done };

// The settings a new session object takes (peer_UdpConfigure's last).
PeerUdpSettings configuredSettings();

}  // namespace peerlink

struct PeerLobby {
    int unused = 0;
};

struct PeerSession {
    std::mutex lock;
    std::thread worker;
    std::atomic<bool> stop{false};
    PeerUdpSettings cfg = peerlink::configuredSettings();
    const UdpBackend* udp = plat_UdpPosix();
    UdpSocket* sock = nullptr;
    bool connected = false;
    char hostText[256] = {};
    peerlink::Role role = peerlink::Role::Idle;
    PeerSessionDesc desc{};               // hosting: with its password
    std::vector<peerlink::Link> members;  // hosting
    peerlink::Link host;                  // joined
    std::map<uint32_t, peerlink::Player> players;
    std::map<uint32_t, uint32_t> created;  // nonce -> id answered (or kAwaiting) to our player requests
    bool enumerating = false;
    uint8_t enumApp[16] = {};
    uint32_t enumFlags = 0, enumAddress = 0;
    unsigned enumSentAt = 0, enumStartedAt = 0;
    std::vector<peerlink::Found> found;
    peerlink::Join join = peerlink::Join::None;
    uint8_t joinInstance[16] = {};
    uint32_t joinNonce = 0, joinResult = PEER_FAILED;
    unsigned joinStartedAt = 0, joinSentAt = 0;
    peerlink::Found joinTarget{};
    unsigned answerWindowAt = 0;
    int answersInWindow = 0;
    // The last link this session had as a member: its id proves a rejoin from the same place.
    uint32_t lastLinkId = 0, lastLinkAddress = 0;
    uint16_t lastLinkPort = 0;
    // Detached (tests and fuzzing): no socket, no worker; sends go to the sink, time to the clock.
    bool detached = false;
    PeerUdpSink sink = nullptr;
    void* sinkContext = nullptr;
    unsigned (*clock)() = nullptr;
};

namespace peerlink {

// ---- The session state's calls (peerlink_session.cpp) ----

// Counts (and reports) a datagram dropped as malformed or from a stranger.
void bad(uint32_t address, uint16_t port, const char* reason);
// Takes one datagram that arrived from the address and port.
void onDatagram(PeerSession* s, const uint8_t* bytes, int n, uint32_t address, uint16_t port);
// A datagram on a link; false when it is not taken (a full queue, or the link marked to be
// dropped). A guaranteed one may wait for room in the link's window before it goes.
bool sendOnLink(PeerSession* s, Link& link, uint8_t type, const std::vector<uint8_t>& body, bool guaranteed);
// Sends what waits on the link while its window has room.
void flushLink(PeerSession* s, Link& link);
// Host: a member leaves, with its players.
void hostDropMember(PeerSession* s, uint32_t linkId);
// Client: the host has gone; local players hear of it.
void loseSession(PeerSession* s);
void sendEnumRequests(PeerSession* s);
void sendJoinRequest(PeerSession* s);

// ---- The worker's calls (peerlink_worker.cpp) ----

// The session's clock in milliseconds (a detached session's own, else the platform's).
unsigned now(const PeerSession* s);
// One datagram out through the socket (or a detached session's sink); the settings' loss hook may
// lose it.
void sendTo(PeerSession* s, uint32_t address, uint16_t port, const std::vector<uint8_t>& bytes);
// Binds a fresh socket to the port (0: any); false when it cannot be had. A detached session
// needs none.
bool openSocket(PeerSession* s, uint16_t port);
void closeSocket(PeerSession* s);
// Where enumeration and joins go: the host text's address, or everyone on the local network.
uint32_t targetAddress(PeerSession* s);
// One worker round: resends, keep-alives, time-outs, enumeration and join repeats.
void service(PeerSession* s);
// Starts the session's worker thread (unlocked); false when no thread can be had.
bool startWorker(PeerSession* s);
// Stops the worker thread and waits for it (unlocked).
void stopWorker(PeerSession* s);

// Waits, unlocked, until `done` holds or `ms` has passed; answers `done`. A detached session has
// nobody to change anything while it waits: it answers at once.
template <typename Done>
bool waitFor(PeerSession* s, std::unique_lock<std::mutex>& held, uint32_t ms, Done done) {
    if (s->detached) return done();
    const unsigned start = now(s);
    while (!done()) {
        if (now(s) - start >= ms) return false;
        held.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        held.lock();
    }
    return true;
}

}  // namespace peerlink
