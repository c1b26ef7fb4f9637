#include "engine/keywords.h"

#include <cstring>

#include "engine/namemap.h"

namespace {

// Mixes a word's length with its first two and last two characters: no loop over the word, and
// keywords of one length still differ there.
uint32_t keywordHash(const char* text, size_t size) {
    auto at = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(text[i])); };
    const uint32_t ends = at(0) | at(size > 1 ? 1 : 0) << 8 | at(size - 1) << 16 | at(size > 1 ? size - 2 : 0) << 24;
    return (ends ^ static_cast<uint32_t>(size) * 0x9E3779B9u) * 0x85EBCA6Bu;
}

constexpr int kKeywordShift = 24;  // the hash's top eight bits pick the first slot

}  // namespace

KeywordTable::KeywordTable(const std::string_view* names, int32_t count) {
    for (Slot& s : slots_) s = {0, 0, -1};
    for (int32_t i = 0; i < count && i < kMost; ++i) {
        const std::string_view name = names[i];
        if (name.empty() || name.size() > kLongest) continue;
        char* low = lowered_[i];
        for (size_t k = 0; k < name.size(); ++k) low[k] = name_LowerChar(name[k]);
        low[name.size()] = 0;
        if (lookup(low, name.size()) >= 0) continue;  // the same name but for case: the first is kept
        const uint32_t h = keywordHash(low, name.size());
        size_t at = h >> kKeywordShift;
        while (slots_[at].index >= 0) at = (at + 1) % kSlots;
        slots_[at] = {h, static_cast<uint8_t>(name.size()), static_cast<int8_t>(i)};
    }
}

int32_t KeywordTable::lookup(const char* text, size_t size) const {
    const uint32_t h = keywordHash(text, size);
    for (size_t at = h >> kKeywordShift; slots_[at].index >= 0; at = (at + 1) % kSlots) {
        const Slot& slot = slots_[at];
        if (slot.hash == h && slot.size == size && std::memcmp(lowered_[slot.index], text, size) == 0)
            return slot.index;
    }
    return -1;
}

int32_t KeywordTable::Find(const char* word) const {
    if (!word) return -1;
    const size_t size = strnlen(word, kLongest + 1);
    if (size == 0 || size > kLongest) return -1;
    // A word already in lower case (lowering changes no lower-case letter in any locale) is found
    // as it stands; any other is lowered first.
    if (const int32_t i = lookup(word, size); i >= 0) return i;
    const LowerName<kLongest + 1> low(word);
    return low.fits ? lookup(low.text, low.size) : -1;
}
