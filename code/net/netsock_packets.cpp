// Session packets: the readers of every packet type and the description records.
//
// Every packet starts with u16 type and u16 length (the whole packet, header included); fields
// are little-endian:
//   0x1010  24  +4 application id[16]  +20 u32 version 0x10004
//   0x1011 284  +4 application id[16]  +20 u32 version  +24 description[256] (password zeroed)
//               +280 u32 session random
//   0x1012   8  latency probe, never started; ignored
//   0x1020  88  +4 application id[16]  +20 u32 client random id  +24 password[64]
//   0x1021  20  +4 u32 client random id  +8 u16 result (1 accepted, 2 refused)  +10 u16 reason
//               +12 u32 connection key  +16 u32 host player id (-1 for none)
//   0x1030 164+n +4 u32 connection key  +8 u32 request number  +12 player description[152]
//               +164 n bytes of user data (n = the description's user-data length)
//   0x1031  16  +4 u32 result (0 created, 1 refused)  +8 u32 player id  +12 u32 client random id
//   0x1032  12  +4 u32 connection key  +8 u32 player id
//   0x1033  12  +4 u32 client random id  +8 u32 result (0 done, 1 refused)
//   0x1040   8  +4 u32 connection key
//   0x1041  12  +4 u32 client random id  +8 u32 result (0 done, 1 unknown)
//   0x1050   8  +4 u32 player id (player added; in-process)
//   0x1051   8  +4 u32 player id (player removed; in-process)
//   0x1052 4/8 session lost; from the host +4 u32 the connection key of the client it goes to
//               (the bare 4-byte form is the in-process message, and from the network a hint only)
//   0x1053   8  +4 u32 silent seconds (in-process)
//   0x1071  48  +4 u32 reply address  +8 u16 reply port  +12 u32 probe key  +16 reserved
//   0x1072   4  probe answer
//   0x1080 16+n +4 u32 connection key  +8 4 reserved  +12 payload  +12+n 4 reserved
//   0x1081 16+n +4 u32 destination client random id  +8 4 reserved  +12 payload  +12+n 4 reserved
#include "net/netsock.h"

#include "engine/bytes.h"

#include <cstring>

static void putText(uint8_t* dst, const char* text, size_t field) {
    std::memset(dst, 0, field);
    if (text) std::memcpy(dst, text, strnlen(text, field - 1));
}

static void getText(char* dst, const uint8_t* src, size_t field) {
    size_t n = strnlen(reinterpret_cast<const char*>(src), field - 1);
    std::memcpy(dst, src, n);
    std::memset(dst + n, 0, field - n);
}

void netsock_PackDesc(const NetSockSessionDesc* d, uint8_t* out) {
    put_u32le(out, d->size);
    put_u32le(out + 4, d->flags);
    put_u32le(out + 8, d->maxPlayers);
    put_u32le(out + 12, d->currentPlayers);
    putText(out + 16, d->name, 128);
    putText(out + 144, d->password, 64);
    std::memcpy(out + 208, d->instanceId, 16);
    std::memcpy(out + 224, d->applicationId, 16);
    for (int i = 0; i < 4; ++i) put_u32le(out + 240 + 4 * i, d->userWords[i]);
}

void netsock_UnpackDesc(const uint8_t* in, NetSockSessionDesc* d) {
    d->size = get_u32le(in);
    d->flags = get_u32le(in + 4);
    d->maxPlayers = get_u32le(in + 8);
    d->currentPlayers = get_u32le(in + 12);
    getText(d->name, in + 16, 128);
    getText(d->password, in + 144, 64);
    std::memcpy(d->instanceId, in + 208, 16);
    std::memcpy(d->applicationId, in + 224, 16);
    for (int i = 0; i < 4; ++i) d->userWords[i] = get_u32le(in + 240 + 4 * i);
}

void netsock_PackPlayerDesc(const NetSockPlayerDesc* d, uint8_t* out) {
    putText(out, d->name, 128);
    put_u32le(out + 128, 0);
    put_u32le(out + 132, d->userLength);
    putText(out + 136, d->customerId, 16);
}

// The fixed length of each type, or the least length of the variable ones.
static int layoutLength(uint16_t type, bool* variable) {
    *variable = false;
    switch (type) {
    case NSP_ENUM_REQUEST: return 24;
    case NSP_ENUM_ANSWER: return 284;
    case NSP_LATENCY: return 8;
    case NSP_CONNECT: return 88;
    case NSP_CONNECT_ANSWER: return 20;
    case NSP_CREATE_PLAYER: *variable = true; return 12 + kNetSockPlayerDescSize;
    case NSP_CREATE_ANSWER: return 16;
    case NSP_DESTROY_PLAYER:
    case NSP_DESTROY_ANSWER:
    case NSP_DISCONNECT_ANSWER: return 12;
    case NSP_DISCONNECT:
    case NSP_PLAYER_ADDED:
    case NSP_PLAYER_REMOVED:
    case NSP_HOST_SILENT: return 8;
    case NSP_SESSION_LOST: *variable = true; return 4;
    case NSP_PROBE_ANSWER: return 4;
    case NSP_PROBE: return 48;
    case NSP_TO_HOST:
    case NSP_TO_CLIENT: *variable = true; return kNetSockUserOverhead;
    default: return 0;
    }
}

int netsock_ParsePacket(const uint8_t* data, int length, NetSockPacket* p) {
    std::memset(p, 0, sizeof *p);
    if (!data || length < 4) return -1;
    p->type = get_u16le(data);
    p->length = get_u16le(data + 2);
    bool variable = false;
    const int layout = layoutLength(p->type, &variable);
    if (layout == 0) return 1;
    if (p->length != length || length < layout || (!variable && length != layout)) return -1;
    const uint8_t* b = data + 4;
    switch (p->type) {
    case NSP_ENUM_REQUEST:
    case NSP_ENUM_ANSWER:
        p->applicationId = b;
        p->version = get_u32le(b + 16);
        if (p->type == NSP_ENUM_ANSWER) {
            p->description = b + 20;
            p->sessionRandom = get_u32le(b + 276);
        }
        break;
    case NSP_CONNECT:
        p->applicationId = b;
        p->clientId = get_u32le(b + 16);
        getText(p->password, b + 20, 64);
        break;
    case NSP_CONNECT_ANSWER:
        p->clientId = get_u32le(b);
        p->result = get_u16le(b + 4);
        p->reason = get_u16le(b + 6);
        p->key = get_u32le(b + 8);
        p->playerId = get_u32le(b + 12);
        break;
    case NSP_CREATE_PLAYER: {
        p->key = get_u32le(b);
        p->requestNumber = get_u32le(b + 4);
        const uint8_t* d = b + 8;
        getText(p->player.name, d, 128);
        p->player.userLength = get_u32le(d + 132);
        getText(p->player.customerId, d + 136, 16);
        if (p->player.userLength != static_cast<uint32_t>(length - layout)) return -1;
        p->player.userData = p->player.userLength ? data + layout : nullptr;
        break;
    }
    case NSP_CREATE_ANSWER:
        p->result = get_u32le(b);
        p->playerId = get_u32le(b + 4);
        p->clientId = get_u32le(b + 8);
        break;
    case NSP_DESTROY_PLAYER:
        p->key = get_u32le(b);
        p->playerId = get_u32le(b + 4);
        break;
    case NSP_DESTROY_ANSWER:
    case NSP_DISCONNECT_ANSWER:
        p->clientId = get_u32le(b);
        p->result = get_u32le(b + 4);
        break;
    case NSP_DISCONNECT: p->key = get_u32le(b); break;
    case NSP_SESSION_LOST:
        if (length != 4 && length != 8) return -1;
        p->hasKey = length == 8;
        p->key = p->hasKey ? get_u32le(b) : 0;
        break;
    case NSP_PLAYER_ADDED:
    case NSP_PLAYER_REMOVED: p->playerId = get_u32le(b); break;
    case NSP_HOST_SILENT: p->seconds = get_u32le(b); break;
    case NSP_PROBE: p->key = get_u32le(b + 8); break;
    case NSP_TO_HOST:
    case NSP_TO_CLIENT:
        p->key = p->clientId = get_u32le(b);
        p->payload = data + kNetSockUserHeader;
        p->payloadLength = length - kNetSockUserOverhead;
        break;
    default: break;
    }
    return 0;
}
