/*
 * Builds the terrain's files in memory and writes a small sample map from them. The polygon data
 * goes through a bit packer: patches are made as vertex grids with index lists, encoded one after
 * another, and wrapped in a header with optional chunks. The other builders turn plain values into
 * settings text, raw depth bytes, tile records or PCX pictures. The sample map at the end feeds
 * one height function and a few painted cell maps through these builders, and its settings name
 * the files that it writes.
 */
#include "terrain_writer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/bytes.h"
#include "fixed_field.h"
#include "image8_writer.h"
#include "image_fixtures.h"
#include "render_textures.h"
#include "sample_terrain_pictures.h"
#include "sample_units.h"
#include "textbank_writer.h"

namespace fixtures {

// Bits go in from the lowest upward, and a new byte is started when the last one is full. Putting
// 5 in 3 bits and then 1 in 2 bits gives the byte 0x0D. Bits of the value above the width are
// dropped, and a width of 0 writes nothing.
void BitWriter::put(uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        if (bit_ == 0) out_.push_back(0);
        if ((value >> i) & 1) out_.back() = static_cast<uint8_t>(out_.back() | (1u << bit_));
        bit_ = (bit_ + 1) & 7;
    }
}

// Adds no byte by itself: the next put sees bit 0 and opens a new one, so the unused bits of the
// last byte stay zero and a second call changes nothing.
void BitWriter::alignByte() { bit_ = 0; }

// The boundary is counted from the start of the whole output, not from the current record.
void BitWriter::align4() {
    bit_ = 0;
    while (out_.size() % 4) out_.push_back(0);
}

// Closes a partly filled byte first, since the appended bytes become the new last byte and later
// bits must not be merged into them.
void BitWriter::bytes(const void* data, size_t n) {
    alignByte();
    const auto* p = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), p, p + n);
}

// The fields up to the run length take 56 bits, and the vertices follow at once without alignment.
// The strips start on the next 4-byte boundary. Counts must fit their fields: 65535 vertices, 127
// strips and a run length of 255 at most.
void encodePatch(BitWriter& w, const PolyPatch& p) {
    w.align4();
    w.put(0, 10);
    w.put(0, 10);
    w.put(static_cast<uint32_t>(p.vertices.size()), 16);
    w.put(static_cast<uint32_t>(p.coordBits), 4);
    w.put(static_cast<uint32_t>(p.strips.size()), 7);
    w.put(p.shared ? 1 : 0, 1);
    w.put(static_cast<uint32_t>(p.runLength), 8);
    for (auto [c, r] : p.vertices) {
        // Offsets have to be non-negative and below 2 to the power of coordBits, as higher bits
        // are lost.
        w.put(static_cast<uint32_t>(c), p.coordBits);
        w.put(static_cast<uint32_t>(r), p.coordBits);
    }
    w.align4();
    for (const PolyStrip& s : p.strips) {
        // Strip headers start on a byte boundary, because the packed runs before them can end at
        // any bit.
        w.alignByte();
        w.put(static_cast<uint32_t>(s.indices.size()), 16);
        w.put(static_cast<uint32_t>(s.span), 15);
        w.put(static_cast<uint32_t>(s.kind), 1);
        // The step is the run length, so it must be at least 1. The last run may be shorter; its
        // length follows from the index count.
        for (size_t i = 0; i < s.indices.size(); i += size_t(p.runLength)) {
            size_t n = std::min(size_t(p.runLength), s.indices.size() - i);
            uint16_t lo = *std::min_element(s.indices.begin() + long(i), s.indices.begin() + long(i + n));
            uint16_t hi = *std::max_element(s.indices.begin() + long(i), s.indices.begin() + long(i + n));
            // The width is the smallest that holds the largest offset from the base. Indices 5,
            // 10, 6, 11 have base 5 and spread 6, which needs 3 bits. A run of equal indices gets
            // width 0 and is stored as its base alone.
            int bits = 0;
            while ((1u << bits) <= uint32_t(hi - lo) && bits < 15) ++bits;
            w.put(static_cast<uint32_t>(bits), 4);
            // The base has 12 bits, so the smallest index of a run must stay below 4096.
            w.put(lo, 12);
            for (size_t j = i; j < i + n; ++j) w.put(uint32_t(s.indices[j] - lo), bits);
        }
    }
}

// The level count is written as given and is not compared with the levels present, so the caller
// has to keep the two in step. In the unchunked form the patches follow the 160-byte header
// directly, and the extra tags and the depth are not written.
std::vector<uint8_t> buildPolyData(const PolyDataFile& f) {
    BitWriter w;
    std::vector<uint8_t> header(160, 0);
    std::memcpy(header.data(), f.chunked ? "CPTC" : "CPT0", 4);
    put_u16le(&header[6], static_cast<uint16_t>(f.levelCount));
    w.bytes(header.data(), header.size());
    if (f.chunked) {
        for (const std::string& tag : f.extraTags) {
            w.align4();
            char field[4] = {};
            putFixedField(reinterpret_cast<uint8_t*>(field), "polygon data chunk tag", tag, 4);
            w.bytes(field, 4);
        }
        if (!f.depth.empty()) {
            w.align4();
            w.bytes("DPTH", 4);
            std::vector<uint8_t> d(f.depth.size() * 2);
            for (size_t i = 0; i < f.depth.size(); ++i) put_u16le(&d[2 * i], f.depth[i]);
            w.bytes(d.data(), d.size());
        }
        // The POLY tag has to come last, since the patches that follow carry no tag or length of
        // their own.
        w.align4();
        w.bytes("POLY", 4);
    }
    // Patches are written level by level with no separator, so their order is what assigns them to
    // a level and cell.
    for (const auto& level : f.levels)
        for (const PolyPatch& p : level) encodePatch(w, p);
    w.align4();
    return w.data();
}

// coordBits is the smallest width that holds the far edge: n = 4 and step 16 reach 64, which needs
// 7 bits, while step 256 reaches 1024 and needs 11.
PolyPatch gridPatch(int n, int step) {
    PolyPatch p;
    int extent = n * step;
    p.coordBits = 1;
    while ((1 << p.coordBits) <= extent) ++p.coordBits;
    for (int r = 0; r <= n; ++r)
        for (int c = 0; c <= n; ++c) p.vertices.push_back({c * step, r * step});
    // A strip zigzags between a vertex row and the one below it. For n = 4 the first strip is 0,
    // 5, 1, 6, 2, 7 and so on, 10 indices in all.
    for (int r = 0; r < n; ++r) {
        PolyStrip s;
        s.kind = 1;
        s.span = static_cast<int>(p.vertices.size());
        for (int c = 0; c <= n; ++c) {
            s.indices.push_back(static_cast<uint16_t>(r * (n + 1) + c));
            s.indices.push_back(static_cast<uint16_t>((r + 1) * (n + 1) + c));
        }
        p.strips.push_back(s);
    }
    return p;
}

// Keeps the vertices and coordBits of gridPatch and replaces its strips. For n = 4 a list has 16
// cells of two triangles, 96 indices; the first cell gives 0, 5, 1 and 1, 5, 6.
PolyPatch drawablePatch(int n, int step) {
    PolyPatch p = gridPatch(n, step);
    PolyStrip list;
    list.kind = 0;
    list.span = static_cast<int>(p.vertices.size());
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const auto at = [n](int row, int col) { return static_cast<uint16_t>(row * (n + 1) + col); };
            list.indices.insert(list.indices.end(),
                                {at(r, c), at(r + 1, c), at(r, c + 1), at(r, c + 1), at(r + 1, c), at(r + 1, c + 1)});
        }
    p.strips.assign(8, list);
    return p;
}

std::string buildTrn(const TrnText& t) {
    std::string s;
    auto line = [&s](const std::string& l) { s += l + "\r\n"; };
    // An empty value leaves its line out altogether, so a map without that file does not mention
    // the key.
    auto name = [&line](const char* key, const std::string& v) {
        if (!v.empty()) line(std::string(key) + " " + v);
    };
    name("polytrn_depthmap", t.depthMap);
    name("polytrn_colormap", t.colorMap);
    name("polytrn_detailmap", t.detailMap);
    name("polytrn_charmap", t.charMap);
    name("polytrn_polydata", t.polyData);
    name("polytrn_tilestrip", t.tileStrip);
    name("polytrn_tileinfo", t.tileInfo);
    name("polytrn_foliagemap", t.foliageMap);
    line("polytrn_wrapx " + std::to_string(t.wrapX));
    line("polytrn_wrapy " + std::to_string(t.wrapY));
    line("polytrn_origin " + std::to_string(t.originX) + " " + std::to_string(t.originY));
    line("polytrn_scale " + std::to_string(t.scale));
    line("polytrn_sectorcount " + std::to_string(t.sectorCount));
    // One line per row of sectors, in order; the extra lines come after them and are copied
    // unchanged.
    for (const auto& row : t.sectors) {
        std::string l = "polytrn_sectors";
        for (int v : row) l += " " + std::to_string(v);
        line(l);
    }
    for (const std::string& l : t.extraLines) line(l);
    return s;
}

std::vector<uint8_t> buildDepthMap(uint8_t (*height)(int row, int col)) {
    std::vector<uint8_t> d(1024 * 1024);
    for (int r = 0; r < 1024; ++r)
        for (int c = 0; c < 1024; ++c) d[size_t(r) * 1024 + c] = height(r, c);
    return d;
}

std::string buildTsd(const std::vector<std::pair<int, std::string>>& entries) {
    std::string s = "// tile surfaces\r\n";
    for (const auto& [index, name] : entries) s += "INDEX_" + std::to_string(index) + " " + name + "\r\n";
    return s;
}

// The header is 16 bytes with the record count at 4 and the whole file size at 8, so two records
// give 40. The last two bytes of a 12-byte record stay zero.
std::vector<uint8_t> buildTil(const std::vector<TilRecord>& records) {
    std::vector<uint8_t> f(16 + records.size() * 12, 0);
    std::memcpy(f.data(), "0lit", 4);
    put_u32le(&f[4], static_cast<uint32_t>(records.size()));
    put_u32le(&f[8], static_cast<uint32_t>(f.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        uint8_t* p = &f[16 + 12 * i];
        put_i32le(p, records[i].x);
        put_i32le(p + 4, records[i].y);
        p[8] = records[i].tile;
        p[9] = records[i].flags;
    }
    return f;
}

// The grey values must hold width * height bytes. Each row is encoded on its own and its runs are
// stored three times, once per colour plane, which makes the three channels equal.
std::vector<uint8_t> buildGreyPcx24(int width, int height, const std::vector<uint8_t>& grey) {
    PcxLayout l;
    l.bits = 8;
    l.planes = 3;
    l.xmax = width - 1;
    l.ymax = height - 1;
    l.bytesPerLine = width;
    for (int r = 0; r < height; ++r) {
        std::vector<uint8_t> row(grey.begin() + long(r) * width, grey.begin() + long(r + 1) * width);
        std::vector<uint8_t> runs = encodePcxRuns(row);
        for (int plane = 0; plane < 3; ++plane) l.data.insert(l.data.end(), runs.begin(), runs.end());
    }
    return makePcx(l);
}

std::vector<uint8_t> buildPcx8(int width, int height, const std::vector<uint8_t>& indices,
                               const std::vector<uint8_t>& palette) {
    PcxLayout l;
    l.bits = 8;
    l.planes = 1;
    l.xmax = width - 1;
    l.ymax = height - 1;
    l.bytesPerLine = width;
    for (int r = 0; r < height; ++r) {
        std::vector<uint8_t> runs = encodePcxRuns(
            std::vector<uint8_t>(indices.begin() + long(r) * width, indices.begin() + long(r + 1) * width));
        l.data.insert(l.data.end(), runs.begin(), runs.end());
    }
    l.palette = palette;
    // A shorter palette is filled up with zeros and a longer one is cut to 256 colours of three
    // bytes.
    l.palette.resize(768);
    return makePcx(l);
}

// ---------------------------------------------------------------- the sample map

namespace {

// Surfaces: grass, sand over rows 400..511, snow on the ridge, tiles of cement and mud over x
// 256..288, y -256..-240 (the tile file). Foliage kind 0 over rows 0..255, columns 128..255.
// Quadrant 0 holds the ground: a plain at byte 40 (20 units), a ridge of byte 200 (100 units) over
// columns 300..309, cut by a pass over rows 330..455 (y 57..182, where the transport helicopters
// fly in low from the east and out again), and a hollow of byte 0 around (row 100, column 100).
uint8_t sampleHeight(int row, int col) {
    if (row >= 512 || col >= 512) return 40;
    if (col >= 300 && col <= 309 && (row < 330 || row > 455)) return 200;
    // The hollow has a radius of 20 samples, edge excluded: in row 100, column 119 gives 361 and
    // is hollow, column 120 gives 400 and is plain.
    int dr = row - 100, dc = col - 100;
    if (dr * dr + dc * dc < 400) return 0;
    return 40;
}

bool writeText(const std::string& path, const std::string& text) {
    return writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

// Uses the same function that fills sample.dep, so the two agree byte for byte.
uint8_t sampleMapDepth(int row, int col) { return sampleHeight(row, col); }

TrnText sampleMapSettings() {
    TrnText t;
    t.depthMap = "sample.dep";
    t.colorMap = "sample_c.tga";
    t.detailMap = "sample_d.tga";
    t.charMap = "sample_s.pcx";
    t.polyData = "sample.pcd";
    t.tileStrip = "sample_t.tga";
    t.tileInfo = "sample.til";
    t.foliageMap = "sample_f.pcx";
    t.extraLines = {"foliage", "graphic bush.3di", "match 1", "attrib forceon", "end"};
    return t;
}

bool sample_AddTerrain(const std::string& dir) {
    namespace fs = std::filesystem;
    auto at = [&dir](const char* name) { return (fs::path(dir) / name).string(); };
    const TrnText t = sampleMapSettings();
    std::string env =
        "fog_rgb 128 144 160\r\nfog_level 300\r\nfog_type 1\r\nwater_height 10\r\n"
        "water_rgb 32 64 96\r\nsky_rgb 64 64 100\r\nsky_height 150\r\ntimeofday day\r\n";

    // Surface types: grass, a band of sand over rows 200..255 and snow on the ridge (not in its pass).
    std::vector<uint8_t> chars(256 * 256, 2), foliage(256 * 256, 0);
    // One cell here covers 4 x 4 depth samples. Rows 100..127 are depth rows 400..511, and columns
    // 75..77 cover the ridge at 300..309. The order matters: snow is set after sand and wins where
    // they cross. The foliage cells match depth rows 0..255 and columns 128..255.
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) {
            if (r >= 100 && r < 128) chars[size_t(r) * 256 + c] = 5;
            if (c >= 75 && c <= 77 && (r < 82 || r > 113)) chars[size_t(r) * 256 + c] = 3;
            if (r < 64 && c >= 32 && c < 64) foliage[size_t(r) * 256 + c] = 1;
        }

    PolyDataFile poly;
    poly.levelCount = 5;
    // The first patch spans 4 * 256 = 1024, the full side of the map. Each later one halves the
    // step, and its shared flag lets a single record serve the whole level.
    PolyPatch whole = drawablePatch(4, 256);
    PolyPatch half = drawablePatch(4, 128);
    half.shared = true;
    PolyPatch quarter = drawablePatch(4, 64);
    quarter.shared = true;
    PolyPatch eighth = drawablePatch(4, 32);
    eighth.shared = true;
    PolyPatch sixteenth = drawablePatch(4, 16);
    sixteenth.shared = true;
    poly.levels = {{whole}, {half}, {quarter}, {eighth}, {sixteenth}};

    // The chain stops at the first file that fails, leaving those already written in the folder.
    return writeText(at("sample.trn"), buildTrn(t)) && writeText(at("sample.env"), env) &&
           writeBytes(at("sample.dep"), buildDepthMap(sampleHeight)) &&
           writeBytes(at("sample.pcd"), buildPolyData(poly)) &&
           writeBytes(at("sample_s.pcx"), buildPcx8(256, 256, chars, greyPalette())) &&
           writeBytes(at("sample_f.pcx"), buildPcx8(256, 256, foliage, greyPalette())) &&
           sample_AddTerrainPictures(dir) &&
           writeText(at("sample_t.TSD"), buildTsd({{0, "TSD_GRASS"}, {1, "TSD_CEMENT"}, {2, "TSD_MUD"}})) &&
           writeBytes(at("sample.TIL"), buildTil({{0x1000000, 0x1000000, 1, 0}, {0x1100000, 0x1000000, 2, 1}}));
}

}  // namespace fixtures
