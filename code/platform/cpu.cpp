/*
 * Answers processor, clock and memory questions from the CPU and the system on each call, keeping
 * no state between calls.
 */
#include "platform/cpu.h"

#include <sys/sysinfo.h>
#include <unistd.h>
#include <ctime>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

bool plat_CpuId(uint32_t leaf, uint32_t regs[4]) {
#if defined(__x86_64__) || defined(__i386__)
    unsigned a, b, c, d;
    // The library call compares the leaf with the highest one the processor reports, so an
    // unsupported leaf gives zeros and false.
    if (!__get_cpuid(leaf, &a, &b, &c, &d)) {
        regs[0] = regs[1] = regs[2] = regs[3] = 0;
        return false;
    }
    regs[0] = a, regs[1] = b, regs[2] = c, regs[3] = d;
    return true;
#else
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    (void)leaf;
    return false;
#endif
}

uint64_t plat_ReadTsc() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return 0;
#endif
}

uint64_t plat_Nanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

int plat_ProcessorCount() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 1;
}

PlatMemoryStatus plat_MemoryStatus() {
    struct sysinfo si {};
    if (sysinfo(&si) != 0) return {};
    // sysinfo counts in units of mem_unit bytes. Widening before the multiply matters where the
    // fields are 32 bits: 1048576 units of 4096 make 4294967296.
    uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    return {uint64_t(si.totalram) * unit, uint64_t(si.freeram) * unit, uint64_t(si.totalswap) * unit,
            uint64_t(si.freeswap) * unit};
}
