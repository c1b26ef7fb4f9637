// Fixed-size names and text fields of the fixture writers. A writer never cuts a text that does not
// fit its field: the cut text reads back as another name, and the miss shows far from its cause (an
// animation that silently falls back, a lookup that finds nothing). It refuses instead, with an
// error that names the field and the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace fixtures {

// What a writer throws for a text too long for its field; what() names the field and the text.
class FieldTooLong : public std::length_error {
public:
    using std::length_error::length_error;
};

// Throws FieldTooLong unless `text` has at most `most` characters. `field` says which field, as the
// message shows it ("pack entry name").
void checkFieldFits(const char* field, const std::string& text, size_t most);

// The same for a list written into a fixed number of slots: throws unless count <= most.
void checkCountFits(const std::string& field, size_t count, size_t most);

// Copies `text` into the field at `dst` after checkFieldFits(field, text, most); the bytes past the
// text are left as they are (the writers start from zeros, so a shorter text ends terminated).
void putFixedField(uint8_t* dst, const char* field, const std::string& text, size_t most);

}  // namespace fixtures
