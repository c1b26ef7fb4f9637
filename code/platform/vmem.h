// Address-space regions for the program's heaps.
#pragma once

#include <cstddef>

// Reserves a read/write (never executable) region of size bytes whose pages are committed on
// first touch; null on failure.
void* plat_ReserveRegion(size_t size);
// Returns a region from plat_ReserveRegion to the system.
void plat_ReleaseRegion(void* region, size_t size);
