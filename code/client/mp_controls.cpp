/*
 * Carries the game commands' requests to the server. The packers turn values into payload bytes
 * and answer 0 when they do not fit; client_Send queues a payload on the connection, if there is
 * one, and notes it in the outgoing list. The start delay comes from the session record on a
 * client and from client_StartDelay otherwise.
 */
#include "client/mp_controls.h"

#include <cstring>

#include "client/client.h"
#include "net/netmode.h"
#include "world/dcb.h"

int32_t client_StartDelay = 0;
ClientMessage client_Outgoing[kClientOutgoingMax];
int32_t client_OutgoingCount = 0;
int32_t client_Coop = 0;
int32_t client_PlayerListPage = 0;
int32_t client_PlayerListColumn = 0;

int32_t client_GetStartDelay() {
    if (server_IsClient()) return client_State.player.startDelay;
    return client_StartDelay;
}

void client_ClearOutgoing() { client_OutgoingCount = 0; }

int32_t client_Send(int32_t type, const void* data, int32_t size, int32_t flags, int32_t lifetime) {
    int32_t rc = 0;
    if (client_State.connection)
        rc = msg_Queue(client_State.connection, type, static_cast<uint32_t>(flags), static_cast<int16_t>(lifetime),
                       data, data ? size : 0);
    // The list keeps the first 64 messages until it is cleared; later ones are still queued above
    // and only go unrecorded.
    if (client_OutgoingCount >= kClientOutgoingMax) return rc;
    ClientMessage& m = client_Outgoing[client_OutgoingCount++];
    m.type = type;
    m.flags = flags;
    m.lifetime = lifetime;
    m.size = size < 0 ? 0 : size > int32_t(sizeof m.data) ? int32_t(sizeof m.data) : size;
    if (data && m.size) std::memcpy(m.data, data, size_t(m.size));
    return rc;
}

int32_t client_PackString(uint8_t* out, int32_t capacity, const char* text) {
    const size_t n = text ? std::strlen(text) : 0;
    // The ending zero needs a byte too: "abc" takes 4. Null text packs as an empty string and
    // answers 1, so 0 can only mean failure.
    if (!out || int64_t(n) + 1 > capacity) return 0;
    if (n) std::memcpy(out, text, n);
    out[n] = 0;
    return int32_t(n + 1);
}

int32_t client_PackByteString(uint8_t* out, int32_t capacity, uint8_t value, const char* text) {
    if (!out || capacity < 2) return 0;
    const int32_t n = client_PackString(out + 1, capacity - 1, text);
    if (!n) return 0;
    out[0] = value;
    return n + 1;
}

int32_t client_PackShort(uint8_t* out, int32_t capacity, int16_t value) {
    if (!out || capacity < 2) return 0;
    out[0] = uint8_t(value & 0xFF);
    out[1] = uint8_t((uint16_t(value) >> 8) & 0xFF);
    return 2;
}

int32_t client_PackDcbIndex(uint8_t* out, int32_t capacity, const DCB* person) {
    // No 1 is taken off here, unlike the gunship's target, so a person goes out with its 1-based
    // index.
    return client_PackShort(out, capacity, int16_t(person ? dcb_PersonIndex(person) : -1));
}

void client_SendOperator(int32_t request, int32_t a, int32_t b) {
    uint8_t bytes[8];
    // Both values go out low byte first: 0x0102 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i) {
        bytes[i] = uint8_t(uint32_t(a) >> (8 * i));
        bytes[4 + i] = uint8_t(uint32_t(b) >> (8 * i));
    }
    client_Send(request, bytes, 8, 1, 80);
}

void client_SendEmote(int32_t emote) {
    uint8_t bytes[2];
    client_Send(kClientEmoteMessage, bytes, client_PackShort(bytes, sizeof bytes, int16_t(emote)), 1, 80);
}
