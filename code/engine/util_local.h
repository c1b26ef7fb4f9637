// Helpers shared by the engine's loaders (text banks, label files, definition files, images).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/util.h"

// Takes a block for util_LoadWhole: the block, or null when there is no memory.
using LoadAllocator = void* (*)(size_t size, const char* name);
// A block of the current heap, named when a name is given.
void* util_AllocCurrent(size_t size, const char* name);

// Loads the whole file through the file layer into a new block of size + extra bytes named `name`;
// the extra bytes are zeroed. Result: 0 with *block and *size set; 1 when the file is missing,
// unreadable, too large for the extra bytes, or changed size during the read; 2 when no memory.
// An empty file is loaded like any other.
int32_t util_LoadWhole(const char* path, int32_t extra, const char* name, uint8_t** block, int32_t* size,
                       LoadAllocator allocate = util_AllocCurrent);

// ASCII letters compared without regard to case; 1 when equal.
int util_EqualNoCase(const char* a, const char* b);
inline char util_LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// util_ReadTextFileStdio's reading on a stream already open (read from its position to its end;
// not closed): the same lines, callbacks and result.
int32_t util_ReadTextStream(std::FILE* f, LineCallback callback);
