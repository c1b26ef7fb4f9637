// Seeded corruptions of a data file, the cases the corruption sweep loads through the program and
// the tools: a truncation, a few flipped bytes, a huge number written over a count field, an empty
// file. The same seed and the same bytes always give the same corrupted bytes and description, so a
// failing case is reproduced by its number alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

enum SweepKind : int {
    SWEEP_TRUNCATE = 0,  // cut to a shorter length (often inside the header)
    SWEEP_FLIP = 1,      // one to four bytes xor-ed with a non-zero mask, the length kept
    SWEEP_HUGE = 2,      // a huge count: a 16- or 32-bit word, or a decimal number in a text file
    SWEEP_EMPTY = 3,     // nothing left
    SWEEP_KIND_COUNT = 4
};

const char* sweep_KindName(int kind);

// The seeded generator of the cases (splitmix64): one value stream per case.
struct SweepRng {
    uint64_t state;
    uint64_t next();
    // A value in [0, bound) (bound > 0).
    uint64_t below(uint64_t bound);
};

// The seed of case `index` of a sweep seeded with `seed`.
uint64_t sweep_CaseSeed(uint64_t seed, uint32_t index);

// True when `bytes` reads as text (no zero byte, almost all printable in its first 4 KB): its
// counts are decimal numbers rather than binary words.
bool sweep_LooksLikeText(const std::vector<uint8_t>& bytes);

// Corrupts `bytes` in place by `kind` with values drawn from `rng`; returns what was done, e.g.
// "flip 2 bytes at 17,4033" or "huge 0xffffffff at 12". An empty file's truncation or flip has
// nothing to corrupt and becomes a huge count appended as text ("huge ... appended").
std::string sweep_Corrupt(std::vector<uint8_t>& bytes, int kind, SweepRng& rng);

// Picks the kind of a case: empty a tenth of the time, the other three alike.
int sweep_PickKind(SweepRng& rng);

}  // namespace fixtures
