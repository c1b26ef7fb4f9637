// The 16-bit generator scrambler shared by the status reports and the gateway datagrams. Each user
// has its own key, key addend and multiplier, and its own rule for reversing the bytes.
#pragma once

#include <cstdint>

// Sum over the key's characters of (index + character x character), plus the key length, plus the
// addend; `noKey` for a missing or empty key. Not masked.
uint32_t scr_KeySum(const char* key, uint32_t addend, uint32_t noKey);

struct Scr16 {
    uint32_t m;  // multiplier
    uint32_t c;  // ramp start
    uint32_t d;  // ramp step
    uint32_t s;  // generator state
};
// c = (k m + 1), d = (m c + 1), s = (m d + 1), all 16-bit.
Scr16 scr16_Start(uint32_t k, uint32_t m);
// Adds the key characters cyclically, reverses the bytes when asked, adds the ramp (c + i, c
// growing by d) and the generator stream ((m s + 1) per byte, its low byte).
void scr16_Add(uint8_t* bytes, int32_t length, const char* key, Scr16 st, bool reverse);
// The exact inverse of scr16_Add with the same arguments.
void scr16_Subtract(uint8_t* bytes, int32_t length, const char* key, Scr16 st, bool reverse);
