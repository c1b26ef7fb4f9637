// The one formatter of data-supplied formats: a text bank's format string never reaches the
// standard formatter with conversions the caller did not pass values for.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/text.h"

namespace {

// True when every conversion of `format` matches `expected` in order and in number.
bool textFormatFits(const char* format, const char* expected) {
    size_t k = 0;
    const size_t wanted = std::strlen(expected);
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        if (k >= wanted) return false;
        const char want = expected[k++];
        const bool ok = (want == 'd' && (*p == 'd' || *p == 'i')) || (want == 's' && *p == 's');
        if (!ok) return false;
    }
    return k == wanted;
}

}  // namespace

int32_t text_FormatData(char* out, int32_t size, const char* format, const char* expected, const char* fallback, ...) {
    if (!out || size <= 0) return 0;
    const char* use = format && expected && textFormatFits(format, expected) ? format : fallback;
    if (!use) use = "";
    va_list args;
    va_start(args, fallback);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::vsnprintf(out, size_t(size), use, args);
#pragma GCC diagnostic pop
    va_end(args);
    if (n < 0) {
        out[0] = 0;
        return 0;
    }
    return n < size ? n : size - 1;
}
