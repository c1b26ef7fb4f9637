/*
 * Builds small TGA, PCX, DDS, PNG and JPEG files byte by byte, along with sizes and noise for
 * filling them. The TGA variants fill a TgaLayout and hand it to makeTga, which writes header, ID,
 * colour map and data in file order. The layouts are written as given without being checked
 * against each other, so a caller can also describe a file that contradicts itself. PNG and JPEG
 * are made without a compressor, from stored blocks and from all-zero coefficients.
 */
#include "image_fixtures.h"

#include <algorithm>
#include <cstring>

#include "engine/bytes.h"

namespace fixtures {

std::vector<uint8_t> makeTga(const TgaLayout& s) {
    std::vector<uint8_t> f(18, 0);
    f[0] = static_cast<uint8_t>(s.id.size());
    f[1] = s.map.empty() ? 0 : 1;
    f[2] = static_cast<uint8_t>(s.type);
    int entryBytes = (s.mapBits + 7) / 8;
    // The map length is counted in entries, not bytes: 768 bytes at 24 bits give 256. With mapBits
    // 0 there is no entry size to divide by, so the count is 0.
    put_u16le(&f[5], static_cast<uint16_t>(entryBytes ? s.map.size() / entryBytes : 0));
    f[7] = static_cast<uint8_t>(s.mapBits);
    put_u16le(&f[12], static_cast<uint16_t>(s.width));
    put_u16le(&f[14], static_cast<uint16_t>(s.height));
    f[16] = static_cast<uint8_t>(s.bits);
    f[17] = static_cast<uint8_t>(s.descriptor);
    f.insert(f.end(), s.id.begin(), s.id.end());
    f.insert(f.end(), s.map.begin(), s.map.end());
    f.insert(f.end(), s.data.begin(), s.data.end());
    return f;
}

std::vector<uint8_t> makeTgaArgb(int width, int height, const std::vector<uint32_t>& pixels) {
    TgaLayout layout;
    layout.width = width;
    layout.height = height;
    layout.descriptor = 0x08;  // 8 alpha bits, rows from the bottom
    // Type and bit depth are left at TgaLayout's defaults, which have to describe uncompressed
    // 32-bit pixels for this data to be read correctly.
    layout.data.resize(pixels.size() * 4);
    // The caller's top row goes to the end of the data. Each ARGB value is written low byte first,
    // which gives the blue, green, red, alpha order of the format.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            put_u32le(&layout.data[4 * (size_t(height - 1 - y) * width + x)], pixels[size_t(y) * width + x]);
    return makeTga(layout);
}

namespace {
// Pixels reordered bottom row first, as the files store them.
template <typename T>
std::vector<T> bottomFirst(int width, int height, const std::vector<T>& top) {
    std::vector<T> out(top.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out[size_t(height - 1 - y) * width + x] = top[size_t(y) * width + x];
    return out;
}
// Writes blue, green and red, then alpha only at 32 bits; at any other depth the alpha is dropped.
void putPixel(std::vector<uint8_t>& out, uint32_t v, int bits) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v >> 16));
    if (bits == 32) out.push_back(uint8_t(v >> 24));
}
}  // namespace

std::vector<uint8_t> makeTgaRle(int width, int height, const std::vector<uint32_t>& pixels, int bits) {
    TgaLayout layout;
    layout.type = 10;
    layout.width = width;
    layout.height = height;
    layout.bits = bits;
    layout.descriptor = bits == 32 ? 0x08 : 0;
    std::vector<uint32_t> p = bottomFirst(width, height, pixels);
    size_t i = 0;
    while (i < p.size()) {
        // A packet keeps its length minus one in seven bits, so both kinds stop at 128 pixels.
        // Packets ignore row ends and may span two rows.
        size_t run = 1;
        while (i + run < p.size() && run < 128 && p[i + run] == p[i]) ++run;
        if (run > 1) {
            // The high bit marks a run: five equal pixels become 0x84 and a single pixel value.
            layout.data.push_back(uint8_t(0x80 | (run - 1)));
            putPixel(layout.data, p[i], bits);
            i += run;
            continue;
        }
        // Collects pixels until one equals its successor, so that the next packet can start there
        // as a run. For A B C C the literal packet is 0x01 A B, followed by the run 0x81 C.
        size_t lit = 1;
        while (i + lit < p.size() && lit < 128 && !(i + lit + 1 < p.size() && p[i + lit] == p[i + lit + 1])) ++lit;
        layout.data.push_back(uint8_t(lit - 1));
        for (size_t k = 0; k < lit; ++k) putPixel(layout.data, p[i + k], bits);
        i += lit;
    }
    return makeTga(layout);
}

std::vector<uint8_t> makeTgaGrey(int width, int height, const std::vector<uint8_t>& grey) {
    TgaLayout layout;
    layout.type = 3;
    layout.width = width;
    layout.height = height;
    layout.bits = 8;
    layout.data = bottomFirst(width, height, grey);
    return makeTga(layout);
}

std::vector<uint8_t> makeTgaMapped(int width, int height, const std::vector<uint32_t>& map,
                                   const std::vector<uint8_t>& indices) {
    TgaLayout layout;
    layout.type = 1;
    layout.width = width;
    layout.height = height;
    layout.bits = 8;
    layout.mapBits = 24;
    // Map entries take three bytes each, in step with mapBits, so the alpha of the given colours
    // is lost.
    for (uint32_t c : map) putPixel(layout.map, c, 24);
    layout.data = bottomFirst(width, height, indices);
    return makeTga(layout);
}

// The data goes in exactly as given, so the caller must encode it first, for instance with
// pcxRunPairs. The window corners are inclusive, as the format has them.
std::vector<uint8_t> makePcx(const PcxLayout& s) {
    std::vector<uint8_t> f(128, 0);
    f[0] = 10;
    f[1] = 5;
    f[2] = 1;
    f[3] = static_cast<uint8_t>(s.bits);
    put_u16le(&f[4], static_cast<uint16_t>(s.xmin));
    put_u16le(&f[6], static_cast<uint16_t>(s.ymin));
    put_u16le(&f[8], static_cast<uint16_t>(s.xmax));
    put_u16le(&f[10], static_cast<uint16_t>(s.ymax));
    f[65] = static_cast<uint8_t>(s.planes);
    put_u16le(&f[66], static_cast<uint16_t>(s.bytesPerLine));
    put_u16le(&f[68], 1);
    f.insert(f.end(), s.data.begin(), s.data.end());
    // Without a palette the marker byte is left out too, so the file ends with the pixel data.
    if (!s.palette.empty()) {
        f.push_back(0x0C);
        f.insert(f.end(), s.palette.begin(), s.palette.end());
    }
    return f;
}

// Writes each byte as a run of one, so 0x05 becomes 0xC1 0x05. This doubles the size, but no value
// can be mistaken for a count.
std::vector<uint8_t> pcxRunPairs(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out;
    for (uint8_t b : bytes) {
        out.push_back(0xC1);
        out.push_back(b);
    }
    return out;
}

std::vector<uint8_t> makeDds(const char* fourcc, int width, int height, int mipCount,
                             const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> f(128, 0);
    std::memcpy(&f[0], "DDS ", 4);
    put_u32le(&f[4], 124);
    // Marks caps, height, width and pixel format as present, and the mip count only when there is
    // more than one level.
    put_u32le(&f[8], 0x1007 | (mipCount > 1 ? 0x20000 : 0));
    put_u32le(&f[12], static_cast<uint32_t>(height));
    put_u32le(&f[16], static_cast<uint32_t>(width));
    put_u32le(&f[28], static_cast<uint32_t>(mipCount));
    put_u32le(&f[76], 32);
    // A code such as "DXT1" selects a compressed format and must have four characters, since four
    // bytes are copied. Null or an empty string selects uncompressed 32-bit pixels described by
    // the channel masks below.
    if (fourcc && *fourcc) {
        put_u32le(&f[80], 0x4);
        std::memcpy(&f[84], fourcc, 4);
    } else {
        put_u32le(&f[80], 0x41);
        put_u32le(&f[88], 32);
        put_u32le(&f[92], 0x00FF0000);
        put_u32le(&f[96], 0x0000FF00);
        put_u32le(&f[100], 0x000000FF);
        put_u32le(&f[104], 0xFF000000);
    }
    put_u32le(&f[108], 0x1000);
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

size_t dxtChainBytes(int width, int height, int levels, int blockBytes) {
    size_t n = 0;
    for (int i = 0; i < levels; ++i) {
        // Each level halves the size but never goes below 1, and partial blocks count as whole
        // ones. For 16 x 8, three levels and 8-byte blocks the sum is 64 + 16 + 8 = 88.
        int w = std::max(width >> i, 1), h = std::max(height >> i, 1);
        n += static_cast<size_t>((w + 3) / 4) * ((h + 3) / 4) * blockBytes;
    }
    return n;
}

namespace {

uint32_t crc32Png(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // Negating the low bit gives a mask of all ones or all zeros, so the polynomial is applied
        // only when the bit shifted out is 1.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

void putBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void pngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    putBe32(out, static_cast<uint32_t>(body.size()));
    // Taken after the length is written, because the checksum covers the chunk's type and body but
    // not its length.
    const size_t from = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    putBe32(out, crc32Png(out.data() + from, out.size() - from));
}

void jpegSegment(std::vector<uint8_t>& out, uint8_t marker, const std::vector<uint8_t>& body) {
    out.push_back(0xFF);
    out.push_back(marker);
    // The length counts its own two bytes but not the marker, so a body of 65 bytes is stored as
    // 67.
    out.push_back(static_cast<uint8_t>((body.size() + 2) >> 8));
    out.push_back(static_cast<uint8_t>(body.size() + 2));
    out.insert(out.end(), body.begin(), body.end());
}

}  // namespace

std::vector<uint8_t> makePngRgba(int width, int height, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < width * 4; ++x) {
            const size_t at = static_cast<size_t>(y) * width * 4 + x;
            // Pixels missing from a short input become 0, so the image data always has the size
            // the header promises.
            raw.push_back(at < rgba.size() ? rgba[at] : 0);
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t done = 0;
    // A stored block holds at most 65535 bytes, as its length has 16 bits: 100000 bytes are split
    // into 65535 and 34465. Testing at the end still writes one final block when there is no data.
    do {
        const size_t n = std::min<size_t>(raw.size() - done, 65535);
        z.push_back(done + n == raw.size() ? 1 : 0);  // final block flag, type 0 (stored)
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        // The length is repeated with its bits inverted, which the format requires as a check on
        // stored blocks.
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(done), raw.begin() + static_cast<long>(done + n));
        done += n;
    } while (done < raw.size());
    // Adler-32 of the unpacked rows, filter bytes included, not of the blocks in z. It closes the
    // zlib stream, high byte first.
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    putBe32(z, (b << 16) | a);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    putBe32(ihdr, static_cast<uint32_t>(width));
    putBe32(ihdr, static_cast<uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    pngChunk(out, "IHDR", ihdr);
    pngChunk(out, "IDAT", z);
    pngChunk(out, "IEND", {});
    return out;
}

// Each coefficient of the picture is zero, so each component decodes to its middle value and the
// result is an even grey. Tables and scan data can therefore be as small as the format lets them
// be.
std::vector<uint8_t> makeFlatJpeg(int width, int height, int components) {
    std::vector<uint8_t> out = {0xFF, 0xD8};
    std::vector<uint8_t> dqt = {0x00};
    dqt.insert(dqt.end(), 64, 1);
    jpegSegment(out, 0xDB, dqt);
    std::vector<uint8_t> sof = {8,
                                static_cast<uint8_t>(height >> 8),
                                static_cast<uint8_t>(height),
                                static_cast<uint8_t>(width >> 8),
                                static_cast<uint8_t>(width),
                                static_cast<uint8_t>(components)};
    // Each component is sampled 1 x 1 and uses quantisation table 0, so all have equally many
    // blocks, which the block count below relies on.
    for (int c = 1; c <= components; ++c) sof.insert(sof.end(), {static_cast<uint8_t>(c), 0x11, 0x00});
    jpegSegment(out, 0xC0, sof);
    // DC table 0 and AC table 0, each one code of length 1: "0" is DC category 0 and AC end of block.
    for (uint8_t tableClass : {uint8_t(0x00), uint8_t(0x10)}) {
        // The high half of the first byte is the class, DC or AC, and the low half the table
        // number. Then come the counts of codes for lengths 1 to 16, here a single code of length
        // 1, and its symbol 0.
        std::vector<uint8_t> dht = {tableClass, 1};
        dht.insert(dht.end(), 15, 0);
        dht.push_back(0x00);
        jpegSegment(out, 0xC4, dht);
    }
    std::vector<uint8_t> sos = {static_cast<uint8_t>(components)};
    for (int c = 1; c <= components; ++c) sos.insert(sos.end(), {static_cast<uint8_t>(c), 0x00});
    sos.insert(sos.end(), {0, 63, 0});
    jpegSegment(out, 0xDA, sos);
    // Two zero bits a block (DC category 0, end of block), padded with ones to whole bytes.
    const size_t blocks = static_cast<size_t>((width + 7) / 8) * ((height + 7) / 8) * components;
    const size_t bits = blocks * 2;
    for (size_t byte = 0; byte < (bits + 7) / 8; ++byte) {
        // For 16 x 8 with three components there are 6 blocks and 12 bits, written as 0x00 0x0F.
        // At least two bits of each byte are used, so 0xFF never appears and no stuffing byte is
        // needed.
        const size_t used = std::min<size_t>(8, bits - byte * 8);
        out.push_back(static_cast<uint8_t>(0xFF >> used));
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// The generator's state wraps at 32 bits, so a seed gives the same bytes on each run. The top byte
// is used because the low bits of such a generator repeat after short periods.
std::vector<uint8_t> noiseBytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> out(count);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}

}  // namespace fixtures
