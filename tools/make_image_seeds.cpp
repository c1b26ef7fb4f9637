// Writes the small seed corpus of the image and movie fuzz targets:
// make_image_seeds <fuzz/corpus folder>.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "movie_writer.h"
#include "render_textures.h"
#include "write_bytes.h"

using namespace fixtures;

// Makes tiny images and movies with the fixture writers and stores each through put, which passes
// on the success flag of writeBytes. The first batch holds bare files for the format readers; the
// second puts a selector byte before similar files for the texture loaders. One flag, ok, runs
// through both batches, so a failure in the first skips every write of the second and gives exit
// code 1.
static bool put(const std::string& path, const std::vector<uint8_t>& bytes) { return writeBytes(path, bytes); }

// A ".dds" as the texture loaders find it beside a TGA of the same stem: the sample data's.
static std::vector<uint8_t> replacementDds() {
    std::vector<PffWriterEntry> entries;
    sample_AddRenderTextures(&entries);
    // Returns the first match, and the case of the letters counts. The size test comes first
    // because size() - 4 would wrap round for a shorter name; it also refuses a bare ".dds" with
    // no stem.
    for (const PffWriterEntry& e : entries)
        if (e.name.size() > 4 && e.name.compare(e.name.size() - 4, 4, ".dds") == 0) return e.data;
    // With no match the caller gets an empty vector and writes it like any other bytes.
    return {};
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_image_seeds <corpus folder>\n");
        return 2;
    }
    std::string root = argv[1];
    std::vector<uint8_t> grey(768);
    // 256 grey triples: bytes 0 to 2 are 0, bytes 3 to 5 are 1, and the last, 767 / 3, is 255, so
    // the cast loses nothing.
    for (int i = 0; i < 768; ++i) grey[i] = static_cast<uint8_t>(i / 3);
    // Pixel data has to match the sizes given: 2 x 2 at 24 bits is 12 bytes. In rle32, 0x82
    // repeats one pixel three times and 0x00 brings one raw pixel, which fills the width of 4. In
    // the paletted PCX, 0xC4 is a run of four, and four single bytes complete 4 x 2 pixels.
    bool ok = put(root + "/image_tga/rgb24", makeTga({2, 2, 2, 24, 0, 0, {}, {}, noiseBytes(12, 1)})) &&
              put(root + "/image_tga/mapped", makeTga({1, 2, 1, 8, 0, 24, {'i'}, noiseBytes(6, 2), {0, 1}})) &&
              put(root + "/image_tga/rle32",
                  makeTga({10, 4, 1, 32, 0x20, 0, {}, {}, {0x82, 1, 2, 3, 4, 0x00, 5, 6, 7, 8}})) &&
              put(root + "/image_pcx/rgb", makePcx({8, 0, 0, 2, 1, 3, 4, pcxRunPairs(noiseBytes(24, 3)), {}})) &&
              put(root + "/image_pcx/paletted", makePcx({8, 0, 0, 3, 1, 1, 4, {0xC4, 1, 2, 3, 4, 5}, grey})) &&
              put(root + "/image_dds/dxt1", makeDds("DXT1", 8, 4, 2, noiseBytes(dxtChainBytes(8, 4, 2, 8), 4))) &&
              put(root + "/image_dds/dxt5", makeDds("DXT5", 4, 4, 3, noiseBytes(dxtChainBytes(4, 4, 3, 16), 5))) &&
              put(root + "/image_dds/argb", makeDds("", 2, 2, 1, noiseBytes(16, 6))) &&
              put(root + "/image_dds/replacement", replacementDds()) &&
              put(root + "/image_png/rgba", makePngRgba(3, 2, noiseBytes(24, 7))) &&
              put(root + "/image_png/one_pixel", makePngRgba(1, 1, {1, 2, 3, 4})) &&
              put(root + "/image_jpeg/grey", makeFlatJpeg(16, 8, 1)) &&
              put(root + "/image_jpeg/colour", makeFlatJpeg(8, 8, 3)) &&
              put(root + "/movie_container/two_frames", makeMovie(3, 2, 15, solidFrames(3, 2, {0xFF0000, 0x00FF00}))) &&
              put(root + "/movie_container/one_pixel", makeMovie(1, 1, 240, {{0x123456}}));
    // The texture loaders' target: a selector byte (the name the file takes, the flags), the file.
    std::error_code ec;
    std::filesystem::create_directories(root + "/texture_file", ec);
    // The file is taken by value, so the insert shifts a private copy and the selector becomes
    // byte 0.
    auto selected = [](uint8_t selector, std::vector<uint8_t> file) {
        file.insert(file.begin(), selector);
        return file;
    };
    ok = ok && put(root + "/texture_file/tga", selected(0, makeTga({2, 2, 2, 24, 0, 0, {}, {}, noiseBytes(12, 1)}))) &&
         put(root + "/texture_file/dds_beside",
             selected(0x21, makeDds("DXT1", 8, 4, 2, noiseBytes(dxtChainBytes(8, 4, 2, 8), 4)))) &&
         put(root + "/texture_file/pcx", selected(0x06, makePcx({8, 0, 0, 3, 1, 1, 4, {0xC4, 1, 2, 3, 4, 5}, grey}))) &&
         put(root + "/texture_file/mdt",
             selected(0x03, makeTgaArgb(2, 2, {0xFF000000u, 0xFFFFFFFFu, 0x80808080u, 0x10203040u}))) &&
         put(root + "/texture_file/png", selected(0x10, makePngRgba(3, 2, noiseBytes(24, 7))));
    if (!ok) std::fprintf(stderr, "make_image_seeds: cannot write %s\n", writeFailure().c_str());
    return ok ? 0 : 1;
}
