// make_terrain_seeds <fuzz corpus folder>: writes seed inputs of the terrain and environment fuzz
// targets from the terrain writers.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "fuzz_parts.h"
#include "terrain/env.h"
#include "terrain_writer.h"
#include "textbank_writer.h"

// Builds the inputs target by target and writes each group as soon as it is ready. Every group is
// guarded by the result so far, so after the first failed write nothing more is written and the
// message at the end still concerns that failure.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_terrain_seeds <corpus folder>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    fs::path root = argv[1];
    // Creates the target's folder before writing into it. This form of create_directories throws
    // when it fails, so false comes only from the file write.
    auto put = [&root](const char* target, const char* name, const std::vector<uint8_t>& bytes) {
        fs::create_directories(root / target);
        return fixtures::writeBytes((root / target / name).string(), bytes);
    };
    auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    fixtures::TrnText t;
    t.sectorCount = 2;
    t.sectors = {{1, 3}, {2, 4}};
    t.extraLines = {"foliage", "graphic a.3di", "match 1 2", "attrib forceon", "stampdown_radius 2.5", "end"};
    bool ok =
        put("terrain_text", "map.trn", text(fixtures::buildTrn(t))) &&
        put("terrain_text", "map.env", text("fog_rgb 1 2 3\nterrain_rgb 0 64 255\ntimeofday dusk\nsky_map1 abc\n")) &&
        put("terrain_text", "map.tsd", text(fixtures::buildTsd({{12, "TSD_SNOW"}, {3, "TSD_MUD"}})));
    std::vector<uint8_t> til = fixtures::buildTil({{0x10000, 0x20000, 1, 0}, {0x30000, 0x40000, 2, 5}});
    // The same tile data goes out in two forms told apart by the first byte: 0 puts the whole file
    // right after it, 1 is followed by a chunk with a two-byte size.
    std::vector<uint8_t> file = {0};
    file.insert(file.end(), til.begin(), til.end());
    // The two zeros hold the place of the chunk size, which is known only once the tile data has
    // joined the header.
    std::vector<uint8_t> chunks = {1, 0, 0};
    std::vector<uint8_t> header = {0xFF, 0xFF, 2, 0};
    header.insert(header.end(), til.begin(), til.end());
    // The size counts the four leading header bytes as well as the tile data, and must fit 16
    // bits. It is filled in before the header is appended.
    put_u16le(&chunks[1], static_cast<uint16_t>(header.size()));
    chunks.insert(chunks.end(), header.begin(), header.end());
    ok = ok && put("terrain_tiles", "file.til", file) && put("terrain_tiles", "chunks.bin", chunks);
    fixtures::PolyDataFile p;
    p.chunked = true;
    p.levelCount = 2;
    p.extraTags = {"JUNK"};
    fixtures::PolyPatch a = fixtures::gridPatch(2, 100);
    fixtures::PolyPatch b = fixtures::gridPatch(2, 50);
    b.shared = true;
    p.levels = {{a}, {b}};
    // The plain file is a copy that differs only in the chunked flag, so both seeds describe the
    // same two levels.
    fixtures::PolyDataFile q = p;
    q.chunked = false;
    ok = ok && put("terrain_polydata", "chunked.pcd", fixtures::buildPolyData(p)) &&
         put("terrain_polydata", "plain.pcd", fixtures::buildPolyData(q));
    // The depth reader's target: a scale byte, then the first rows of a map (a ridge across them).
    std::vector<uint8_t> depth = {43};
    // Four rows of 1024 bytes: columns 300 to 309 hold 200, and the others 40 plus the row number,
    // so 40 to 43.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 1024; ++c) depth.push_back(uint8_t(c >= 300 && c <= 309 ? 200 : 40 + r));
    ok = ok && put("terrain_depth", "ridge", depth);
    // The whole map load's target: settings, depth rows, polygon data, char and foliage maps, tiles.
    fixtures::TrnText small;
    small.scale = 64;
    small.wrapX = 1;
    std::vector<uint8_t> chars(16 * 16, 2), foliage(16 * 16, 0);
    // Sets column 3 of the char map to 5 and the diagonal of the foliage map to 1; both are 16 by
    // 16, stored row by row.
    for (int i = 0; i < 16; ++i) chars[size_t(i) * 16 + 3] = 5, foliage[size_t(i) * 16 + i] = 1;
    std::vector<uint8_t> grey(768);
    // Three equal bytes per entry give 256 greys: bytes 0 to 2 are 0 and bytes 765 to 767 are 255.
    for (int i = 0; i < 768; ++i) grey[size_t(i)] = uint8_t(i / 3);
    fixtures::PolyDataFile onePatch;
    onePatch.levelCount = 1;
    onePatch.levels = {{fixtures::gridPatch(2, 100)}};
    ok = ok && put("terrain_map", "small",
                   fixtures::joinParts(
                       {text(fixtures::buildTrn(small)), std::vector<uint8_t>(depth.begin() + 1, depth.end()),
                        fixtures::buildPolyData(onePatch), fixtures::buildPcx8(16, 16, chars, grey),
                        fixtures::buildPcx8(16, 16, foliage, grey), fixtures::buildTil({{0x10000, 0x20000, 1, 0}})}));
    // The defaults are set first so that they cannot overwrite the two values changed next; the
    // state is then saved into a buffer already at its full size.
    env_SetDefaults();
    env_State.nearFlash = 11;
    env_State.quakeTicks = 3;
    std::vector<uint8_t> state(ENV_STATE_SIZE);
    env_SaveState(state.data());
    ok = ok && put("env_state", "defaults.bin", state);
    if (!ok) {
        std::fprintf(stderr, "make_terrain_seeds: cannot write %s\n", fixtures::writeFailure().c_str());
        return 1;
    }
    return 0;
}
