// A 64-bit FNV-1a fold over explicit field values, for tests that pin everything a loader read:
// texts up to their end (and a mark after each, so that "ab","c" and "a","bc" differ), numbers as
// their bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace testutil {

struct Fold {
    uint64_t h = 0xcbf29ce484222325ull;
    void bytes(const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 0x100000001b3ull;
    }
    template <typename T>
    void value(T v) {
        bytes(&v, sizeof v);
    }
    // A text of at most `capacity` characters; null folds apart from "".
    void text(const char* s, size_t capacity = SIZE_MAX) {
        if (s) bytes(s, strnlen(s, capacity));
        value<uint8_t>(s ? 0xFF : 0xFE);
    }
    template <size_t N>
    void text(const char (&s)[N]) {
        text(s, N);
    }
};

}  // namespace testutil
