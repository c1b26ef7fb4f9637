/*
 * Maps private anonymous memory, which reads as zero until written; the release must be given the
 * size that was reserved.
 */
#include "platform/vmem.h"

#include <sys/mman.h>

void* plat_ReserveRegion(size_t size) {
    if (size == 0) return nullptr;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void plat_ReleaseRegion(void* region, size_t size) {
    if (region && size) ::munmap(region, size);
}
