// Peer sessions: the session layer under the network front's second driver. It offers what that
// driver needs of a session service: connection kinds (TCP/IP, IPX, modem, serial cable),
// enumeration of hosted sessions, hosting and joining with a password, players with user data,
// sends (optionally guaranteed) between players, and a per-player message queue that also carries
// system messages about players joining and leaving.
//
// A backend is a table of calls chosen once at start-up. The UDP backend carries TCP/IP sessions
// over the platform's datagram sockets (the other connection kinds answer as absent): its wire
// format is peerlink_wire.*, its session state peerlink_session.cpp and its worker thread
// peerlink_worker.cpp. The none backend (peerlink_none.cpp) reports the whole facility absent
// (no lobby can be created), which the driver handles as a failed initialisation.
//
// System messages (sender PEER_ID_SYSTEM) are byte records, little-endian:
//   +0  u32 type (PEER_SYS_*)
//   +4  u32 player id             (player added / removed)
//   +8  u32 user data length n    (player added)
//   +12 n   user data             (player added)
// A backend that carries them over a network passes peer bytes through, so readers check every
// length before use.
#pragma once

#include <cstddef>
#include <cstdint>

struct PeerLobby;
struct PeerSession;

enum PeerResult : int32_t {
    PEER_OK = 0,
    PEER_CONNECTING = 1,  // the operation goes on in the background; ask again
    PEER_INVALID_PASSWORD = 2,
    PEER_NO_NEW_PLAYERS = 3,  // the session is full or closed to joins
    PEER_BUSY = 4,            // the send queue is full; try again
    PEER_ACCESS_DENIED = 5,
    PEER_BUFFER_TOO_SMALL = 6,  // a size query answers this with the size needed
    PEER_NO_SESSION = 7,
    PEER_FAILED = 8,
    PEER_UNAVAILABLE = 9,  // the facility is absent
};

enum PeerProvider : int32_t { PEER_TCPIP = 1, PEER_IPX = 2, PEER_MODEM = 3, PEER_SERIAL = 4 };

enum : uint32_t {
    // Enumeration flags.
    PEER_ENUM_AVAILABLE = 0x01,          // only sessions that accept joins
    PEER_ENUM_ASYNC = 0x02,              // keep enumerating in the background
    PEER_ENUM_PASSWORD_REQUIRED = 0x04,  // include sessions with a password
    PEER_ENUM_RETURN_STATUS = 0x08,      // answer PEER_CONNECTING instead of waiting
    PEER_ENUM_STOP_ASYNC = 0x10,
    // Open flags.
    PEER_OPEN_JOIN = 0x01,
    PEER_OPEN_CREATE = 0x02,
    PEER_OPEN_RETURN_STATUS = 0x04,
    // Session flags.
    PEER_SESSION_KEEPALIVE = 0x01,
    PEER_SESSION_CLIENT_SERVER = 0x02,
    PEER_SESSION_PASSWORD_REQUIRED = 0x04,  // set by the layer on sessions hosted with a password
    // Player flags.
    PEER_PLAYER_SERVER = 0x01,
    // Send and receive flags.
    PEER_SEND_GUARANTEED = 0x01,
    PEER_RECEIVE_TO_PLAYER = 0x01,
};

enum : uint32_t { PEER_ID_SYSTEM = 0, PEER_ID_ALL_PLAYERS = 0 };
enum : uint32_t { PEER_SYS_PLAYER_ADDED = 1, PEER_SYS_PLAYER_REMOVED = 2, PEER_SYS_SESSION_LOST = 3 };
constexpr int32_t kPeerSysHead = 12;

// Where a connection kind reaches: the provider and its fields.
struct PeerAddress {
    int32_t provider;
    char inet[256];       // TCP/IP: host text, may be empty
    char modem[128];      // modem: the modem's name
    char phone[64];       // modem: the number
    uint32_t comPort[5];  // serial: port, baud rate, stop bits, parity, flow control
};

struct PeerSessionDesc {
    uint32_t flags;
    uint8_t instanceId[16];
    uint8_t applicationId[16];
    uint32_t maxPlayers;
    uint32_t currentPlayers;
    char name[64];
    char password[64];
    uint32_t user[4];
};

// Called for each session found; answering 0 stops the enumeration. May run on the layer's own
// thread while an asynchronous enumeration goes on.
using PeerEnumFn = int (*)(const PeerSessionDesc* session, void* context);

struct PeerLinkBackend {
    const char* name;
    int32_t (*createLobby)(PeerLobby** out);
    void (*releaseLobby)(PeerLobby* lobby);
    // The name of the first modem the lobby knows; an empty text when there is none.
    int32_t (*firstModem)(PeerLobby* lobby, char* name, int32_t capacity);
    int32_t (*createSession)(PeerSession** out);
    void (*releaseSession)(PeerSession* session);
    int32_t (*initializeConnection)(PeerSession* session, const PeerAddress* address);
    int32_t (*enumSessions)(PeerSession* session, const PeerSessionDesc* filter, uint32_t timeoutMs, uint32_t flags,
                            PeerEnumFn callback, void* context);
    int32_t (*open)(PeerSession* session, const PeerSessionDesc* desc, uint32_t flags);
    int32_t (*close)(PeerSession* session);
    int32_t (*createPlayer)(PeerSession* session, uint32_t* id, const char* name, const void* data, int32_t length,
                            uint32_t flags);
    int32_t (*destroyPlayer)(PeerSession* session, uint32_t id);
    int32_t (*messageCount)(PeerSession* session, uint32_t player, int32_t* count);
    // Takes the next message for the player: its sender (PEER_ID_SYSTEM for system messages) and
    // length. A message longer than *length is consumed and answered PEER_BUFFER_TOO_SMALL.
    int32_t (*receive)(PeerSession* session, uint32_t player, uint32_t flags, uint32_t* from, void* buffer,
                       int32_t* length);
    int32_t (*send)(PeerSession* session, uint32_t from, uint32_t to, uint32_t flags, const void* data, int32_t length);
    // The player's name with its terminating zero. With a buffer smaller than *size (or none) it
    // answers PEER_BUFFER_TOO_SMALL and sets *size to the bytes needed.
    int32_t (*playerName)(PeerSession* session, uint32_t id, char* buffer, int32_t* size);
    int32_t (*setPlayerName)(PeerSession* session, uint32_t id, const char* name);
};

// The backend that reports peer sessions absent.
const PeerLinkBackend* peer_LinkNone();

// The backend over UDP (TCP/IP connections only). Each session object runs a worker thread that
// answers its peers, resends and keeps the link alive; the calls above lock it.
const PeerLinkBackend* peer_LinkUdp();

// Ports, timings and a loss hook of the UDP backend; a session object copies them when made.
struct PeerUdpSettings {
    uint16_t basePort;     // 3878: a host binds the first free of basePort + k * 4096 (16 tries)
    uint32_t keepAliveMs;  // a link silent for this long on our side gets a keep-alive
    uint32_t timeoutMs;    // a peer silent for this long is gone
    uint32_t resendMs;     // unacknowledged guaranteed datagrams go again after this long
    uint32_t waitMs;       // the longest a call waits for an answer (join, player creation)
    // Answers true to lose a datagram about to leave (tests of loss); null loses nothing.
    bool (*drop)(uint16_t fromPort, uint16_t toPort, const uint8_t* datagram, int length, void* context);
    void* dropContext;
};
PeerUdpSettings peer_UdpDefaults();
void peer_UdpConfigure(const PeerUdpSettings& settings);
// Datagrams of any UDP session dropped as malformed or from a stranger since start-up.
uint32_t peer_UdpBadDatagrams();
// Where the UDP backend reports each datagram it drops, with its sender and the reason (null:
// counted only). Called on a session's worker thread with the session locked: note and return.
using PeerBadDatagramFn = void (*)(uint32_t address, uint16_t port, const char* reason);
void peer_UdpOnBadDatagram(PeerBadDatagramFn report);
// Reads a datagram of the UDP backend's wire format: its type, or 0 when it is malformed.
int peer_UdpReadDatagram(const uint8_t* bytes, int length);

// ---- Test seam of the UDP backend: a session with no socket and no worker thread ----
// Its datagrams go to the sink; time is read from the clock; datagrams arrive through Feed and a
// worker round (resends, keep-alives, time-outs) runs through Service. The backend's calls work
// on it as on any session (call waits answer at once). Released with the backend's
// releaseSession.
using PeerUdpSink = void (*)(void* context, uint32_t address, uint16_t port, const uint8_t* bytes, int length);
PeerSession* peer_UdpDetached(const PeerUdpSettings& settings, PeerUdpSink sink, void* context, unsigned (*clock)());
void peer_UdpFeed(PeerSession* session, const uint8_t* bytes, int length, uint32_t address, uint16_t port);
void peer_UdpService(PeerSession* session);
// What a session holds, for checks of its consistency and its memory.
struct PeerUdpCensus {
    int hosting, joined;
    int players, localPlayers, members;
    int maxPlayers;                        // hosting: the session's
    int orphans;                           // hosting: remote players whose member is gone
    size_t unacked, unackedBytes;          // sent, awaiting acknowledgement, over every link
    size_t mostUnacked, mostUnackedBytes;  // the fullest link's
    size_t queued, queuedBytes;            // those and the ones waiting for the window, over every link
    size_t mostQueued, mostQueuedBytes;    // the fullest link's
    bool bytesAgree;                       // each link's byte counts match its queues
    size_t inbox, inboxBytes;              // over every local player
    size_t mostInbox, mostInboxBytes;
    size_t pendingCreates;  // player requests awaiting their answer
};
PeerUdpCensus peer_UdpCensus(PeerSession* session);
