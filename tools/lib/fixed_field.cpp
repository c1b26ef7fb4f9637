/*
 * Refuses text or counts too big for a fixed-size record by throwing FieldTooLong, instead of
 * cutting them. A size equal to the limit still fits.
 */
#include "fixed_field.h"

#include <cstring>

namespace fixtures {

void checkFieldFits(const char* field, const std::string& text, size_t most) {
    if (text.size() <= most) return;
    throw FieldTooLong(std::string(field) + " \"" + text + "\" is " + std::to_string(text.size()) +
                       " characters; the field holds at most " + std::to_string(most));
}

void checkCountFits(const std::string& field, size_t count, size_t most) {
    if (count <= most) return;
    throw FieldTooLong(field + ": " + std::to_string(count) + " entries; the record holds at most " +
                       std::to_string(most));
}

// The check comes first, so a throw leaves `dst` untouched. Bytes after the text are not cleared.
void putFixedField(uint8_t* dst, const char* field, const std::string& text, size_t most) {
    checkFieldFits(field, text, most);
    std::memcpy(dst, text.data(), text.size());
}

}  // namespace fixtures
