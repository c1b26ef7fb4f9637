// The session state of the UDP peer-session backend: sessions hosted and joined, players and
// their message queues, the links to members (or to the host) with their guaranteed, ordered
// delivery, enumeration, and the backend's table of calls.
//
// A host binds a known port and keeps the session; clients talk only to the host, which relays
// between players (client-server). What a member makes the host relay is taken only while every
// recipient's link has room for it and within what one member may have relayed each second;
// otherwise it goes unacknowledged and comes again, so a flood costs the member that makes it,
// never the members it would reach. What travels is described in peerlink_wire.cpp; the worker
// that pumps each session object's socket is in peerlink_worker.cpp.
#include "net/peerlink_local.h"

#include "platform/bytes.h"
#include "platform/udp.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace peerlink {

namespace {

// Guaranteed datagrams queued on a link (in flight and waiting) up to which players' data, and
// anything the host relays for a member, is taken; past them the sender hears "busy" or its
// datagram goes unacknowledged and comes again.
constexpr size_t kSendQueueMax = 256;
constexpr size_t kSendBytesMax = 2u << 20;  // ... and their bytes
// Everything queued on a link, the session's own notices about players and names included. A
// peer past either bound has stopped acknowledging: the host drops such a member, a client loses
// its host.
constexpr size_t kLinkQueueMax = 1024;
constexpr size_t kLinkBytesMax = 4u << 20;
// Guaranteed datagrams in flight per link. The rest wait in order, unnumbered, so that a newer
// name for a player replaces the one still waiting and a peer that lags behind is sent only the
// latest.
constexpr size_t kWindowMax = 64;
constexpr size_t kWindowBytesMax = 256u << 10;
// What one member may make the host send on to the others each second: notices (players asked
// for, removed or renamed), and bytes of data counted once per recipient.
constexpr uint64_t kRelayNoticesPerSecond = 64;
constexpr uint64_t kRelayBytesPerSecond = 2u << 20;
constexpr size_t kInboxMax = 4096;           // messages waiting per local player
constexpr size_t kInboxBytesMax = 4u << 20;  // ... and their bytes
// System messages may pass the inbox bounds by this much, so a flood of data never hides players
// coming and going.
constexpr size_t kInboxSystemReserve = 256;
constexpr size_t kInboxSystemBytes = 1u << 20;
constexpr size_t kClientPlayersMax = 1024;  // players a client keeps, whatever its host says
constexpr size_t kFoundMax = 64;            // sessions remembered by an enumeration
constexpr int kPortTries = 16;
constexpr uint16_t kPortStep = 4096;
constexpr int kAnswersPerSecond = 64;        // enumeration and join answers to strangers
constexpr uint32_t kAwaiting = 0xFFFFFFFFu;  // a player request not answered yet

constexpr PeerUdpSettings kDefaults = {3878, 1000, 15000, 200, 3000, nullptr, nullptr};
PeerUdpSettings g_settings = kDefaults;
std::atomic<uint32_t> g_badCount{0};
std::atomic<PeerBadDatagramFn> g_badReport{nullptr};

uint32_t randomWord() {
    uint32_t v = 0;
    while (v == 0)
        if (!plat_RandomBytes(&v, sizeof v)) return 0;
    return v;
}

// True when the player's inbox has room for n more bytes of data (system messages have a
// reserve beyond the bounds).
bool inboxRoom(const Player& p, uint32_t from, uint32_t n) {
    const bool system = from == PEER_ID_SYSTEM;
    const size_t most = kInboxMax + (system ? kInboxSystemReserve : 0);
    const size_t bytes = kInboxBytesMax + (system ? kInboxSystemBytes : 0);
    return p.inbox.size() < most && p.inboxBytes + n <= bytes;
}

// Queues a message for a local player; false when its inbox is full.
bool deliver(Player& p, uint32_t from, const uint8_t* bytes, uint32_t n) {
    if (!p.local || !inboxRoom(p, from, n)) return false;
    p.inbox.push_back({from, std::vector<uint8_t>(bytes, bytes + n)});
    p.inboxBytes += n;
    return true;
}

// Whether the local player is one a message is for (the one addressed, or all but its sender).
bool wanted(uint32_t from, uint32_t to, uint32_t id, const Player& p) {
    return p.local && (to == PEER_ID_ALL_PLAYERS ? id != from : id == to);
}

// True when every local player a message is for has room for it.
bool localRoom(const PeerSession* s, uint32_t from, uint32_t to, uint32_t n) {
    for (const auto& [id, p] : s->players)
        if (wanted(from, to, id, p) && !inboxRoom(p, from, n)) return false;
    return true;
}

// Queues a message for the local players it is for; false, with nothing queued, when one of
// their inboxes is full.
bool deliverLocal(PeerSession* s, uint32_t from, uint32_t to, const uint8_t* data, uint32_t n) {
    if (!localRoom(s, from, to, n)) return false;
    for (auto& [id, p] : s->players)
        if (wanted(from, to, id, p)) deliver(p, from, data, n);
    return true;
}

// Tells every local player but `except` about a player added, removed or the session lost.
void tellLocals(PeerSession* s, uint32_t type, uint32_t player, const std::vector<uint8_t>& data, uint32_t except) {
    const std::vector<uint8_t> m = systemMessage(type, player, data);
    for (auto& [id, p] : s->players)
        if (p.local && id != except) deliver(p, PEER_ID_SYSTEM, m.data(), static_cast<uint32_t>(m.size()));
}

Link* memberByLink(PeerSession* s, uint32_t id) {
    for (Link& m : s->members)
        if (m.id == id) return &m;
    return nullptr;
}

size_t queuedCount(const Link& l) { return l.unacked.size() + l.waiting.size(); }
size_t queuedBytes(const Link& l) { return l.unackedBytes + l.waitingBytes; }

// True when the link takes n more bytes of guaranteed data (a datagram with an n-byte body).
bool dataRoom(const Link& l, size_t n) {
    return !l.overflow && queuedCount(l) < kSendQueueMax && queuedBytes(l) + kLinkHead + n <= kSendBytesMax;
}

// Host: true when every member's link but `except` takes a relayed datagram with an n-byte body.
bool relayRoom(const PeerSession* s, uint32_t except, size_t n) {
    for (const Link& m : s->members)
        if (m.id != except && !dataRoom(m, n)) return false;
    return true;
}

Budget fullBudget(unsigned t, uint64_t perSecond) { return {t, perSecond * 1000}; }

// Takes `cost` from the budget when it holds that much (a cost above one second's worth needs a
// full budget); false, taking nothing, when it does not.
bool spend(Budget& b, unsigned t, uint64_t perSecond, uint64_t cost) {
    const uint64_t full = perSecond * 1000;
    b.left = std::min(full, b.left + uint64_t{t - b.at} * perSecond);
    b.at = t;
    const uint64_t take = std::min(cost, perSecond) * 1000;
    if (b.left < take) return false;
    b.left -= take;
    return true;
}

uint32_t newPlayerId(PeerSession* s) {
    for (;;) {
        const uint32_t id = randomWord();
        if (id == 0) return 0;
        if (!s->players.count(id)) return id;
    }
}

int countPlayers(const PeerSession* s) { return static_cast<int>(s->players.size()); }

// Players plus members that have none yet: a new member counts as a player to come.
int seatsTaken(const PeerSession* s) {
    int taken = countPlayers(s);
    for (const Link& m : s->members) {
        bool owns = false;
        for (const auto& [id, p] : s->players) owns = owns || p.owner == m.id;
        taken += owns ? 0 : 1;
    }
    return taken;
}

// Host: sends a datagram to every member but `except`.
void toMembers(PeerSession* s, uint8_t type, const std::vector<uint8_t>& body, uint32_t except) {
    for (Link& m : s->members)
        if (m.id != except) sendOnLink(s, m, type, body, true);
}

// Host: a new player joins the session and everybody hears of it.
void hostAddPlayer(PeerSession* s, uint32_t id, Player p, uint32_t creator, uint32_t nonce) {
    const std::vector<uint8_t> announce = playerBody(0, id, 1, p.name, p.data);
    toMembers(s, T_PLAYER, announce, creator);
    if (Link* c = memberByLink(s, creator)) sendOnLink(s, *c, T_PLAYER, playerBody(nonce, id, 0, p.name, p.data), true);
    tellLocals(s, PEER_SYS_PLAYER_ADDED, id, p.data, id);
    s->players[id] = std::move(p);
}

void hostRemovePlayer(PeerSession* s, uint32_t id) {
    s->players.erase(id);
    toMembers(s, T_REMOVED, wordBody(id), 0);
    tellLocals(s, PEER_SYS_PLAYER_REMOVED, id, {}, 0);
}

// Enumeration and join answers to strangers are limited overall, so the host cannot be used
// to flood a third party.
bool answerAllowed(PeerSession* s) {
    if (now(s) - s->answerWindowAt >= 1000) {
        s->answerWindowAt = now(s);
        s->answersInWindow = 0;
    }
    return s->answersInWindow++ < kAnswersPerSecond;
}

void hostEnumRequest(PeerSession* s, const Datagram& d, uint32_t address, uint16_t port) {
    if (std::memcmp(d.id16, s->desc.applicationId, 16) != 0 || !answerAllowed(s)) return;
    sendTo(s, address, port, enumAnswer(s->desc, static_cast<uint32_t>(countPlayers(s))));
}

// A join from the address and port of a live member replaces that member only with the proof
// that it is the member (the link id the host gave it); anyone else who knows the address must
// wait until the member leaves or falls silent past its time-out.
void hostJoinRequest(PeerSession* s, const Datagram& d, uint32_t address, uint16_t port) {
    uint32_t result = PEER_OK, linkId = 0;
    Link* again = nullptr;
    for (Link& m : s->members)
        if (m.address == address && m.port == port) again = &m;
    const bool rejoin = again != nullptr;
    if (rejoin && again->joinNonce == d.nonce) {
        linkId = again->id;  // our answer was lost: the same one again
    } else if (rejoin && d.proof != again->id) {
        return bad(address, port, "join from a member's address without its link");
    } else if (std::memcmp(d.id16, s->desc.instanceId, 16) != 0) {
        result = PEER_NO_SESSION;
    } else if (strncmp(reinterpret_cast<const char*>(d.password), s->desc.password, 64) != 0) {
        result = PEER_INVALID_PASSWORD;
    } else if (seatsTaken(s) - (rejoin ? 1 : 0) >= static_cast<int>(s->desc.maxPlayers)) {
        result = PEER_NO_NEW_PLAYERS;
    } else if ((linkId = randomWord()) == 0) {
        result = PEER_FAILED;
    } else {
        if (rejoin) hostDropMember(s, again->id);
        Link m;
        m.id = linkId;
        m.address = address;
        m.port = port;
        m.joinNonce = d.nonce;
        m.heardAt = m.sentAt = now(s);
        m.notices = fullBudget(now(s), kRelayNoticesPerSecond);
        m.relayBytes = fullBudget(now(s), kRelayBytesPerSecond);
        s->members.push_back(m);
        for (const auto& [id, p] : s->players)  // the players already there, quietly
            sendOnLink(s, s->members.back(), T_PLAYER, playerBody(0, id, 0, p.name, p.data), true);
    }
    if (!rejoin && result != PEER_OK && !answerAllowed(s)) return;
    sendTo(s, address, port, joinAnswer(d.nonce, result, linkId));
}

std::string nameOf(const uint8_t* bytes, uint32_t n) {
    const char* c = reinterpret_cast<const char*>(bytes);
    return std::string(c, strnlen(c, n));
}

// Host: takes the bytes of data a member makes the host send on from what it may have relayed
// this second; false, taking nothing, past it. The host's own sends (fromLink 0) cost nothing.
bool relayBudget(PeerSession* s, uint32_t fromLink, uint64_t bytes) {
    Link* sender = fromLink ? memberByLink(s, fromLink) : nullptr;
    return !sender || spend(sender->relayBytes, now(s), kRelayBytesPerSecond, bytes);
}

// Host: a message from `from` to a player or to all; false when it cannot be taken now (a full
// inbox or send queue, or a member past what it may have relayed), so a guaranteed one is not
// acknowledged and comes again.
bool hostRoute(PeerSession* s, uint32_t fromLink, uint32_t from, uint32_t to, const uint8_t* data, uint32_t n,
               bool guaranteed) {
    const std::vector<uint8_t> body = dataBody(from, to, data, n);
    if (to != PEER_ID_ALL_PLAYERS) {
        auto it = s->players.find(to);
        if (it == s->players.end()) return true;  // gone already: nothing to do
        if (it->second.local) return deliverLocal(s, from, to, data, n);
        Link* m = memberByLink(s, it->second.owner);
        if (!m || m->id == fromLink) return true;
        if (guaranteed && !dataRoom(*m, body.size())) return false;
        if (!relayBudget(s, fromLink, body.size())) return false;
        return sendOnLink(s, *m, T_DATA, body, guaranteed);
    }
    // All or none: every recipient's room is known before anything goes.
    if (guaranteed && !relayRoom(s, fromLink, body.size())) return false;
    if (!localRoom(s, from, to, n)) return false;
    size_t copies = 0;
    for (const Link& m : s->members) copies += m.id != fromLink;
    if (!relayBudget(s, fromLink, copies * body.size())) return false;
    deliverLocal(s, from, to, data, n);
    for (Link& m : s->members)
        if (m.id != fromLink) sendOnLink(s, m, T_DATA, body, guaranteed);
    return true;
}

bool ownedBy(PeerSession* s, uint32_t player, uint32_t linkId) {
    auto it = s->players.find(player);
    return it != s->players.end() && !it->second.local && it->second.owner == linkId;
}

// Host: whether a member's notice (a player asked for, removed or renamed) may be relayed now:
// every member it goes to has room for an n-byte body and the sender has not used up what it may
// have relayed this second. Otherwise it is not taken, so it goes unacknowledged and its sender
// must send it again. The bound falls on the sender, never on the members it would reach: they
// acknowledge, perhaps more slowly than one member can produce notices, and a notice they have
// no room for would otherwise pass their link's bound and drop them for another's flood.
bool noticeAllowed(PeerSession* s, Link& sender, uint32_t except, size_t n) {
    return relayRoom(s, except, n) && spend(sender.notices, now(s), kRelayNoticesPerSecond, 1);
}

// Host: a datagram on a member's link. False when it could not be taken now.
bool hostLinked(PeerSession* s, Link& m, const Datagram& d) {
    switch (d.type) {
    case T_DATA:
        if (!ownedBy(s, d.from, m.id))  // nobody speaks for another's player
            return bad(m.address, m.port, "data from a player the member does not own"), true;
        return hostRoute(s, m.id, d.from, d.to, d.data, d.dataLength, d.seq != 0);
    case T_PLAYER: {
        if (!noticeAllowed(s, m, 0, playerBody(d.nonce, 0, 0, {}, {}).size() + d.nameLength + d.dataLength))
            return false;
        uint32_t id = countPlayers(s) < static_cast<int>(s->desc.maxPlayers) ? newPlayerId(s) : 0;
        if (id == 0) return sendOnLink(s, m, T_PLAYER, playerBody(d.nonce, 0, 0, "", {}), true);
        Player p;
        p.name = nameOf(d.name, d.nameLength);
        p.data.assign(d.data, d.data + d.dataLength);
        p.owner = m.id;
        hostAddPlayer(s, id, std::move(p), m.id, d.nonce);
        return true;
    }
    case T_REMOVED:
        if (!ownedBy(s, d.player, m.id)) return true;
        if (!noticeAllowed(s, m, 0, wordBody(d.player).size())) return false;
        hostRemovePlayer(s, d.player);
        return true;
    case T_NAME:
        if (!ownedBy(s, d.player, m.id)) return true;
        if (!noticeAllowed(s, m, m.id, nameBody(d.player, {}).size() + d.nameLength)) return false;
        s->players[d.player].name = nameOf(d.name, d.nameLength);
        toMembers(s, T_NAME, nameBody(d.player, s->players[d.player].name), m.id);
        return true;
    case T_LEAVE: hostDropMember(s, m.id); return true;
    default: return bad(m.address, m.port, "not a member's datagram"), true;
    }
}

// Client: a datagram on the host's link.
bool clientLinked(PeerSession* s, const Datagram& d) {
    switch (d.type) {
    case T_DATA: return deliverLocal(s, d.from, d.to, d.data, d.dataLength);
    case T_PLAYER: {
        if (d.nonce) {  // the answer to one of our requests, or nothing
            auto asked = s->created.find(d.nonce);
            if (asked == s->created.end() || asked->second != kAwaiting) {
                // A late answer to a request that timed out: the player made for it goes again,
                // or it would hold a place in the session with nobody behind it.
                if (d.player) sendOnLink(s, s->host, T_REMOVED, wordBody(d.player), true);
                return true;
            }
            asked->second = d.player;
            if (d.player == 0) return true;
        }
        if (d.player == PEER_ID_SYSTEM) return bad(s->host.address, s->host.port, "player id 0"), true;
        if (!s->players.count(d.player) && s->players.size() >= kClientPlayersMax)
            return bad(s->host.address, s->host.port, "more players than a session holds"), true;
        Player& p = s->players[d.player];
        p.name = nameOf(d.name, d.nameLength);
        p.data.assign(d.data, d.data + d.dataLength);
        p.local = d.nonce != 0;
        if (d.flags & 1) tellLocals(s, PEER_SYS_PLAYER_ADDED, d.player, p.data, d.player);
        return true;
    }
    case T_REMOVED:
        s->players.erase(d.player);
        tellLocals(s, PEER_SYS_PLAYER_REMOVED, d.player, {}, 0);
        return true;
    case T_NAME: {
        auto it = s->players.find(d.player);
        if (it != s->players.end()) it->second.name = nameOf(d.name, d.nameLength);
        return true;
    }
    case T_LEAVE: loseSession(s); return true;
    default: return bad(s->host.address, s->host.port, "not a host's datagram"), true;
    }
}

void sendAck(PeerSession* s, Link& link, uint32_t seq) {
    link.sentAt = now(s);
    sendTo(s, link.address, link.port, linkDatagram(T_ACK, link.id, seq, {}));
}

// A datagram on a link: acknowledgements and ordering, then its work.
void onLink(PeerSession* s, Link& link, const Datagram& d, bool hosting) {
    link.heardAt = now(s);
    if (d.type == T_ACK) {
        while (!link.unacked.empty() && link.unacked.front().seq <= d.seq) {
            link.unackedBytes -= link.unacked.front().bytes.size();
            link.unacked.pop_front();
        }
        flushLink(s, link);
        return;
    }
    if (d.type == T_KEEPALIVE) return;
    if (d.seq != 0) {
        if (d.seq > link.expected) return;  // a later one: it comes again after the gap is filled
        if (d.seq == link.expected) {
            const uint32_t linkId = link.id;
            if (!(hosting ? hostLinked(s, link, d) : clientLinked(s, d))) return;
            Link* still = hosting ? memberByLink(s, linkId) : (s->role == Role::Joined ? &s->host : nullptr);
            if (!still) return;
            ++still->expected;
            sendAck(s, *still, d.seq);
            return;
        }
        sendAck(s, link, d.seq);  // a duplicate: acknowledged again, not taken
        return;
    }
    hosting ? hostLinked(s, link, d) : clientLinked(s, d);
}

void onEnumAnswer(PeerSession* s, const Datagram& d, uint32_t address, uint16_t port) {
    const PeerSessionDesc& x = d.desc;
    if (!s->enumerating || std::memcmp(x.applicationId, s->enumApp, 16) != 0) return;
    if ((s->enumFlags & PEER_ENUM_AVAILABLE) && x.currentPlayers >= x.maxPlayers) return;
    if (!(s->enumFlags & PEER_ENUM_PASSWORD_REQUIRED) && (x.flags & PEER_SESSION_PASSWORD_REQUIRED)) return;
    for (Found& f : s->found)
        if (std::memcmp(f.desc.instanceId, x.instanceId, 16) == 0) {
            f = {x, address, port};
            return;
        }
    if (s->found.size() < kFoundMax) s->found.push_back({x, address, port});
}

void onJoinAnswer(PeerSession* s, const Datagram& d, uint32_t address, uint16_t port) {
    if (s->join != Join::Waiting) return;  // a late copy
    if (d.nonce != s->joinNonce || address != s->joinTarget.address || port != s->joinTarget.port)
        return bad(address, port, "join answer from elsewhere");
    s->join = Join::Done;
    s->joinResult = d.result == PEER_OK && d.link == 0 ? uint32_t{PEER_FAILED} : d.result;
    if (s->joinResult != PEER_OK) return;
    s->role = Role::Joined;
    s->host = Link{};
    s->host.id = d.link;
    s->host.address = address;
    s->host.port = port;
    s->host.heardAt = s->host.sentAt = now(s);
}

void leave(PeerSession* s) {
    if (s->role == Role::Hosting)
        for (Link& m : s->members) sendOnLink(s, m, T_LEAVE, {}, false);
    if (s->role == Role::Joined) {
        sendOnLink(s, s->host, T_LEAVE, {}, false);
        s->lastLinkId = s->host.id;
        s->lastLinkAddress = s->host.address;
        s->lastLinkPort = s->host.port;
    }
    s->role = Role::Idle;
    s->members.clear();
    s->host = Link{};
    s->players.clear();
    s->created.clear();
    s->join = Join::None;
}

}  // namespace

// ---- What the worker calls too ----

PeerUdpSettings configuredSettings() { return g_settings; }

void bad(uint32_t address, uint16_t port, const char* reason) {
    g_badCount.fetch_add(1, std::memory_order_relaxed);
    if (PeerBadDatagramFn report = g_badReport.load()) report(address, port, reason);
}

// A datagram on a link: the link head, then the body; guaranteed ones are numbered as they go
// and kept until acknowledged, at most a window of them in flight. Players' data waits for room
// in the link's queue (false when it is full). The session's own notices (players, names) are
// taken while the link's whole queue is within its bounds, so that every member keeps the same
// player table; a link past them is marked to be dropped (false), for a member that acknowledges
// nothing must not grow the host without end. A notice the peer has not been sent yet is dropped
// when a newer one makes it moot: a name by the player's next name or its removal.
bool sendOnLink(PeerSession* s, Link& link, uint8_t type, const std::vector<uint8_t>& body, bool guaranteed) {
    if (link.overflow) return false;
    if (!guaranteed) {
        link.sentAt = now(s);
        sendTo(s, link.address, link.port, linkDatagram(type, link.id, 0, body));
        return true;
    }
    const size_t size = kLinkHead + body.size();
    const uint32_t player = (type == T_NAME || type == T_REMOVED) && body.size() >= 4 ? get_u32le(body.data()) : 0;
    auto moot = [player](const Waiting& w) { return w.type == T_NAME && w.player == player; };
    auto old = player ? std::find_if(link.waiting.begin(), link.waiting.end(), moot) : link.waiting.end();
    const bool replaces = old != link.waiting.end();
    const size_t count = queuedCount(link) + (replaces ? 0 : 1);
    const size_t bytes = queuedBytes(link) + size - (replaces ? kLinkHead + old->body.size() : 0);
    if (type == T_DATA && (count > kSendQueueMax || bytes > kSendBytesMax)) return false;
    if (count > kLinkQueueMax || bytes > kLinkBytesMax) {
        link.overflow = true;
        return false;
    }
    if (replaces) {
        link.waitingBytes -= kLinkHead + old->body.size();
        if (type == T_NAME) {  // the newer name takes the older one's place
            old->body = body;
            link.waitingBytes += size;
            flushLink(s, link);
            return true;
        }
        link.waiting.erase(old);
    }
    link.waiting.push_back({type, player, body});
    link.waitingBytes += size;
    flushLink(s, link);
    return true;
}

// Sends the waiting datagrams, in order, while the link's window has room (always at least one
// when nothing is in flight).
void flushLink(PeerSession* s, Link& link) {
    while (!link.waiting.empty()) {
        const size_t size = kLinkHead + link.waiting.front().body.size();
        if (!link.unacked.empty() && (link.unacked.size() >= kWindowMax || link.unackedBytes + size > kWindowBytesMax))
            return;
        Waiting w = std::move(link.waiting.front());
        link.waiting.pop_front();
        link.waitingBytes -= size;
        std::vector<uint8_t> bytes = linkDatagram(w.type, link.id, link.nextSeq, w.body);
        link.sentAt = now(s);
        sendTo(s, link.address, link.port, bytes);
        link.unackedBytes += bytes.size();
        link.unacked.push_back({link.nextSeq++, std::move(bytes), link.sentAt});
    }
}

void hostDropMember(PeerSession* s, uint32_t linkId) {
    std::vector<uint32_t> gone;
    for (const auto& [id, p] : s->players)
        if (p.owner == linkId) gone.push_back(id);
    std::erase_if(s->members, [linkId](const Link& m) { return m.id == linkId; });
    for (uint32_t id : gone) hostRemovePlayer(s, id);
}

void loseSession(PeerSession* s) {
    if (s->role != Role::Joined) return;
    s->role = Role::Lost;
    s->lastLinkId = s->host.id;
    s->lastLinkAddress = s->host.address;
    s->lastLinkPort = s->host.port;
    s->host = Link{};
    tellLocals(s, PEER_SYS_SESSION_LOST, 0, {}, 0);
}

void onDatagram(PeerSession* s, const uint8_t* bytes, int n, uint32_t address, uint16_t port) {
    Datagram d;
    if (!readDatagram(bytes, n, d)) return bad(address, port, "malformed");
    const bool hosting = s->role == Role::Hosting;
    switch (d.type) {
    case T_ENUM_REQUEST:
        if (hosting) hostEnumRequest(s, d, address, port);
        return;
    case T_ENUM_ANSWER: onEnumAnswer(s, d, address, port); return;
    case T_JOIN_REQUEST:
        if (hosting) hostJoinRequest(s, d, address, port);
        return;
    case T_JOIN_ANSWER: onJoinAnswer(s, d, address, port); return;
    default: break;
    }
    Link* link = hosting ? memberByLink(s, d.link) : (s->role == Role::Joined ? &s->host : nullptr);
    if (!link || link->id != d.link || link->address != address || link->port != port)
        return bad(address, port, "no link of ours");
    onLink(s, *link, d, hosting);
}

// Asks on every port a host may have bound.
void sendEnumRequests(PeerSession* s) {
    s->enumSentAt = now(s);
    const uint32_t address = s->enumAddress;
    if (!address) return;
    const std::vector<uint8_t> bytes = enumRequest(s->enumApp);
    for (int k = 0; k < kPortTries; ++k) {
        const uint32_t port = s->cfg.basePort + static_cast<uint32_t>(k) * kPortStep;
        if (port > 65535) break;
        sendTo(s, address, static_cast<uint16_t>(port), bytes);
    }
}

void sendJoinRequest(PeerSession* s) {
    const bool sameHost = s->lastLinkAddress == s->joinTarget.address && s->lastLinkPort == s->joinTarget.port;
    s->joinSentAt = now(s);
    sendTo(s, s->joinTarget.address, s->joinTarget.port,
           joinRequest(s->joinNonce, s->joinInstance, s->desc.password, sameHost ? s->lastLinkId : 0));
}

namespace {

// ---- The backend's calls ----

int32_t udpCreateLobby(PeerLobby** out) {
    if (!out) return PEER_FAILED;
    *out = new (std::nothrow) PeerLobby;
    return *out ? PEER_OK : PEER_FAILED;
}

void udpReleaseLobby(PeerLobby* lobby) { delete lobby; }

int32_t udpFirstModem(PeerLobby*, char* name, int32_t capacity) {
    if (name && capacity > 0) name[0] = '\0';
    return PEER_OK;
}

int32_t udpCreateSession(PeerSession** out) {
    if (!out) return PEER_FAILED;
    *out = new (std::nothrow) PeerSession;
    if (!*out) return PEER_FAILED;
    if (!startWorker(*out)) {
        delete *out;
        *out = nullptr;
        return PEER_FAILED;
    }
    return PEER_OK;
}

void udpReleaseSession(PeerSession* s) {
    if (!s) return;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        leave(s);
    }
    stopWorker(s);
    closeSocket(s);
    delete s;
}

int32_t udpInitializeConnection(PeerSession* s, const PeerAddress* address) {
    if (!s || !address) return PEER_FAILED;
    if (address->provider != PEER_TCPIP) return PEER_UNAVAILABLE;
    std::lock_guard<std::mutex> hold(s->lock);
    leave(s);
    str_Copy(s->hostText, sizeof s->hostText, address->inet);
    s->connected = openSocket(s, 0);
    return s->connected ? PEER_OK : PEER_FAILED;
}

int32_t udpEnumSessions(PeerSession* s, const PeerSessionDesc* filter, uint32_t timeoutMs, uint32_t flags,
                        PeerEnumFn callback, void* context) {
    if (!s || !filter || !callback) return PEER_FAILED;
    std::unique_lock<std::mutex> held(s->lock);
    if (!s->connected) return PEER_NO_SESSION;
    if (flags & PEER_ENUM_STOP_ASYNC) {
        s->enumerating = false;
        return PEER_OK;
    }
    const bool fresh = !s->enumerating || std::memcmp(s->enumApp, filter->applicationId, 16) != 0;
    if (fresh) {
        s->found.clear();
        std::memcpy(s->enumApp, filter->applicationId, 16);
        s->enumerating = true;
        s->enumStartedAt = now(s);
        s->enumAddress = targetAddress(s);  // looked up once, not on the worker's every round
        sendEnumRequests(s);
    }
    s->enumFlags = flags;
    if (!(flags & PEER_ENUM_ASYNC)) {
        const uint32_t wait = timeoutMs ? timeoutMs : s->cfg.waitMs;
        if (flags & PEER_ENUM_RETURN_STATUS) {
            if (now(s) - s->enumStartedAt < wait) return PEER_CONNECTING;
        } else {
            waitFor(s, held, wait, [] { return false; });
        }
        s->enumerating = false;
    }
    const std::vector<Found> found = s->found;
    held.unlock();  // the callback may call back into the layer
    for (const Found& f : found)
        if (!callback(&f.desc, context)) break;
    return PEER_OK;
}

// The join is over: its state and the password it carried are forgotten.
void endJoin(PeerSession* s) {
    s->join = Join::None;
    std::memset(s->desc.password, 0, sizeof s->desc.password);
}

int32_t openJoin(PeerSession* s, std::unique_lock<std::mutex>& held, const PeerSessionDesc* d, uint32_t flags) {
    if (s->role == Role::Joined) {  // the answer came in between two polls
        endJoin(s);
        return PEER_OK;
    }
    if (s->role == Role::Hosting) return PEER_FAILED;
    if (s->role == Role::Lost) leave(s);  // what was left of the lost session goes
    const bool same = s->join != Join::None && std::memcmp(s->joinInstance, d->instanceId, 16) == 0;
    if (!same) {
        const Found* target = nullptr;
        for (const Found& f : s->found)
            if (std::memcmp(f.desc.instanceId, d->instanceId, 16) == 0) target = &f;
        if (!target) return PEER_NO_SESSION;
        s->joinTarget = *target;
        std::memcpy(s->joinInstance, d->instanceId, 16);
        std::memset(s->desc.password, 0, sizeof s->desc.password);
        str_Copy(s->desc.password, sizeof s->desc.password, d->password);
        s->joinNonce = randomWord();
        s->joinStartedAt = now(s);
        s->join = Join::Waiting;
        sendJoinRequest(s);
    }
    if (!(flags & PEER_OPEN_RETURN_STATUS)) waitFor(s, held, s->cfg.waitMs, [s] { return s->join == Join::Done; });
    if (s->join == Join::Waiting) return PEER_CONNECTING;
    endJoin(s);
    return static_cast<int32_t>(s->joinResult);
}

int32_t openHost(PeerSession* s, const PeerSessionDesc* d) {
    if (s->role != Role::Idle && s->role != Role::Lost) return PEER_FAILED;
    if (d->maxPlayers < 1) return PEER_FAILED;
    leave(s);
    bool bound = false;
    for (int k = 0; k < kPortTries && !bound; ++k) {
        const uint32_t port = s->cfg.basePort + static_cast<uint32_t>(k) * kPortStep;
        if (port == 0 || port > 65535) break;
        bound = openSocket(s, static_cast<uint16_t>(port));
    }
    if (!bound) {
        s->connected = openSocket(s, 0);
        return PEER_FAILED;
    }
    s->desc = *d;
    s->desc.name[sizeof s->desc.name - 1] = '\0';
    s->desc.password[sizeof s->desc.password - 1] = '\0';
    s->desc.flags &= ~uint32_t{PEER_SESSION_PASSWORD_REQUIRED};
    if (s->desc.password[0]) s->desc.flags |= PEER_SESSION_PASSWORD_REQUIRED;
    s->desc.currentPlayers = 0;
    if (!plat_RandomBytes(s->desc.instanceId, 16)) return PEER_FAILED;
    s->role = Role::Hosting;
    return PEER_OK;
}

int32_t udpOpen(PeerSession* s, const PeerSessionDesc* d, uint32_t flags) {
    if (!s || !d) return PEER_FAILED;
    std::unique_lock<std::mutex> held(s->lock);
    if (!s->connected) return PEER_NO_SESSION;
    if (flags & PEER_OPEN_CREATE) return openHost(s, d);
    if (flags & PEER_OPEN_JOIN) return openJoin(s, held, d, flags);
    return PEER_FAILED;
}

int32_t udpClose(PeerSession* s) {
    if (!s) return PEER_FAILED;
    std::lock_guard<std::mutex> hold(s->lock);
    leave(s);
    return PEER_OK;
}

bool inSession(const PeerSession* s) { return s->role == Role::Hosting || s->role == Role::Joined; }

int32_t udpCreatePlayer(PeerSession* s, uint32_t* id, const char* name, const void* data, int32_t length, uint32_t) {
    if (!s || !id || length < 0 || static_cast<uint32_t>(length) > kMaxUserData || (length > 0 && !data))
        return PEER_FAILED;
    *id = 0;
    const std::string text = name ? std::string(name, strnlen(name, kMaxName + 1)) : std::string();
    if (text.size() > kMaxName) return PEER_FAILED;
    std::unique_lock<std::mutex> held(s->lock);
    if (!inSession(s)) return PEER_NO_SESSION;
    Player p;
    p.name = text;
    p.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    p.local = true;
    if (s->role == Role::Hosting) {
        if (countPlayers(s) >= static_cast<int>(s->desc.maxPlayers)) return PEER_NO_NEW_PLAYERS;
        const uint32_t newId = newPlayerId(s);
        if (!newId) return PEER_FAILED;
        hostAddPlayer(s, newId, std::move(p), 0, 0);
        *id = newId;
        return PEER_OK;
    }
    const uint32_t nonce = randomWord();
    if (!nonce || s->created.count(nonce)) return PEER_FAILED;
    if (!sendOnLink(s, s->host, T_PLAYER, playerBody(nonce, 0, 0, p.name, p.data), true)) return PEER_BUSY;
    s->created[nonce] = kAwaiting;
    auto answer = [s, nonce] {
        const auto it = s->created.find(nonce);
        return it != s->created.end() ? it->second : kAwaiting;
    };
    waitFor(s, held, s->cfg.waitMs, [s, &answer] { return s->role != Role::Joined || answer() != kAwaiting; });
    const uint32_t got = answer();
    s->created.erase(nonce);
    if (s->role != Role::Joined) return PEER_NO_SESSION;
    if (got == kAwaiting) return PEER_FAILED;
    *id = got;
    return got ? PEER_OK : PEER_NO_NEW_PLAYERS;
}

Player* localPlayer(PeerSession* s, uint32_t id) {
    auto it = s->players.find(id);
    return it != s->players.end() && it->second.local ? &it->second : nullptr;
}

int32_t udpDestroyPlayer(PeerSession* s, uint32_t id) {
    if (!s) return PEER_FAILED;
    std::lock_guard<std::mutex> hold(s->lock);
    if (!localPlayer(s, id)) return PEER_FAILED;
    if (s->role == Role::Hosting) {
        hostRemovePlayer(s, id);
        return PEER_OK;
    }
    if (s->role == Role::Joined && !sendOnLink(s, s->host, T_REMOVED, wordBody(id), true)) return PEER_BUSY;
    s->players.erase(id);
    return PEER_OK;
}

int32_t udpMessageCount(PeerSession* s, uint32_t player, int32_t* count) {
    if (!s || !count) return PEER_FAILED;
    std::lock_guard<std::mutex> hold(s->lock);
    const Player* p = localPlayer(s, player);
    *count = p ? static_cast<int32_t>(p->inbox.size()) : 0;
    return p ? PEER_OK : PEER_FAILED;
}

int32_t udpReceive(PeerSession* s, uint32_t player, uint32_t, uint32_t* from, void* buffer, int32_t* length) {
    if (!s || !from || !length || *length < 0) return PEER_FAILED;
    std::lock_guard<std::mutex> hold(s->lock);
    Player* p = localPlayer(s, player);
    if (!p || p->inbox.empty()) return PEER_FAILED;
    Message m = std::move(p->inbox.front());
    p->inbox.pop_front();
    p->inboxBytes -= m.bytes.size();
    const int32_t n = static_cast<int32_t>(m.bytes.size());
    if (n > *length || (n > 0 && !buffer)) {
        *length = n;
        return PEER_BUFFER_TOO_SMALL;
    }
    if (n > 0) std::memcpy(buffer, m.bytes.data(), m.bytes.size());
    *from = m.from;
    *length = n;
    return PEER_OK;
}

int32_t udpSend(PeerSession* s, uint32_t from, uint32_t to, uint32_t flags, const void* data, int32_t length) {
    if (!s || length < 0 || static_cast<uint32_t>(length) > kMaxMessage || (length > 0 && !data)) return PEER_FAILED;
    std::lock_guard<std::mutex> hold(s->lock);
    if (!inSession(s)) return PEER_NO_SESSION;
    if (!localPlayer(s, from)) return PEER_FAILED;
    const bool guaranteed = (flags & PEER_SEND_GUARANTEED) != 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint32_t n = static_cast<uint32_t>(length);
    if (s->role == Role::Hosting) return hostRoute(s, 0, from, to, bytes, n, guaranteed) ? PEER_OK : PEER_BUSY;
    return sendOnLink(s, s->host, T_DATA, dataBody(from, to, bytes, n), guaranteed) ? PEER_OK : PEER_BUSY;
}

int32_t udpPlayerName(PeerSession* s, uint32_t id, char* buffer, int32_t* size) {
    if (!s || !size) return PEER_FAILED;
    std::lock_guard<std::mutex> hold(s->lock);
    auto it = s->players.find(id);
    if (it == s->players.end()) return PEER_FAILED;
    const int32_t need = static_cast<int32_t>(it->second.name.size() + 1);
    if (!buffer || *size < need) {
        *size = need;
        return PEER_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, it->second.name.c_str(), static_cast<size_t>(need));
    *size = need;
    return PEER_OK;
}

int32_t udpSetPlayerName(PeerSession* s, uint32_t id, const char* name) {
    if (!s || !name || strnlen(name, kMaxName + 1) > kMaxName) return PEER_FAILED;
    std::lock_guard<std::mutex> hold(s->lock);
    Player* p = localPlayer(s, id);
    if (!p) return PEER_FAILED;
    p->name = name;
    const std::vector<uint8_t> body = nameBody(id, p->name);
    if (s->role == Role::Hosting) toMembers(s, T_NAME, body, 0);
    if (s->role == Role::Joined && !sendOnLink(s, s->host, T_NAME, body, true)) return PEER_BUSY;
    return PEER_OK;
}

const PeerLinkBackend kUdpBackend = {"udp",
                                     udpCreateLobby,
                                     udpReleaseLobby,
                                     udpFirstModem,
                                     udpCreateSession,
                                     udpReleaseSession,
                                     udpInitializeConnection,
                                     udpEnumSessions,
                                     udpOpen,
                                     udpClose,
                                     udpCreatePlayer,
                                     udpDestroyPlayer,
                                     udpMessageCount,
                                     udpReceive,
                                     udpSend,
                                     udpPlayerName,
                                     udpSetPlayerName};

}  // namespace

}  // namespace peerlink

const PeerLinkBackend* peer_LinkUdp() { return &peerlink::kUdpBackend; }

PeerUdpSettings peer_UdpDefaults() { return peerlink::kDefaults; }
void peer_UdpConfigure(const PeerUdpSettings& settings) { peerlink::g_settings = settings; }
uint32_t peer_UdpBadDatagrams() { return peerlink::g_badCount.load(); }
void peer_UdpOnBadDatagram(PeerBadDatagramFn report) { peerlink::g_badReport.store(report); }

PeerUdpCensus peer_UdpCensus(PeerSession* s) {
    using namespace peerlink;
    PeerUdpCensus c{};
    if (!s) return c;
    std::lock_guard<std::mutex> hold(s->lock);
    c.hosting = s->role == Role::Hosting;
    c.joined = s->role == Role::Joined;
    c.players = countPlayers(s);
    c.members = static_cast<int>(s->members.size());
    c.maxPlayers = c.hosting ? static_cast<int>(s->desc.maxPlayers) : 0;
    c.bytesAgree = true;
    auto countLink = [&c](const Link& l) {
        size_t bytes = 0, waiting = 0;
        for (const Pending& p : l.unacked) bytes += p.bytes.size();
        for (const Waiting& w : l.waiting) waiting += kLinkHead + w.body.size();
        c.bytesAgree = c.bytesAgree && bytes == l.unackedBytes && waiting == l.waitingBytes;
        c.unacked += l.unacked.size();
        c.unackedBytes += bytes;
        c.mostUnacked = std::max(c.mostUnacked, l.unacked.size());
        c.mostUnackedBytes = std::max(c.mostUnackedBytes, bytes);
        const size_t count = l.unacked.size() + l.waiting.size();
        c.queued += count;
        c.queuedBytes += bytes + waiting;
        c.mostQueued = std::max(c.mostQueued, count);
        c.mostQueuedBytes = std::max(c.mostQueuedBytes, bytes + waiting);
    };
    for (const Link& m : s->members) countLink(m);
    if (c.joined) countLink(s->host);
    for (const auto& [id, p] : s->players) {
        if (p.local) ++c.localPlayers;
        if (c.hosting && !p.local && !memberByLink(s, p.owner)) ++c.orphans;
        size_t bytes = 0;
        for (const Message& m : p.inbox) bytes += m.bytes.size();
        c.bytesAgree = c.bytesAgree && bytes == p.inboxBytes;
        c.inbox += p.inbox.size();
        c.inboxBytes += bytes;
        c.mostInbox = std::max(c.mostInbox, p.inbox.size());
        c.mostInboxBytes = std::max(c.mostInboxBytes, bytes);
    }
    for (const auto& [nonce, id] : s->created) c.pendingCreates += id == kAwaiting;
    return c;
}
