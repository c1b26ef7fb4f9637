#include "engine/mem.h"

#include <cstdlib>

void* mem_Alloc(size_t size, int) { return std::malloc(size ? size : 1); }
void* mem_AllocNamed(size_t size, int, int, const char*) { return std::malloc(size ? size : 1); }
int mem_Free(void* p) {
    std::free(p);
    return 0;
}
void* mem_Realloc(void* p, size_t size) { return std::realloc(p, size ? size : 1); }
