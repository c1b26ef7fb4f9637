// Memory heaps: the front-end calls every module allocates through.
// (Start-up placeholder over the C library until the heaps exist.)
#pragma once

#include <cstddef>
#include <cstdint>

void* mem_Alloc(size_t size, int alignment);
void* mem_AllocNamed(size_t size, int alignment, int flags, const char* name);
int mem_Free(void* p);
void* mem_Realloc(void* p, size_t size);
