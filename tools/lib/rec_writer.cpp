#include "rec_writer.h"

#include <cstdio>

#include "platform/bytes.h"

namespace fixtures {

namespace {

// A text field of `size` bytes: the text cut to size - 1, then zeros.
void putPaddedText(std::vector<uint8_t>& out, const std::string& text, size_t size) {
    for (size_t i = 0; i < size; ++i) out.push_back(i + 1 < size && i < text.size() ? uint8_t(text[i]) : 0);
}

}  // namespace

std::vector<uint8_t> makeRecording(const Recording& r) {
    std::vector<uint8_t> out;
    putPaddedText(out, r.playerName, 16);
    append_u32le(out, uint32_t(r.face));
    append_u32le(out, uint32_t(r.faceKind));
    putPaddedText(out, r.missionFile, 36);
    append_u32le(out, uint32_t(r.progress));
    append_u32le(out, uint32_t(r.gpsIcons));
    for (const RecCommand& c : r.commands) {
        append_u32le(out, c.command);
        append_u32le(out, uint32_t(c.tick));
        append_u32le(out, uint32_t(c.param1));
        append_u32le(out, uint32_t(c.param2));
        append_u32le(out, uint32_t(c.param3));
    }
    for (int32_t i = 0; i < r.shortLast && i < 19; ++i) out.push_back(uint8_t(0x11 * (i + 1)));
    return out;
}

bool writeRecording(const std::string& path, const Recording& r) {
    const std::vector<uint8_t> bytes = makeRecording(r);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace fixtures
