/*
 * Builds a recording by appending fields in file order, which alone fixes their offsets: 16 + 4 +
 * 4 + 36 + 4 + 4 bytes make the header's 68.
 */
#include "rec_writer.h"

#include <cstdio>

#include "fixed_field.h"
#include "platform/bytes.h"
#include "write_bytes.h"

namespace fixtures {

namespace {

// A text field of `size` bytes: the text (at most size - 1 characters), then zeros.
void putPaddedText(std::vector<uint8_t>& out, const char* field, const std::string& text, size_t size) {
    checkFieldFits(field, text, size - 1);
    out.insert(out.end(), text.begin(), text.end());
    // The new length is the old one plus `size` whatever the text's length: "Player" in 16 bytes
    // gets ten zeros.
    out.resize(out.size() + size - text.size(), 0);
}

}  // namespace

std::vector<uint8_t> makeRecording(const Recording& r) {
    std::vector<uint8_t> out;
    putPaddedText(out, "recording player name", r.playerName, 16);
    append_u32le(out, uint32_t(r.face));
    append_u32le(out, uint32_t(r.faceKind));
    putPaddedText(out, "recording mission file", r.missionFile, 36);
    append_u32le(out, uint32_t(r.progress));
    append_u32le(out, uint32_t(r.gpsIcons));
    for (const RecCommand& c : r.commands) {
        append_u32le(out, c.command);
        append_u32le(out, uint32_t(c.tick));
        append_u32le(out, uint32_t(c.param1));
        append_u32le(out, uint32_t(c.param2));
        append_u32le(out, uint32_t(c.param3));
    }
    // A value of 3 gives 0x11, 0x22, 0x33; the sixteenth byte wraps to 0x10. Stopping at 19 keeps
    // the tail shorter than a record, and zero or less adds nothing.
    for (int32_t i = 0; i < r.shortLast && i < 19; ++i) out.push_back(uint8_t(0x11 * (i + 1)));
    return out;
}

bool writeRecording(const std::string& path, const Recording& r) { return writeBytes(path, makeRecording(r)); }

}  // namespace fixtures
