// A definition file's fixed set of keywords, looked up once per line without regard to case (as
// strcasecmp compares: each side lowered by the current locale's tolower), with no comparison
// against each keyword in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

class KeywordTable {
public:
    static constexpr size_t kLongest = 31;  // a longer keyword is never found
    static constexpr int32_t kMost = 127;   // keywords a table holds

    // The table of names[0..count): the index of a name is what Find gives for it. Empty names,
    // names beyond kLongest and names past kMost are left out; of two names equal but for case,
    // the first is found. Built on first use, so that the locale of the run lowers the names.
    KeywordTable(const std::string_view* names, int32_t count);

    // The index of the name the word equals without regard to case, or -1; null finds nothing.
    // Inline: a reader calls it for every line.
    int32_t Find(const char* word) const {
        if (!word) return -1;
        const size_t size = strnlen(word, kLongest + 1);
        if (size == 0 || size > kLongest) return -1;
        // A word already in lower case (lowering changes no lower-case letter in any locale) is
        // found as it stands; any other is lowered first.
        if (const int32_t i = lookup(word, size); i >= 0) return i;
        return findLowered(word);
    }

private:
    struct Slot {
        uint32_t hash;
        uint8_t size;
        int8_t index;  // -1: empty
    };
    static constexpr size_t kSlots = 256;
    static constexpr int kShift = 24;  // the hash's top eight bits pick the first slot

    // Mixes a word's length with its first two and last two characters: no loop over the word,
    // and keywords of one length still differ there.
    static uint32_t hash(const char* text, size_t size) {
        auto at = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(text[i])); };
        const size_t second = size > 1 ? 1 : 0, lastButOne = size > 1 ? size - 2 : 0;
        const uint32_t ends = at(0) | at(second) << 8 | at(size - 1) << 16 | at(lastButOne) << 24;
        return (ends ^ static_cast<uint32_t>(size) * 0x9E3779B9u) * 0x85EBCA6Bu;
    }
    int32_t lookup(const char* text, size_t size) const {
        const uint32_t h = hash(text, size);
        for (size_t at = h >> kShift; slots_[at].index >= 0; at = (at + 1) % kSlots) {
            const Slot& slot = slots_[at];
            if (slot.hash == h && slot.size == size && std::memcmp(lowered_[slot.index], text, size) == 0)
                return slot.index;
        }
        return -1;
    }
    int32_t findLowered(const char* word) const;
    char lowered_[kMost][kLongest + 1];  // each name lowered, terminated
    Slot slots_[kSlots];
};
