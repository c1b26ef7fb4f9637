/*
 * Copies a line without its sound escapes and answers the first escape's code: byte 7 followed by
 * 1f gives 31.
 */
#include "wire/sound_escape.h"

#include <algorithm>
#include <cctype>

namespace {

int32_t sndesc_Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

int32_t client_StripSoundEscapes(const char* text, char* out, int32_t capacity) {
    int32_t first = -1, n = 0;
    for (const char* c = text; *c;) {
        if (*c == 7) {
            const int32_t hi = c[1] ? sndesc_Hex(c[1]) : -1;
            const int32_t lo = hi >= 0 && c[2] ? sndesc_Hex(c[2]) : -1;
            if (hi < 0 || lo < 0) break;  // a cut escape ends the text
            if (first < 0) first = hi * 16 + lo;
            c += 3;
            continue;
        }
        // Text beyond the capacity is dropped, but the scan goes on, so a later escape can still
        // supply the code.
        if (n + 1 < capacity) out[n++] = *c;
        ++c;
    }
    if (capacity > 0) out[std::min(n, capacity - 1)] = 0;
    return first;
}
