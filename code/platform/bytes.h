// Little-endian field access and bounded text helpers shared by the whole program.
//
// Every record that lives in a file, travels on the network or feeds a checksum is read and
// written field by field through these helpers, never by copying or casting a struct: the file
// records are packed and unaligned, and the 64-bit build has different struct sizes.
#pragma once

#include <bit>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// One unaligned load (or store) of the whole field, byte-swapped on a big-endian host: the
// compilers make each a single move, and the address checker checks it once instead of per byte.
inline uint16_t get_u16le(const void* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap16(v);
    return v;
}
inline uint32_t get_u32le(const void* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}
inline int16_t get_i16le(const void* p) { return static_cast<int16_t>(get_u16le(p)); }
inline int32_t get_i32le(const void* p) { return static_cast<int32_t>(get_u32le(p)); }
inline float get_f32le(const void* p) {
    uint32_t u = get_u32le(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

inline void put_u16le(void* p, uint16_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap16(v);
    std::memcpy(p, &v, sizeof v);
}
inline void put_u32le(void* p, uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    std::memcpy(p, &v, sizeof v);
}
inline void put_i16le(void* p, int16_t v) { put_u16le(p, static_cast<uint16_t>(v)); }
inline void put_i32le(void* p, int32_t v) { put_u32le(p, static_cast<uint32_t>(v)); }
inline void put_f32le(void* p, float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    put_u32le(p, u);
}

// Appends a field to a growing record.
inline void append_u16le(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void append_u32le(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A cursor over untrusted bytes. Every read checks the remaining length; a short read sets
// `failed`, yields zero and leaves the cursor at the end, so a parser can read a whole record
// and test `ok()` once.
struct ByteReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    bool failed = false;

    ByteReader() = default;
    ByteReader(const void* d, size_t n) : data(static_cast<const uint8_t*>(d)), size(n) {}

    bool ok() const { return !failed; }
    size_t remaining() const { return size - pos; }
    bool need(size_t n) {
        if (failed || n > size - pos) {
            failed = true;
            pos = size;
            return false;
        }
        return true;
    }
    uint8_t u8() { return need(1) ? data[pos++] : 0; }
    uint16_t u16() {
        if (!need(2)) return 0;
        uint16_t v = get_u16le(data + pos);
        pos += 2;
        return v;
    }
    uint32_t u32() {
        if (!need(4)) return 0;
        uint32_t v = get_u32le(data + pos);
        pos += 4;
        return v;
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32() {
        uint32_t u = u32();
        float f;
        std::memcpy(&f, &u, sizeof f);
        return f;
    }
    // Copies n bytes out; on a short buffer the destination is zero-filled.
    bool bytes(void* dst, size_t n) {
        if (!need(n)) {
            std::memset(dst, 0, n);
            return false;
        }
        std::memcpy(dst, data + pos, n);
        pos += n;
        return true;
    }
    // Borrows n bytes in place; null on a short buffer.
    const uint8_t* take(size_t n) {
        if (!need(n)) return nullptr;
        const uint8_t* p = data + pos;
        pos += n;
        return p;
    }
    bool skip(size_t n) { return take(n) != nullptr || n == 0; }
    // Reads a fixed-size text field of n bytes into dst (capacity cap), always terminated.
    bool text(char* dst, size_t cap, size_t n) {
        const uint8_t* p = take(n);
        if (cap == 0) return p != nullptr;
        if (!p) {
            dst[0] = '\0';
            return false;
        }
        size_t len = 0;
        while (len < n && len + 1 < cap && p[len] != 0) ++len;
        std::memcpy(dst, p, len);
        dst[len] = '\0';
        return true;
    }
};

// Bounded formatting: always terminates, never writes past cap, returns the length written.
inline size_t str_Format(char* dst, size_t cap, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
inline size_t str_VFormat(char* dst, size_t cap, const char* fmt, va_list ap) {
    if (cap == 0) return 0;
    int n = std::vsnprintf(dst, cap, fmt, ap);
    if (n < 0) {
        dst[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(n) < cap ? static_cast<size_t>(n) : cap - 1;
}
inline size_t str_Format(char* dst, size_t cap, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    size_t n = str_VFormat(dst, cap, fmt, ap);
    va_end(ap);
    return n;
}

// Bounded copy: copies at most cap-1 characters and always terminates. Returns the length copied.
inline size_t str_Copy(char* dst, size_t cap, const char* src) {
    if (cap == 0) return 0;
    size_t n = 0;
    if (src)
        while (n + 1 < cap && src[n]) ++n;
    std::memcpy(dst, src ? src : "", n);
    dst[n] = '\0';
    return n;
}

// Bounded append: appends while room remains and always terminates. Returns the new length.
inline size_t str_Append(char* dst, size_t cap, const char* src) {
    if (cap == 0) return 0;
    size_t len = strnlen(dst, cap);
    if (len >= cap) {
        dst[cap - 1] = '\0';
        return cap - 1;
    }
    return len + str_Copy(dst + len, cap - len, src);
}
