// Fuzzes the answer handlers of the session protocol's enumeration and connect threads (through
// their seams, with no thread running): the input is a list of datagrams, each handed to both.
// Collected sessions must stay within the 32-entry table with terminated names, and a join must
// end only with one of its defined results.
//
// Input: records of u16 length (little-endian), a source byte (0: the chosen host, else a
// stranger), then that many bytes of session packet.
#include "net/netsock.h"
#include "net/netsock_local.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kHost = 0x0200007F;
constexpr uint16_t kHostPort = 3874;
constexpr uint32_t kClientId = 0xC0FFEE;
const uint8_t kApp[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

int g_reported;

void seen(const NetSockSessionDesc* d, void*) {
    ++g_reported;
    if (strnlen(d->name, sizeof d->name) == sizeof d->name ||
        strnlen(d->password, sizeof d->password) == sizeof d->password)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = netsock_Init() == NETSOCK_OK;
    if (!ready || size > 65536) return 0;
    netsock_EnumFree();  // a fresh table for every input
    netsock_EnumInit();
    for (size_t at = 0; at + 3 <= size;) {
        const size_t length = data[at] | size_t{data[at + 1]} << 8;
        const bool stranger = data[at + 2] != 0;
        at += 3;
        if (length > size - at) break;
        const std::vector<uint8_t> packet(data + at, data + at + length);  // exact bounds for the sanitizer
        at += length;
        const uint32_t from = stranger ? 0x0300007Fu : kHost;
        const int n = static_cast<int>(packet.size());
        g_reported = 0;
        netsock_EnumFeed(kApp, seen, nullptr, packet.data(), n, from, kHostPort);
        if (g_reported > 32) __builtin_trap();
        const int result = netsock_ConnectFeed(kClientId, kHost, kHostPort, packet.data(), n, from, kHostPort);
        if (result != NETSOCK_JOIN_PENDING && result != NETSOCK_OK && result != NETSOCK_WRONG_PASSWORD &&
            result != NETSOCK_JOIN_REFUSED && result != NETSOCK_REFUSED_OTHER)
            __builtin_trap();
        if (result != NETSOCK_JOIN_PENDING && stranger) __builtin_trap();  // only the chosen host ends a join
    }
    return 0;
}
