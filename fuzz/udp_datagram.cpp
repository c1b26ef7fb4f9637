// Fuzzes the datagram reader: any bytes, any destination capacity.
#include "net/socket.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 70000) return 0;
    const int capacity = (data[0] << 8 | data[1]) % 2048;
    std::vector<uint8_t> dst(static_cast<size_t>(capacity));
    int n = -1, compressed = -1;
    const int rc = socket_Decode(data + 2, static_cast<int>(size - 2), dst.data(), capacity, &n, &compressed);
    if (rc == 0) {
        if (n <= 0 || n > capacity) __builtin_trap();
        // What was read encodes back to a datagram that reads the same.
        std::vector<uint8_t> again(static_cast<size_t>(n) + 12), back(static_cast<size_t>(n));
        const int framed = socket_EncodeShort(dst.data(), n, again.data(), n + 12);
        int m = 0, c = 0;
        if (framed < n + 4 || socket_Decode(again.data(), framed, back.data(), n, &m, &c) != 0 || m != n ||
            std::memcmp(back.data(), dst.data(), static_cast<size_t>(n)) != 0)
            __builtin_trap();
    } else if (n != 0) {
        __builtin_trap();
    }
    return 0;
}
