#include "engine/keywords.h"

#include <cstring>

#include "engine/namemap.h"

KeywordTable::KeywordTable(const std::string_view* names, int32_t count) {
    for (Slot& s : slots_) s = {0, 0, -1};
    for (int32_t i = 0; i < count && i < kMost; ++i) {
        const std::string_view name = names[i];
        if (name.empty() || name.size() > kLongest) continue;
        char* low = lowered_[i];
        for (size_t k = 0; k < name.size(); ++k) low[k] = name_LowerChar(name[k]);
        low[name.size()] = 0;
        if (lookup(low, name.size()) >= 0) continue;  // the same name but for case: the first is kept
        const uint32_t h = hash(low, name.size());
        size_t at = h >> kShift;
        while (slots_[at].index >= 0) at = (at + 1) % kSlots;
        slots_[at] = {h, static_cast<uint8_t>(name.size()), static_cast<int8_t>(i)};
    }
}

int32_t KeywordTable::findLowered(const char* word) const {
    const LowerName<kLongest + 1> low(word);
    return low.fits ? lookup(low.text, low.size) : -1;
}
