// The test command's pass over a bench (tests/bench_leaves_nothing.sh sets BRANNOCH_BENCH_SMOKE=1):
// every benchmark runs once, one repetition at its smallest size, to show that it works and cleans
// up; a bench run by hand keeps its real iteration counts, repetitions and sizes.
#pragma once

#include <stdlib.h>

#include <cstdint>

namespace bench {

inline bool smokePass() {
    const char* v = ::getenv("BRANNOCH_BENCH_SMOKE");
    return v && v[0] && !(v[0] == '0' && !v[1]);
}

// `real` in a run by hand, `smoke` in the test command's pass.
inline int64_t fullOr(int64_t real, int64_t smoke) { return smokePass() ? smoke : real; }

}  // namespace bench
