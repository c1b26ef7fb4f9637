// Processor and memory queries for the graphics layer's log header and clock measurement.
#pragma once

#include <cstdint>

// CPUID of a leaf (extended leaves from 0x80000000): false on a processor without it.
bool plat_CpuId(uint32_t leaf, uint32_t regs[4]);  // eax, ebx, ecx, edx
// The processor's time-stamp counter (0 where there is none).
uint64_t plat_ReadTsc();
// A monotonic clock in nanoseconds.
uint64_t plat_Nanoseconds();
int plat_ProcessorCount();
// Physical memory and swap, totals and free amounts, in bytes.
struct PlatMemoryStatus {
    uint64_t physTotal, physFree, swapTotal, swapFree;
};
PlatMemoryStatus plat_MemoryStatus();
