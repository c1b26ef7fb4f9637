// A definition file's fixed set of keywords, looked up once per line without regard to case (as
// strcasecmp compares: each side lowered by the current locale's tolower), with no comparison
// against each keyword in turn.
#pragma once

#include <cstddef>
#include <cstdint>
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
    int32_t Find(const char* word) const;

private:
    struct Slot {
        uint32_t hash;
        uint8_t size;
        int8_t index;  // -1: empty
    };
    static constexpr size_t kSlots = 256;
    int32_t lookup(const char* text, size_t size) const;
    char lowered_[kMost][kLongest + 1];  // each name lowered, terminated
    Slot slots_[kSlots];
};
