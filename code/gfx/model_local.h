// Helpers shared by the model reader's modules.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/file.h"
#include "gfx/model.h"

// The open model file: the file layer's current file, or bytes in memory. Every read is checked
// against the bytes left, so a count or size from the file can never read past its end. Reads from
// the file layer go through a small read-ahead buffer (large reads go straight to the caller), so
// the many short records of a model cost few system calls.
struct ModelInput {
    const uint8_t* mem = nullptr;  // none: the file layer's current file
    int64_t size = 0;
    int64_t pos = 0;
    // file layer only: the buffer holds the file bytes [bufStart, bufStart + bufLen), and the
    // file's own position is always bufStart + bufLen
    int64_t bufStart = 0;
    int64_t bufLen = 0;

    int64_t remaining() const { return size - pos; }
    // Whether `count` records of `bytes` each are left (64-bit, negative counts refused).
    bool fits(int64_t count, int64_t bytes) const { return count >= 0 && count * bytes <= remaining(); }
    bool read(void* dst, int64_t n);
    bool skip(int64_t n);
};

// Byte sum of a block (modulo 2^32), the form of the model checksums.
int32_t model_ByteSum(const uint8_t* p, int64_t n);
// The largest of `n` little-endian u16 indices.
int32_t model_MaxIndex(const uint8_t* indices, int32_t n);

// A heap block of the model system (16-byte aligned, named for the heap lists); none for 0 bytes.
void* model_HeapAlloc(int64_t bytes, const char* name);
void model_HeapFree(void* p);
