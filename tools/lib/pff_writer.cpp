/*
 * Builds a pack in memory by leaving room for the header, appending each entry's bytes while
 * noting its offset, then filling in the header and appending one table record per entry.
 */
#include "pff_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/bytes.h"
#include "engine/pff.h"
#include "fixed_field.h"
#include "write_bytes.h"

namespace fixtures {

std::vector<uint8_t> pff_Build(const std::vector<PffWriterEntry>& entries, uint32_t recordLength) {
    const size_t nameRoom = recordLength > 16 ? std::min<size_t>(recordLength - 16, kPffNameSize) : 0;
    const size_t longest = nameRoom ? nameRoom - 1 : 0;  // the reader wants the terminator
    for (const PffWriterEntry& e : entries) checkFieldFits("pack entry name", e.name, longest);
    std::vector<uint8_t> out(kPffHeaderSize);
    std::vector<uint32_t> offsets;
    for (const PffWriterEntry& e : entries) {
        // Offsets count from the start of the file: after the 20-byte header, entries of 5 and 7
        // bytes start at 20 and 25, and the table at 32.
        offsets.push_back(static_cast<uint32_t>(out.size()));
        size_t at = out.size();
        out.insert(out.end(), e.data.begin(), e.data.end());
        // Only the copy in out changes. This is the reader's own routine, so an entry reads back
        // intact only while applying it twice restores the bytes.
        if (e.scrambled) pff_Unscramble(out.data() + at, e.data.size());
    }
    const uint32_t table = static_cast<uint32_t>(out.size());
    put_u32le(out.data(), kPffHeaderSize);
    put_u32le(out.data() + 4, 0);
    put_u32le(out.data() + 8, static_cast<uint32_t>(entries.size()));
    put_u32le(out.data() + 12, recordLength);
    put_u32le(out.data() + 16, table);
    for (size_t i = 0; i < entries.size(); ++i) {
        // The zero fill supplies the name's terminator and leaves bytes 12 to 15 zero.
        std::vector<uint8_t> rec(recordLength, 0);
        put_u32le(rec.data(), entries[i].scrambled ? 1u : 0u);
        put_u32le(rec.data() + 4, offsets[i]);
        put_u32le(rec.data() + 8, static_cast<uint32_t>(entries[i].data.size()));
        std::memcpy(rec.data() + 16, entries[i].name.data(), entries[i].name.size());
        out.insert(out.end(), rec.begin(), rec.end());
    }
    return out;
}

bool pff_WriteFile(const std::string& path, const std::vector<PffWriterEntry>& entries, uint32_t recordLength) {
    return writeBytes(path, pff_Build(entries, recordLength));
}

}  // namespace fixtures
