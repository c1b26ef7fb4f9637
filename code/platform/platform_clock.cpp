/*
 * Both clocks cut a monotonic millisecond count to unsigned, so a 32-bit value wraps after about
 * 49.7 days and elapsed time must be taken by unsigned subtraction.
 */
#include "platform/platform.h"

#include <time.h>

#include <chrono>

unsigned plat_Milliseconds() {
    using namespace std::chrono;
    return static_cast<unsigned>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

unsigned plat_MillisecondsCoarse() {
    timespec t{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &t) != 0) return plat_Milliseconds();
    return static_cast<unsigned>(static_cast<unsigned long long>(t.tv_sec) * 1000ull +
                                 static_cast<unsigned long long>(t.tv_nsec) / 1000000ull);
}
