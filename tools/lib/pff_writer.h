// Writes pack files (".pff") in the layout that engine/pff.h reads: a 20-byte header, the entry
// data, then the entry table. Used by the tests and by the sample-data builder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct PffWriterEntry {
    std::string name;  // stored as given; the reader upper-cases and sorts
    std::vector<uint8_t> data;
    bool scrambled = false;
};

// The pack file's bytes. recordLength is the table's record size (32 or 36 in shipped packs; at
// least 16). A name must fit the record with its terminator (19 characters in 36-byte records, 15
// in 32-byte ones): a longer one is refused with FieldTooLong (fixed_field.h), never cut.
std::vector<uint8_t> pff_Build(const std::vector<PffWriterEntry>& entries, uint32_t recordLength = 36);
// pff_Build written to a file; false when the file cannot be written.
bool pff_WriteFile(const std::string& path, const std::vector<PffWriterEntry>& entries, uint32_t recordLength = 36);

}  // namespace fixtures
