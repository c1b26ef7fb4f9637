// 16-bit generator scrambler of the status reports and the gateway datagrams.
#include "net/scramble_local.h"

#include <algorithm>
#include <cstring>

namespace {

// Yields the low byte of c + i, then moves c on by d modulo 65536, so the calls must run in order
// from i = 0.
uint8_t ramp(Scr16& st, int32_t i) {
    uint8_t v = static_cast<uint8_t>(st.c + static_cast<uint32_t>(i));
    st.c = (st.c + st.d) & 0xFFFF;
    return v;
}

uint8_t stream(Scr16& st) {
    st.s = (st.m * st.s + 1) & 0xFFFF;
    return static_cast<uint8_t>(st.s);
}

int32_t keyLength(const char* key) { return key ? static_cast<int32_t>(std::strlen(key)) : 0; }

}  // namespace

// Sums n + addend, then i + ch * ch per character: "AB" with addend 0 gives 2 + 4225 + 4357 =
// 8584. A null or empty key returns noKey.
uint32_t scr_KeySum(const char* key, uint32_t addend, uint32_t noKey) {
    int32_t n = keyLength(key);
    if (n == 0) return noKey;
    uint32_t sum = static_cast<uint32_t>(n) + addend;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t ch = static_cast<unsigned char>(key[i]);
        sum += static_cast<uint32_t>(i) + ch * ch;
    }
    return sum;
}

// Each value seeds the next: k = 1, m = 3 gives c = 4, d = 13, s = 40.
Scr16 scr16_Start(uint32_t k, uint32_t m) {
    Scr16 st{m & 0xFFFF, 0, 0, 0};
    st.c = (k * st.m + 1) & 0xFFFF;
    st.d = (st.m * st.c + 1) & 0xFFFF;
    st.s = (st.m * st.d + 1) & 0xFFFF;
    return st;
}

void scr16_Add(uint8_t* bytes, int32_t length, const char* key, Scr16 st, bool reverse) {
    if (!bytes || length <= 0) return;
    int32_t n = keyLength(key);
    for (int32_t i = 0; n > 0 && i < length; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] + key[i % n]);
    // The key is already added, so it follows the unreversed byte order.
    if (reverse) std::reverse(bytes, bytes + length);
    for (int32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] + ramp(st, i));
    for (int32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] + stream(st));
}

// Undoes scr16_Add by taking its steps backwards modulo 256; key, starting state and reverse must
// match those used there.
void scr16_Subtract(uint8_t* bytes, int32_t length, const char* key, Scr16 st, bool reverse) {
    if (!bytes || length <= 0) return;
    Scr16 gen = st;
    for (int32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] - stream(gen));
    for (int32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] - ramp(st, i));
    if (reverse) std::reverse(bytes, bytes + length);
    int32_t n = keyLength(key);
    for (int32_t i = 0; n > 0 && i < length; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] - key[i % n]);
}
