// The one formatter of data-supplied formats: a text bank's format string never reaches the
// standard formatter with conversions the caller did not pass values for.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/text.h"

namespace {

constexpr size_t kTextFormatMax = 1024;

// Copies `format` to `out` when every conversion matches `expected` in order and in number; an
// integer conversion may carry a length modifier ("l", "ll", "h"), which the copy drops for "l" and
// "ll" as the values passed are 32-bit and keeps for "h". False when a conversion does not match or
// the copy would not fit.
bool textFormatFits(const char* format, const char* expected, char (&out)[kTextFormatMax]) {
    size_t k = 0, n = 0;
    const size_t wanted = std::strlen(expected);
    auto put = [&](char c) {
        if (n + 1 >= kTextFormatMax) return false;
        out[n++] = c;
        return true;
    };
    for (const char* p = format; *p; ++p) {
        if (!put(*p)) return false;
        if (*p != '%') continue;
        ++p;
        if (*p == '%') {
            if (!put(*p)) return false;
            continue;
        }
        auto take = [&](bool (*in)(char)) {
            for (; *p && in(*p); ++p)
                if (!put(*p)) return false;
            return true;
        };
        if (!take([](char c) { return c != 0 && std::strchr("-+ #0", c) != nullptr; })) return false;
        if (!take([](char c) { return c >= '0' && c <= '9'; })) return false;
        if (*p == '.') {
            if (!put(*p++)) return false;
            if (!take([](char c) { return c >= '0' && c <= '9'; })) return false;
        }
        bool sized = false;
        if (p[0] == 'l') {
            p += p[1] == 'l' ? 2 : 1;
            sized = true;
        } else if (p[0] == 'h' && p[1] != 'h') {
            if (!put(*p++)) return false;
            sized = true;
        }
        if (k >= wanted) return false;
        const char want = expected[k++];
        const bool ok = (want == 'd' && (*p == 'd' || *p == 'i')) || (want == 's' && *p == 's' && !sized);
        if (!ok || !put(*p)) return false;
    }
    out[n] = 0;
    return k == wanted;
}

}  // namespace

int32_t text_FormatData(char* out, int32_t size, const char* format, const char* expected, const char* fallback, ...) {
    if (!out || size <= 0) return 0;
    char use[kTextFormatMax];
    if (!expected ||
        !((format && textFormatFits(format, expected, use)) || (fallback && textFormatFits(fallback, expected, use))))
        use[0] = 0;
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
