// Fuzzes the reader of the UDP peer-session datagrams. Every field that says how long something
// is must agree with the bytes received, so a datagram that is read is no longer read once its
// last byte is cut off.
#include "net/peerlink.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 70000) return 0;
    const std::vector<uint8_t> bytes(data, data + size);  // exact bounds for the sanitizer
    const int n = static_cast<int>(size);
    const int type = peer_UdpReadDatagram(bytes.data(), n);
    if (type < 0 || type > 11) __builtin_trap();
    if (type != 0 && peer_UdpReadDatagram(bytes.data(), n - 1) != 0) __builtin_trap();
    return 0;
}
