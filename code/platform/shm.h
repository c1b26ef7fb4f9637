// Named shared memory that other processes of the same user can map by name.
#pragma once

#include <cstddef>

struct PlatShm;

// Creates the named block of `size` bytes (or opens it when it exists), sized to `size` and
// mapped read-write. The name is a plain word without '/'. Null when the block cannot be made.
PlatShm* plat_ShmCreate(const char* name, size_t size);
void* plat_ShmView(PlatShm* shm);
// Unmaps the block and withdraws its name; processes that still have it mapped keep their view.
void plat_ShmClose(PlatShm* shm);
