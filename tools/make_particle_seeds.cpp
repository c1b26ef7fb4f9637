// Writes the seed corpus of the particle fuzz targets: make_particle_seeds <fuzz/corpus folder>.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/scramble.h"
#include "fuzz_parts.h"
#include "image_fixtures.h"
#include "ptl_writer.h"
#include "textbank_writer.h"
#include "write_bytes.h"

using namespace fixtures;

// Creates the seed's folder on demand, so callers need no setup step. The folder error is not
// looked at; the result is that of the write.
static bool put(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return writeBytes(path.string(), bytes);
}

static std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_particle_seeds <corpus folder>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    // The sections refer to each other by name: smoke uses the ramp table and names spark as its
    // child before spark is defined, and fx lists both. The last section has a quoted item with a
    // comma inside it. Keep the order, because the pack seed below picks the effect by its index,
    // 3.
    std::vector<PtlSection> defs = {
        ptlTable("ramp", {0, 16, 32, 48, 64, 80, 96, 112, 128, 144}),
        {"particledef",
         {{"id", {"smoke"}, {}},
          {"flags", {"HAZE NEVERAGE"}, {}},
          {"move", {"ORBIT WANDER"}, {}},
          {"alpha_func", {"ramp reverse"}, {}},
          {"color1", {"255", "128", "0"}, {}},
          {"orbital_axis", {"1", "0"}, {}},
          {"graphic1", {"Smoke.tga", "ADDITIVE"}, {}},
          {"g1_flip_frames", {"3"}, {}},
          {"graphic2", {"b.tga", "bumpadd"}, {}},
          {"g2_scale_func", {"ramp invert"}, {}},
          {"collide_sound2", {"thud"}, {}},
          {"child_id", {"spark"}, {}}}},
        {"particledef", {{"id", {"spark"}, {}}, {"emit_burst", {"-3"}, {}}, {"scale", {".5"}, {}}}},
        {"effectdef", {{"id", {"fx"}, {}}, {"pdefs", {"smoke", "spark"}, {}}}},
        {"other", {{"id", {"x"}, {"quoted, item"}}}},
    };
    // Both files hold the same definitions; only the spacing style differs.
    bool ok = put(root / "particle_defs" / "plain", bytes(makePtl(defs))) &&
              put(root / "particle_defs" / "hostile", bytes(makePtl(defs, PtlSpacing::Hostile)));
    std::vector<uint32_t> px;
    // Sixteen distinct pixels for a 4 by 4 image, each with alpha 0x80. The colour step never
    // carries into the alpha byte: the last pixel, i = 15, is 0x800F1E2D.
    for (int i = 0; i < 16; ++i) px.push_back(0x80000000u | uint32_t(i * 0x010203));
    // The pixel counts match the sizes given. The rle32 image has no two equal neighbours, while
    // the sixteen pixels of rle24 are all the same, so the two give the run-length form opposite
    // kinds of input. The mapped image has two palette colours and four indexes into them.
    ok = ok && put(root / "particle_tga" / "rgb32", makeTgaArgb(4, 4, px)) &&
         put(root / "particle_tga" / "rle32", makeTgaRle(4, 4, px)) &&
         put(root / "particle_tga" / "rle24", makeTgaRle(4, 4, std::vector<uint32_t>(16, 0xFF102030), 24)) &&
         put(root / "particle_tga" / "grey", makeTgaGrey(3, 2, {1, 2, 3, 4, 5, 6})) &&
         put(root / "particle_tga" / "mapped", makeTgaMapped(2, 2, {0x112233, 0x445566}, {0, 1, 1, 0}));
    // The pack target's entries: the definitions plain (".ptl") and scrambled (".ptu").
    const std::vector<uint8_t> text = bytes(makePtl(defs));
    // The scrambled part holds only the fx section, so the smoke and spark it names are found in
    // the plain part, not in its own text.
    ok = ok && put(root / "particle_pack" / "plain_and_scrambled",
                   joinParts({text, scrambleText(makePtl({defs[3]}), kScrambleDefinitionSeed)}));
    if (!ok) std::fprintf(stderr, "make_particle_seeds: cannot write %s\n", writeFailure().c_str());
    return ok ? 0 : 1;
}
