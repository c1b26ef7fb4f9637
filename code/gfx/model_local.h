// Helpers shared by the model reader's modules.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/file.h"
#include "gfx/model.h"

// The open model file: the file layer's current file, or bytes in memory. Every read is checked
// against the bytes left, so a count or size from the file can never read past its end.
struct ModelInput {
    const uint8_t* mem = nullptr;  // none: the file layer's current file
    int64_t size = 0;
    int64_t pos = 0;

    int64_t remaining() const { return size - pos; }
    // Whether `count` records of `bytes` each are left (64-bit, negative counts refused).
    bool fits(int64_t count, int64_t bytes) const { return count >= 0 && count * bytes <= remaining(); }
    bool read(void* dst, int64_t n) {
        if (n < 0 || n > remaining()) return false;
        if (n == 0) return true;
        if (mem) {
            std::memcpy(dst, mem + pos, static_cast<size_t>(n));
        } else if (file_ReadEx(dst, static_cast<int32_t>(n)) != n) {
            return false;
        }
        pos += n;
        return true;
    }
    bool skip(int64_t n) {
        if (n < 0 || n > remaining()) return false;
        if (!mem && n && file_SeekEx(static_cast<int32_t>(pos + n), 0) != pos + n) return false;
        pos += n;
        return true;
    }
};

// Byte sum of a block, the form of the model checksums.
inline int32_t model_ByteSum(const uint8_t* p, int64_t n) {
    uint32_t sum = 0;
    for (int64_t i = 0; i < n; ++i) sum += p[i];
    return static_cast<int32_t>(sum);
}

// A heap block of the model system (16-byte aligned, named for the heap lists); none for 0 bytes.
void* model_HeapAlloc(int64_t bytes, const char* name);
void model_HeapFree(void* p);
