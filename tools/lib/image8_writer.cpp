/*
 * Writes 8-bit PCX and BMP files into byte vectors, filling in the few header fields needed and
 * leaving the rest zero. The PCX writer passes its pixels through the run-length coder and puts
 * the palette last, while the BMP writer puts the colour table before the raw rows. Neither checks
 * the pixel count against the given size.
 */
#include "image8_writer.h"

#include <algorithm>
#include <cstring>

#include "engine/bytes.h"

namespace fixtures {

// A byte of 192 or more announces a run, with its length in the low six bits, hence the limit of
// 63. The bytes 5 5 5 200 7 become 195 5, 193 200, 7: the lone 200 needs a run of one so it is not
// taken for a count. Runs may cross from one row into the next.
std::vector<uint8_t> encodePcxRuns(const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < pixels.size();) {
        size_t run = 1;
        while (i + run < pixels.size() && run < 63 && pixels[i + run] == pixels[i]) ++run;
        if (run > 1 || pixels[i] >= 192) out.push_back(static_cast<uint8_t>(192 + run));
        out.push_back(pixels[i]);
        i += run;
    }
    return out;
}

std::vector<uint8_t> buildPcx(uint16_t bytesPerLine, uint16_t height, const std::vector<uint8_t>& pixels,
                              const std::vector<uint8_t>& palette) {
    std::vector<uint8_t> out(128);
    const uint8_t mark[4] = {0x0A, 0x05, 0x01, 0x08};
    std::memcpy(out.data(), mark, 4);
    // The header holds the last column and row, not the size, so a width of 320 is stored as 319.
    // The row length serves as the width.
    put_u16le(out.data() + 8, static_cast<uint16_t>(bytesPerLine - 1));  // xmax
    put_u16le(out.data() + 10, static_cast<uint16_t>(height - 1));       // ymax
    out[65] = 1;                                                         // planes
    put_u16le(out.data() + 66, bytesPerLine);
    const std::vector<uint8_t> runs = encodePcxRuns(pixels);
    out.insert(out.end(), runs.begin(), runs.end());
    out.push_back(0x0C);
    out.insert(out.end(), palette.begin(), palette.end());
    // Fills a short palette with zeros to 768 bytes, because readers find the palette by counting
    // back from the end of the file. A longer palette is not cut.
    out.resize(out.size() + (768 - std::min<size_t>(768, palette.size())));
    return out;
}

std::vector<uint8_t> buildBmp(uint32_t width, uint32_t height, uint16_t bitCount, const std::vector<uint8_t>& pixels,
                              const std::vector<uint8_t>& palette, uint32_t coloursUsed) {
    const uint32_t entries = coloursUsed ? coloursUsed : 256;
    std::vector<uint8_t> out(54 + 4 * static_cast<size_t>(entries));
    out[0] = 'B';
    out[1] = 'M';
    // The pixels start where the headers (14 + 40 bytes) and colour table end, so this must be set
    // before any row is added. With 256 entries it is 1078.
    put_u32le(out.data() + 10, static_cast<uint32_t>(out.size()));
    put_u32le(out.data() + 14, 40);
    put_u32le(out.data() + 18, width);
    put_u32le(out.data() + 22, height);
    put_u16le(out.data() + 26, 1);
    put_u16le(out.data() + 28, bitCount);
    put_u32le(out.data() + 46, coloursUsed);
    // Entries are stored blue, green, red and a zero byte, the reverse of the palette's order.
    // Entries beyond the palette's end stay black.
    for (size_t i = 0; i < entries && 3 * i + 2 < palette.size(); ++i) {
        out[54 + 4 * i] = palette[3 * i + 2];
        out[54 + 4 * i + 1] = palette[3 * i + 1];
        out[54 + 4 * i + 2] = palette[3 * i];
    }
    // The row length comes from the pixel count, not the width, so any padding a reader expects
    // must already be in the pixels. A height of 0 gives no rows and avoids the division.
    const size_t rowBytes = height ? pixels.size() / height : 0;
    for (size_t row = height; row-- > 0;)
        out.insert(out.end(), pixels.begin() + static_cast<long>(row * rowBytes),
                   pixels.begin() + static_cast<long>((row + 1) * rowBytes));
    put_u32le(out.data() + 2, static_cast<uint32_t>(out.size()));
    return out;
}

}  // namespace fixtures
