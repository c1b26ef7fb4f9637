// Writers of the terrain's files: the settings ".trn" and environment ".env" texts, the raw depth
// map, the polygon data file (both forms, with a bit-field encoder of patch records), the surface
// file ".TSD", the multiplayer tile file ".TIL", the 24-bit PCX shadow map ".smp", and the small
// sample map of the sample data.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// Bits packed least significant first, as the polygon data reader takes them.
class BitWriter {
public:
    void put(uint32_t value, int width);
    void alignByte();
    void align4();
    void bytes(const void* data, size_t n);
    std::vector<uint8_t>& data() { return out_; }

private:
    std::vector<uint8_t> out_;
    int bit_ = 0;  // bits used of the last byte (0 = none)
};

struct PolyStrip {
    int kind = 1;  // 1 triangle strip, 0 list
    int span = 0;  // vertex span given to the draw call
    std::vector<uint16_t> indices;
};
struct PolyPatch {
    int coordBits = 7;                          // W
    std::vector<std::pair<int, int>> vertices;  // (column offset, row offset)
    std::vector<PolyStrip> strips;
    int runLength = 8;    // N
    bool shared = false;  // F: this record serves every cell of its level
};
// Appends one patch record (from a 4-byte boundary), indices as runs of a base and the smallest
// width that holds the run.
void encodePatch(BitWriter& w, const PolyPatch& patch);

struct PolyDataFile {
    bool chunked = true;
    int levelCount = 5;
    std::vector<std::string> extraTags;          // tags without payload written before the depth chunk
    std::vector<uint16_t> depth;                 // a "DPTH" chunk when not empty (1024 x 1024)
    std::vector<std::vector<PolyPatch>> levels;  // per level, cells row-major
};
std::vector<uint8_t> buildPolyData(const PolyDataFile& file);
// A flat patch of a cell: a grid of (n + 1)^2 vertices at `step` apart and one strip per row pair.
PolyPatch gridPatch(int n, int step);
// The same grid as eight identical triangle lists over the whole cell, one per morph step, as the
// patch cache draws them.
PolyPatch drawablePatch(int n, int step);

// The settings text of a map.
struct TrnText {
    std::string depthMap, colorMap = "map.tga", detailMap = "detail.tga", charMap, polyData = "map.pcd", tileStrip,
                          tileInfo, foliageMap;
    int sectorCount = 1;
    std::vector<std::vector<int>> sectors = {{1}};
    int wrapX = 0, wrapY = 0, originX = 0, originY = 0, scale = 128;
    std::vector<std::string> extraLines;
};
std::string buildTrn(const TrnText& t);

std::vector<uint8_t> buildDepthMap(uint8_t (*height)(int row, int col));
std::string buildTsd(const std::vector<std::pair<int, std::string>>& entries);

struct TilRecord {
    int32_t x, y;
    uint8_t tile, flags;
};
std::vector<uint8_t> buildTil(const std::vector<TilRecord>& records);

// An 8-bit paletted PCX (runs never cross a scan line), top row first; palette of 768 bytes.
std::vector<uint8_t> buildPcx8(int width, int height, const std::vector<uint8_t>& indices,
                               const std::vector<uint8_t>& palette);
// A 24-bit PCX of grey pixels, top row first.
std::vector<uint8_t> buildGreyPcx24(int width, int height, const std::vector<uint8_t>& grey);

// Writes the sample map "sample" (settings, environment, depth, polygon data, char, foliage,
// surface and tile files, and the pictures of sample_terrain_pictures.h) into the folder; false
// when a file cannot be written.
bool sample_AddTerrain(const std::string& dir);
// The sample map's settings text and its depth byte at a row and column of the depth map (quadrant
// 0 holds the ground, a plain with a ridge and a hollow; every sector shows it).
TrnText sampleMapSettings();
uint8_t sampleMapDepth(int row, int col);

}  // namespace fixtures
