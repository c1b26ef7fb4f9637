// The datagrams of the UDP peer-session backend (TCP/IP connections only): their layouts, reader
// and writers.
//
// A host binds a known port and keeps the session; clients talk only to the host, which relays
// between players (client-server). Every datagram starts with a 4-byte head, little-endian:
//   +0 u16 magic 0x7E55   +2 u8 version 1   +3 u8 type
// Types and their bodies:
//   1 enumeration request (128 bytes): +4 application id[16], +20 zeros up to 128 bytes, so that
//     the answer is never larger than the question.
//   2 enumeration answer (128 bytes): +4 u32 session flags, +8 instance id[16], +24 application
//     id[16], +40 u32 max players, +44 u32 current players, +48 name[64], +112 u32 user[4]. The
//     password never travels in an answer.
//   3 join request (92 bytes): +4 u32 nonce, +8 instance id[16], +24 password[64], +88 u32 the
//     link id the host gave this address and port at its last join (0 for none): the proof that
//     a rejoin comes from the member itself. A request of 88 bytes (no proof) is read as proof 0.
//   4 join answer (16 bytes): +4 u32 the request's nonce, +8 u32 result (PEER_OK,
//     PEER_INVALID_PASSWORD, PEER_NO_NEW_PLAYERS, PEER_NO_SESSION), +12 u32 link id.
// The rest travel on a joined link: +4 u32 link id, +8 u32 sequence (0: not guaranteed), then
//   5 data: +12 u32 from player, +16 u32 to player, +20 u32 length n, +24 n bytes (n <= 32768).
//   6 acknowledgement (12 bytes): the sequence acknowledged.
//   7 keep-alive (12 bytes).
//   8 player: +12 u32 nonce, +16 u32 player id, +20 u32 flags (1: announce it), +24 u32 name
//     length a, +28 u32 user data length b, +32 a name bytes, b user data bytes (a, b <= 4096).
//     From a client it asks for a new player (id 0); from the host it describes one (id 0 with
//     the asker's nonce: refused).
//   9 player removed (16 bytes): +12 u32 player id; from a client, it destroys its own player.
//  10 player name: +12 u32 player id, +16 u32 length a, +20 a name bytes (a <= 4096).
//  11 leaving (12 bytes).
// The total length must equal what the fields say. Guaranteed datagrams of a link carry the
// sequence 1, 2, 3...; the receiver takes only the next one expected (acknowledging it and any
// older duplicate) and drops later ones, which the sender resends until acknowledged, so each
// arrives once and in order.
#include "net/peerlink_wire.h"

#include "platform/bytes.h"

#include <cstring>

namespace peerlink {

namespace {

// Reads n bytes that the fields say follow; false when they run past the end or past the limit.
bool takeBytes(ByteReader& r, uint32_t n, uint32_t limit, const uint8_t** out) {
    if (n > limit || !r.need(n)) return false;
    *out = r.data + r.pos;
    r.pos += n;
    return true;
}

bool readBody(ByteReader& r, Datagram& d) {
    switch (d.type) {
    case T_ENUM_REQUEST:
        if (!takeBytes(r, 16, 16, &d.id16) || r.remaining() != kEnumSize - 20) return false;
        r.pos = r.size;  // padding
        return true;
    case T_ENUM_ANSWER: {
        const uint8_t *instance, *app, *name;
        d.desc.flags = r.u32();
        if (!takeBytes(r, 16, 16, &instance) || !takeBytes(r, 16, 16, &app)) return false;
        d.desc.maxPlayers = r.u32();
        d.desc.currentPlayers = r.u32();
        if (!takeBytes(r, 64, 64, &name)) return false;
        for (uint32_t& w : d.desc.user) w = r.u32();
        std::memcpy(d.desc.instanceId, instance, 16);
        std::memcpy(d.desc.applicationId, app, 16);
        std::memcpy(d.desc.name, name, 64);
        d.desc.name[63] = '\0';
        return r.ok();
    }
    case T_JOIN_REQUEST:
        d.nonce = r.u32();
        if (!takeBytes(r, 16, 16, &d.id16) || !takeBytes(r, 64, 64, &d.password)) return false;
        if (r.remaining() == 4) d.proof = r.u32();
        return r.ok();
    case T_JOIN_ANSWER:
        d.nonce = r.u32();
        d.result = r.u32();
        d.link = r.u32();
        return r.ok();
    default: break;
    }
    d.link = r.u32();
    d.seq = r.u32();
    switch (d.type) {
    case T_DATA:
        d.from = r.u32();
        d.to = r.u32();
        d.dataLength = r.u32();
        return r.ok() && takeBytes(r, d.dataLength, kMaxMessage, &d.data);
    case T_PLAYER: {
        d.nonce = r.u32();
        d.player = r.u32();
        d.flags = r.u32();
        d.nameLength = r.u32();
        d.dataLength = r.u32();
        return r.ok() && takeBytes(r, d.nameLength, kMaxName, &d.name) &&
               takeBytes(r, d.dataLength, kMaxUserData, &d.data);
    }
    case T_REMOVED: d.player = r.u32(); return r.ok();
    case T_NAME:
        d.player = r.u32();
        d.nameLength = r.u32();
        return r.ok() && takeBytes(r, d.nameLength, kMaxName, &d.name);
    default: return r.ok();  // acknowledgement, keep-alive, leaving: the link head alone
    }
}

}  // namespace

bool readDatagram(const uint8_t* bytes, int length, Datagram& d) {
    if (!bytes || length < kHead) return false;
    ByteReader r(bytes, static_cast<size_t>(length));
    const uint16_t magic = r.u16();
    const uint8_t version = r.u8();
    d.type = r.u8();
    if (magic != kPeerMagic || version != kVersion || d.type < T_ENUM_REQUEST || d.type > T_LAST) return false;
    return readBody(r, d) && r.ok() && r.remaining() == 0;
}

namespace {

// Writes a datagram field by field.
struct Writer {
    std::vector<uint8_t> bytes;
    Writer() = default;  // a body without a head
    explicit Writer(uint8_t type) {
        u16(kPeerMagic);
        bytes.push_back(kVersion);
        bytes.push_back(type);
    }
    Writer& u16(uint16_t v) {
        bytes.resize(bytes.size() + 2);
        put_u16le(bytes.data() + bytes.size() - 2, v);
        return *this;
    }
    Writer& u32(uint32_t v) {
        bytes.resize(bytes.size() + 4);
        put_u32le(bytes.data() + bytes.size() - 4, v);
        return *this;
    }
    Writer& raw(const void* p, size_t n) {
        if (n) bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return *this;
    }
};

}  // namespace

std::vector<uint8_t> enumRequest(const uint8_t applicationId[16]) {
    Writer w(T_ENUM_REQUEST);
    w.raw(applicationId, 16);
    w.bytes.resize(kEnumSize, 0);
    return w.bytes;
}

std::vector<uint8_t> enumAnswer(const PeerSessionDesc& desc, uint32_t currentPlayers) {
    Writer w(T_ENUM_ANSWER);
    w.u32(desc.flags).raw(desc.instanceId, 16).raw(desc.applicationId, 16);
    w.u32(desc.maxPlayers).u32(currentPlayers).raw(desc.name, 64);
    for (uint32_t v : desc.user) w.u32(v);
    return w.bytes;
}

std::vector<uint8_t> joinRequest(uint32_t nonce, const uint8_t instanceId[16], const char password[64],
                                 uint32_t proof) {
    Writer w(T_JOIN_REQUEST);
    w.u32(nonce).raw(instanceId, 16).raw(password, 64).u32(proof);
    return w.bytes;
}

std::vector<uint8_t> joinAnswer(uint32_t nonce, uint32_t result, uint32_t linkId) {
    Writer w(T_JOIN_ANSWER);
    w.u32(nonce).u32(result).u32(linkId);
    return w.bytes;
}

std::vector<uint8_t> linkDatagram(uint8_t type, uint32_t linkId, uint32_t seq, const std::vector<uint8_t>& body) {
    Writer w(type);
    w.u32(linkId).u32(seq).raw(body.data(), body.size());
    return w.bytes;
}

std::vector<uint8_t> dataBody(uint32_t from, uint32_t to, const void* data, uint32_t n) {
    Writer w;
    w.u32(from).u32(to).u32(n).raw(data, n);
    return w.bytes;
}

std::vector<uint8_t> playerBody(uint32_t nonce, uint32_t id, uint32_t flags, const std::string& name,
                                const std::vector<uint8_t>& data) {
    Writer w;
    w.u32(nonce).u32(id).u32(flags).u32(static_cast<uint32_t>(name.size())).u32(static_cast<uint32_t>(data.size()));
    w.raw(name.data(), name.size()).raw(data.data(), data.size());
    return w.bytes;
}

std::vector<uint8_t> wordBody(uint32_t v) {
    std::vector<uint8_t> b(4);
    put_u32le(b.data(), v);
    return b;
}

std::vector<uint8_t> nameBody(uint32_t id, const std::string& name) {
    Writer w;
    w.u32(id).u32(static_cast<uint32_t>(name.size())).raw(name.data(), name.size());
    return w.bytes;
}

std::vector<uint8_t> systemMessage(uint32_t type, uint32_t player, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> m(kPeerSysHead + data.size());
    put_u32le(m.data(), type);
    put_u32le(m.data() + 4, player);
    put_u32le(m.data() + 8, static_cast<uint32_t>(data.size()));
    if (!data.empty()) std::memcpy(m.data() + kPeerSysHead, data.data(), data.size());
    return m;
}

}  // namespace peerlink

int peer_UdpReadDatagram(const uint8_t* bytes, int length) {
    peerlink::Datagram d;
    return peerlink::readDatagram(bytes, length, d) ? d.type : 0;
}
