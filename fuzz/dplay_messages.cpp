// Fuzzes the peer-session driver's readers of what other players send: the input is a queue of
// messages ([u8 sender kind][u16 length][bytes] each) that a layer stand-in hands to a hosting
// driver, which handles the system messages among them and returns the players' messages; each
// message is also read as a host greeting.
#include "engine/bytes.h"
#include "net/dplay.h"
#include "net/net.h"
#include "net/peerlink.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Each message owns a buffer of exactly its own length, so a read past its end leaves the
// allocation instead of landing in the next message.
struct Message {
    uint32_t from;
    std::vector<uint8_t> bytes;
};
std::vector<Message> g_queue;
// Index of the next message to hand out; those before it are consumed. It must go back to 0
// whenever g_queue is refilled.
size_t g_next;

PeerLinkBackend standIn() {
    PeerLinkBackend b{};
    b.name = "fuzz";
    // The lobby and session handles are just non-null tokens: no callback here dereferences them.
    b.createLobby = [](PeerLobby** out) {
        *out = reinterpret_cast<PeerLobby*>(1);
        return int32_t{PEER_OK};
    };
    b.releaseLobby = [](PeerLobby*) {};
    b.firstModem = [](PeerLobby*, char* name, int32_t) {
        name[0] = 0;
        return int32_t{PEER_OK};
    };
    b.createSession = [](PeerSession** out) {
        *out = reinterpret_cast<PeerSession*>(1);
        return int32_t{PEER_OK};
    };
    b.releaseSession = [](PeerSession*) {};
    b.initializeConnection = [](PeerSession*, const PeerAddress*) { return int32_t{PEER_OK}; };
    b.open = [](PeerSession*, const PeerSessionDesc*, uint32_t) { return int32_t{PEER_OK}; };
    b.createPlayer = [](PeerSession*, uint32_t* id, const char*, const void*, int32_t, uint32_t) {
        *id = 1;
        return int32_t{PEER_OK};
    };
    b.messageCount = [](PeerSession*, uint32_t, int32_t* count) {
        *count = static_cast<int32_t>(g_queue.size() - g_next);
        return int32_t{PEER_OK};
    };
    // On entry *length is the room in buffer, on success the size of the message. g_next advances
    // before the size check, so an oversized message is dropped, not offered again.
    b.receive = [](PeerSession*, uint32_t, uint32_t, uint32_t* from, void* buffer, int32_t* length) {
        if (g_next >= g_queue.size()) return int32_t{PEER_FAILED};
        const Message& m = g_queue[g_next++];
        if (static_cast<int32_t>(m.bytes.size()) > *length) return int32_t{PEER_BUFFER_TOO_SMALL};
        *from = m.from;
        *length = static_cast<int32_t>(m.bytes.size());
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!m.bytes.empty()) std::memcpy(buffer, m.bytes.data(), m.bytes.size());
        return int32_t{PEER_OK};
    };
    b.send = [](PeerSession*, uint32_t, uint32_t, uint32_t, const void*, int32_t) { return int32_t{PEER_OK}; };
    return b;
}
const PeerLinkBackend kStandIn = standIn();

void onAdded(uint32_t, const void* data, int length) {
    const volatile uint8_t* p = static_cast<const uint8_t*>(data);
    for (int i = 0; i < length; ++i) (void)p[i];  // every byte handed over must be readable
}

// The && chain stops at the first failing step. It runs once per process, so the hosted session
// carries over from input to input.
bool startHost() {
    dplay_SetBackend(&kStandIn);
    net_RegisterDriver(NET_DRIVER_DIRECTPLAY, dplay_Driver());
    const uint32_t words[4] = {};
    return net_SelectDriver(NET_DRIVER_DIRECTPLAY) == 0 && net_Open("") == 0 &&
           net_HostSession("fuzz", 0, 8, "", words) == 0 && net_CreatePlayer("host", 1, nullptr, 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = startHost();
    if (!ready) return 0;
    net_State.playerAdded = onAdded;
    g_queue.clear();
    g_next = 0;
    for (size_t at = 0; at + 3 <= size;) {
        const size_t n = get_u16le(data + at + 1);
        // An odd kind byte marks a system message, an even one is itself the sender id: 5 gives
        // PEER_ID_SYSTEM, 4 gives player 4.
        const uint32_t from = (data[at] & 1) ? PEER_ID_SYSTEM : data[at];
        at += 3;
        // A length beyond the input is cut to what is left: bytes 04 0A 00 41 42 declare 10 but
        // queue 2.
        const size_t take = n < size - at ? n : size - at;
        g_queue.push_back({from, std::vector<uint8_t>(data + at, data + at + take)});
        at += take;
    }
    int length = 0;
    uint32_t sender = 0;
    while (const uint8_t* m = net_Receive(&length, &sender)) {
        uint32_t host = 0;
        dplay_ParseGreeting(m, length, &host);
    }
    return 0;
}
