/*
 * Damages a byte vector in place and returns a text saying what was done. A caller makes a
 * SweepRng from sweep_CaseSeed, draws a kind with sweep_PickKind and passes both to sweep_Corrupt,
 * which hands over to one helper per kind. Every choice comes from that one generator, so the
 * number and order of draws are part of a case's identity: an added or moved draw changes what
 * existing case numbers produce.
 */
#include "corrupt_cases.h"

#include <cstdio>

namespace fixtures {

namespace {

// Offsets are drawn from the header half of the time: most readers check counts and sizes there.
constexpr size_t kSweepHeaderBytes = 256;

// Gives an offset below `size`, provided `size` is not 0. Files of up to 256 bytes skip the coin
// toss and use their whole length; in larger ones half the draws stay in the first 256 bytes and
// the others may fall anywhere.
size_t sweepOffset(SweepRng& rng, size_t size) {
    if (size <= kSweepHeaderBytes || rng.below(2) == 0)
        return size_t(rng.below(size < kSweepHeaderBytes ? size : kSweepHeaderBytes));
    return size_t(rng.below(size));
}

// The new length is always below the old one, so at least one byte goes, and it may be 0. The
// bytes must not be empty, which sweep_Corrupt sees to.
std::string sweepTruncate(std::vector<uint8_t>& bytes, SweepRng& rng) {
    const size_t size = bytes.size();
    // Half the cuts fall in the first 64 bytes, where a reader finds a header too short.
    const size_t cut = rng.below(2) == 0 ? size_t(rng.below(size < 64 ? size : 64)) : size_t(rng.below(size));
    bytes.resize(cut);
    return "truncate " + std::to_string(size) + " -> " + std::to_string(cut);
}

std::string sweepFlip(std::vector<uint8_t>& bytes, SweepRng& rng) {
    const int count = 1 + int(rng.below(4));
    std::string at;
    for (int i = 0; i < count; ++i) {
        const size_t offset = sweepOffset(rng, bytes.size());
        // The mask is 1 to 255 and never 0, so each xor changes its byte. Offsets are drawn
        // independently and may repeat; the text then lists one twice.
        bytes[offset] ^= uint8_t(1 + rng.below(255));
        at += (i ? "," : "") + std::to_string(offset);
    }
    return "flip " + std::to_string(count) + (count == 1 ? " byte at " : " bytes at ") + at;
}

// A decimal number of the text replaced by a huge one; with no number in the text, one is written
// over a word start.
std::string sweepHugeText(std::vector<uint8_t>& bytes, SweepRng& rng) {
    static const char* const kHuge[] = {"2147483647", "4294967295", "-2147483648", "99999999999999999999", "65536"};
    const std::string huge = kHuge[rng.below(sizeof kHuge / sizeof kHuge[0])];
    std::vector<size_t> starts;
    // Collects the first digit of each run: "12,345" gives 0 and 3. A minus sign is not part of
    // the run and stays in place.
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] >= '0' && bytes[i] <= '9' && (i == 0 || bytes[i - 1] < '0' || bytes[i - 1] > '9'))
            starts.push_back(i);
    size_t start = 0, end = 0;
    if (starts.empty()) {
        // With no digits the range is empty, so the erase below removes nothing and the number is
        // inserted at the drawn offset.
        start = end = sweepOffset(rng, bytes.size());
    } else {
        start = end = starts[rng.below(starts.size())];
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
    }
    // Erasing before inserting lets the length change: "abc 12" with 65536 becomes "abc 65536",
    // three bytes longer.
    bytes.erase(bytes.begin() + long(start), bytes.begin() + long(end));
    bytes.insert(bytes.begin() + long(start), huge.begin(), huge.end());
    return "huge " + huge + " at " + std::to_string(start);
}

std::string sweepHugeBinary(std::vector<uint8_t>& bytes, SweepRng& rng) {
    static const uint32_t kHuge32[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x40000000u, 0x00FFFFFFu};
    char text[64];
    // Files of four bytes or more get a 32-bit word two times in three, otherwise a 16-bit one.
    const bool wide = bytes.size() >= 4 && rng.below(3) != 0;
    if (wide) {
        // Drawing below size - 3 keeps all four bytes inside, and rounding down to a multiple of 4
        // cannot break that: with 10 bytes the draw is 0 to 6 and the offset 0 or 4.
        const size_t offset = sweepOffset(rng, bytes.size() - 3) & ~size_t(3);
        const uint32_t value = kHuge32[rng.below(sizeof kHuge32 / sizeof kHuge32[0])];
        for (int i = 0; i < 4; ++i) bytes[offset + size_t(i)] = uint8_t(value >> (8 * i));
        std::snprintf(text, sizeof text, "huge 0x%08x at %zu", value, offset);
    } else if (bytes.size() >= 2) {
        const size_t offset = sweepOffset(rng, bytes.size() - 1) & ~size_t(1);
        const uint16_t value = rng.below(2) ? 0xFFFF : 0x8000;
        bytes[offset] = uint8_t(value);
        bytes[offset + 1] = uint8_t(value >> 8);
        std::snprintf(text, sizeof text, "huge 0x%04x at %zu", value, offset);
    } else {
        bytes.assign(1, 0xFF);
        std::snprintf(text, sizeof text, "huge 0xff at 0");
    }
    return text;
}

}  // namespace

const char* sweep_KindName(int kind) {
    switch (kind) {
    case SWEEP_TRUNCATE: return "truncate";
    case SWEEP_FLIP: return "flip";
    case SWEEP_HUGE: return "huge";
    case SWEEP_EMPTY: return "empty";
    default: return "?";
    }
}

uint64_t SweepRng::next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A bound of 0 returns 0 without drawing, so the stream does not advance.
uint64_t SweepRng::below(uint64_t bound) { return bound ? next() % bound : 0; }

// Depends on nothing but the two arguments, so one case can be rerun without those before it. The
// extra pass through the generator sets the seeds of neighbouring indices far apart.
uint64_t sweep_CaseSeed(uint64_t seed, uint32_t index) {
    SweepRng rng{seed * 0x2545F4914F6CDD1Dull + index};
    return rng.next();
}

bool sweep_LooksLikeText(const std::vector<uint8_t>& bytes) {
    const size_t n = bytes.size() < 4096 ? bytes.size() : 4096;
    if (n == 0) return false;
    size_t odd = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = bytes[i];
        if (c == 0) return false;
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') ++odd;
        if (c >= 0x7F) ++odd;
    }
    // Fewer than one byte in twenty may be odd: a 4096-byte sample passes with 204 and fails with
    // 205. Bytes from 0x7F up count as odd, so text rich in non-ASCII letters is taken for binary.
    return odd * 20 < n;
}

int sweep_PickKind(SweepRng& rng) {
    const uint64_t r = rng.below(10);
    // The values 1 to 9 leave each remainder three times, which relies on the first three kinds
    // being numbered 0, 1 and 2.
    return r == 0 ? SWEEP_EMPTY : int(r % 3);
}

std::string sweep_Corrupt(std::vector<uint8_t>& bytes, int kind, SweepRng& rng) {
    if (kind == SWEEP_EMPTY) {
        const size_t size = bytes.size();
        bytes.clear();
        return "empty " + std::to_string(size) + " -> 0";
    }
    // The helpers below index into the bytes and need at least one, so an empty file is dealt with
    // here.
    if (bytes.empty()) {
        const std::string huge = "9999999999\n";
        bytes.assign(huge.begin(), huge.end());
        return "huge 9999999999 appended";
    }
    switch (kind) {
    case SWEEP_TRUNCATE: return sweepTruncate(bytes, rng);
    case SWEEP_FLIP: return sweepFlip(bytes, rng);
    default: return sweep_LooksLikeText(bytes) ? sweepHugeText(bytes, rng) : sweepHugeBinary(bytes, rng);
    }
}

}  // namespace fixtures
