/*
 * Generates a small particle set: definition texts built from tables, particles and effects, and
 * the pictures those particles name. Effects refer to particles by id and particles refer to
 * tables and pictures by name, so a rename has to be made on both sides. The definitions can be
 * appended to a pack's entries, with one of them scrambled, or written as plain loose files under
 * "ptl" together with the pictures under "tga". Pictures are computed from distance formulas, with
 * no input files and no random values, so each run gives the same pixels.
 */
#include "ptl_sample.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/scramble.h"
#include "image_fixtures.h"
#include "particles/pfx.h"
#include "ptl_writer.h"
#include "textbank_writer.h"

namespace fixtures {

const std::vector<std::string>& stockEffectNames() {
    // Copied once from the program's table on the first call; the returned reference stays valid
    // until the program exits.
    static const std::vector<std::string> names(pfx_StockNames, pfx_StockNames + PFX_STOCK_COUNT);
    return names;
}

namespace {

// A soft round spot: full in the middle, fading to the edge; `rgb` 0xRRGGBB.
std::vector<uint32_t> spot(int size, uint32_t rgb) {
    std::vector<uint32_t> px;
    const double r = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Measures from the pixel's centre, as a fraction of the radius. For size 16 the
            // corner pixel gives about 1.33 and gets alpha 0, while a pixel beside the middle
            // gives 0.088 and gets alpha 232. No pixel centre lies on the middle of an even-sized
            // picture, so full 255 is not reached there.
            double d = std::hypot(x + 0.5 - r, y + 0.5 - r) / r;
            uint32_t a = d >= 1 ? 0 : uint32_t((1 - d) * 255);
            // The colour must leave its top byte zero, or it would mix into the alpha.
            px.push_back(a << 24 | rgb);
        }
    return px;
}

// The same spot with its colour darkened toward the edge as well: an additive picture adds its
// colour whatever its alpha, so a glow must fade to black to leave no square.
std::vector<uint32_t> glow(int size, uint32_t rgb) {
    std::vector<uint32_t> px = spot(size, rgb);
    for (uint32_t& p : px) {
        const uint32_t a = p >> 24;
        // Scales one channel by alpha and puts it back in its place: 224 at alpha 128 becomes 224
        // * 128 / 255 = 112. It captures `p` by reference, so the new pixel is assembled in full
        // before `p` is overwritten.
        auto ch = [&](int shift) { return ((p >> shift & 0xFFu) * a / 255u) << shift; };
        p = a << 24 | ch(16) | ch(8) | ch(0);
    }
    return px;
}

bool put(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    return writeBytes(path.string(), bytes);
}

PtlSection particle(const std::string& id, std::vector<PtlStatement> more) { return ptlParticle(id, std::move(more)); }
PtlSection effect(const std::string& id, std::vector<std::string> pdefs) { return ptlEffect(id, std::move(pdefs)); }

// The particles of a stock effect, chosen by what its name says it is.
std::vector<std::string> stockLook(const std::string& name) {
    // The search is case-sensitive, which is why some words are tested in two spellings. The first
    // match wins, so the order of the tests below is part of the result.
    auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
    // This and the metal test must come before the plain "BullV" test, which matches the same
    // names and would turn them all to dust.
    if (has("BullVFlesh")) return {"blood"};
    if (has("BullVMetal")) return {"spark"};
    if (has("BullV") || has("Dust") || has("pover") || has("RwGrass") || has("RwSand") || has("RwSnow") ||
        has("GroundHit") || has("DirtWake") || has("snowmobile"))
        return {"dust"};
    // Comes after the dust test, so a name with "DirtWake" gets dust although it also contains
    // "Wake".
    if (has("Splash") || has("Water") || has("wake") || has("Wake") || has("Bub") || has("bub") || has("Steam"))
        return {"splash"};
    if (has("Flame") || has("ManFire")) return {"fire"};
    // Reached only when no earlier word matched: a name holding both "Water" and "Exp" gets a
    // splash, not an explosion.
    if (has("Exp") || has("exp")) return {"flash", "debris", "blastsmoke"};
    return {"smoke"};
}

}  // namespace

// `scramble` affects the ".ptu" entry alone; the ".ptl" and ".ptg" entries are plain text either
// way.
std::vector<PffWriterEntry> sample_ParticleFiles(bool scramble) {
    std::vector<int> fade(256), grow(256);
    for (int i = 0; i < 256; ++i) {
        // Falls from 255 at the first entry to 0 at the last, one step per entry.
        fade[size_t(i)] = 255 - i;
        // Rises from 64 to 255: the last entry is 64 + 255 * 3 / 4 = 64 + 191. Multiplying before
        // dividing matters, since 3 / 4 alone is 0 in integers.
        grow[size_t(i)] = 64 + i * 3 / 4;
    }
    // What each effect looks like: a round striking the ground throws a small puff of dust that
    // falls back, one striking a person a little red, one striking metal a few sparks; water
    // splashes; an explosion flashes, throws lumps and leaves smoke that rises slowly. A strike's
    // effect is one burst. Speeds are metres a second; a gravity of 100 pulls down at 9.8.
    std::vector<PtlSection> s = {
        ptlTable("fade", fade),
        ptlTable("grow", grow),
        particle("smoke", {{"flags", {"NEVERAGE"}, {}},
                           {"emit_rate", {"8"}, {}},
                           {"age", {"4.0"}, {}},
                           {"alpha_func", {"fade"}, {}},
                           {"scale_func", {"grow"}, {}},
                           {"speed", {"1.5"}, {}},
                           {"gravity", {"-3"}, {}},
                           {"color1", {"160", "160", "160"}, {}},
                           {"graphic1", {"smoke.tga", "blend"}, {}}}),
        particle("fire", {{"emit_rate", {"12"}, {}},
                          {"age", {"1.0"}, {}},
                          {"speed", {"1"}, {}},
                          {"alpha_func", {"fade"}, {}},
                          {"graphic1", {"fire.tga", "additive"}, {}},
                          {"g1_flip_frames", {"4"}, {}},
                          {"g1_flip_rate", {"12"}, {}},
                          {"child_id", {"smoke"}, {}}}),
        particle("spark", {{"emit_rate", {"1"}, {}},
                           {"emit_dur", {"1"}, {}},
                           {"emit_burst", {"12"}, {}},
                           {"age", {"0.4"}, {}},
                           {"speed", {"6"}, {}},
                           {"spread", {"60"}, {}},
                           {"gravity", {"100"}, {}},
                           {"elastic", {"0.4"}, {}},
                           {"scale", {"0.1"}, {}},
                           {"flags", {"EMITVECTOR"}, {}},
                           {"alpha_func", {"fade invert"}, {}},
                           {"graphic1", {"spark.tga", "additive"}, {}}}),
        particle("dust", {{"emit_rate", {"1"}, {}},
                          {"emit_dur", {"1"}, {}},
                          {"emit_burst", {"8"}, {}},
                          {"age", {"0.8"}, {}},
                          {"age_adj", {"0.2"}, {}},
                          {"speed", {"2.5"}, {}},
                          {"speed_adj", {"1"}, {}},
                          {"spread", {"35"}, {}},
                          {"gravity", {"60"}, {}},
                          {"scale", {"0.3"}, {}},
                          {"alpha_func", {"fade"}, {}},
                          {"scale_func", {"grow"}, {}},
                          {"color1", {"150", "130", "100"}, {}},
                          {"graphic1", {"smoke.tga", "blend"}, {}}}),
        particle("blood", {{"emit_rate", {"1"}, {}},
                           {"emit_dur", {"1"}, {}},
                           {"emit_burst", {"6"}, {}},
                           {"age", {"0.4"}, {}},
                           {"speed", {"2"}, {}},
                           {"spread", {"50"}, {}},
                           {"gravity", {"100"}, {}},
                           {"scale", {"0.2"}, {}},
                           {"alpha_func", {"fade"}, {}},
                           {"color1", {"140", "20", "20"}, {}},
                           {"graphic1", {"smoke.tga", "blend"}, {}}}),
        particle("splash", {{"emit_rate", {"1"}, {}},
                            {"emit_dur", {"1"}, {}},
                            {"emit_burst", {"20"}, {}},
                            {"age", {"1.0"}, {}},
                            {"speed", {"4"}, {}},
                            {"spread", {"30"}, {}},
                            {"gravity", {"100"}, {}},
                            {"scale", {"0.4"}, {}},
                            {"alpha_func", {"fade"}, {}},
                            {"graphic1", {"splash.tga", "blend"}, {}}}),
        particle("debris", {{"emit_rate", {"1"}, {}},
                            {"emit_dur", {"1"}, {}},
                            {"emit_burst", {"6"}, {}},
                            {"age", {"1.5"}, {}},
                            {"speed", {"8"}, {}},
                            {"spread", {"60"}, {}},
                            {"gravity", {"100"}, {}},
                            {"scale", {"0.3"}, {}},
                            {"bump_scale", {"1.0"}, {}},
                            {"move", {"GRAVITATE"}, {}},
                            {"graphic1", {"debris.tga", "bump"}, {}}}),
        particle("flash", {{"emit_rate", {"1"}, {}},
                           {"emit_dur", {"1"}, {}},
                           {"emit_burst", {"10"}, {}},
                           {"age", {"0.5"}, {}},
                           {"speed", {"3"}, {}},
                           {"spread", {"90"}, {}},
                           {"gravity", {"0"}, {}},
                           {"scale", {"1.5"}, {}},
                           {"alpha_func", {"fade"}, {}},
                           {"graphic1", {"fire_01.tga", "additive"}, {}}}),
        particle("blastsmoke", {{"emit_rate", {"6"}, {}},
                                {"emit_dur", {"2"}, {}},
                                {"age", {"3.0"}, {}},
                                {"alpha_func", {"fade"}, {}},
                                {"scale_func", {"grow"}, {}},
                                {"speed", {"1.5"}, {}},
                                {"spread", {"40"}, {}},
                                {"gravity", {"-3"}, {}},
                                {"color1", {"110", "110", "110"}, {}},
                                {"graphic1", {"smoke.tga", "blend"}, {}}}),
        effect("Effect_Smoke", {"smoke"}),
        effect("Effect_Fire", {"fire"}),
        effect("Effect_Sparks", {"spark"}),
        effect("Effect_Splash", {"splash"}),
        effect("Effect_Debris", {"debris", "smoke"}),
        effect("stockeffect", {"smoke"}),
    };
    // Gives every stock name an effect, falling back to smoke. Any particle id that stockLook
    // returns must be defined in the list above.
    for (const std::string& name : stockEffectNames()) s.push_back(effect(name, stockLook(name)));
    const std::string text = makePtl(s);
    // The ".ptu" and ".ptg" texts define the same effect id with different particles, smoke here
    // and sparks in the other, so the look of the effect tells which one was used. Both rely on
    // particles defined only in the ".ptl" text.
    const std::string ptu = makePtl({effect("Effect_Extra", {"smoke"})});
    const std::string ptg = makePtl({effect("Effect_Extra", {"spark"})});
    return {
        {"ptl_sample.ptl", std::vector<uint8_t>(text.begin(), text.end()), false},
        {"ptl_extra.ptu",
         scramble ? scrambleText(ptu, kScrambleDefinitionSeed) : std::vector<uint8_t>(ptu.begin(), ptu.end()), false},
        {"ptl_extra.ptg", std::vector<uint8_t>(ptg.begin(), ptg.end()), false}};
}

void sample_AddParticleEntries(std::vector<PffWriterEntry>& entries) {
    // Adds to the end and keeps existing entries. The temporary vector lives until the loop ends,
    // so moving its elements out is fine.
    for (PffWriterEntry& e : sample_ParticleFiles(true)) entries.push_back(std::move(e));
}

bool sample_AddParticleTextures(const std::string& dir) {
    const std::filesystem::path root = dir;
    std::error_code ec;
    // A folder that already exists is not an error; with `ec` passed, a file system failure comes
    // back as false instead of an exception.
    std::filesystem::create_directories(root / "tga", ec);
    if (ec) return false;
    // The debris chip's heights: a rounded lump on a level face, lit as a lump rather than as the
    // light and dark squares a repeating wave gives.
    std::vector<uint8_t> heights;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Squared distance from the middle of the 32 x 32 picture, as a fraction of a radius
            // of 13 pixels. Pixel (15,15) gives 0.5 / 169, so its height is 237; a corner gives
            // 2.84 and stays at the level 128. The peak cannot pass 238, so the byte does not
            // wrap.
            const double r2 = ((x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5)) / (13.0 * 13.0);
            heights.push_back(uint8_t(r2 < 1.0 ? 128 + 110 * (1.0 - r2) : 128));
        }
    // The chain stops at the first failed write, and files already written stay. Smoke and splash
    // are drawn with "blend" and can keep their full colour under the alpha; the spark is additive
    // and needs the darkened edge of glow().
    bool ok = put(root / "tga" / "smoke.tga", makeTgaArgb(64, 64, spot(64, 0xC0C0C0))) &&
              put(root / "tga" / "spark.tga", makeTgaRle(16, 16, glow(16, 0xFFE080))) &&
              put(root / "tga" / "splash.tga", makeTgaRle(32, 32, spot(32, 0xA0C8FF), 32)) &&
              put(root / "tga" / "debris.tga", makeTgaGrey(32, 32, heights));
    const uint32_t flames[4] = {0xFF4000, 0xFF6000, 0xFF8000, 0xFFA000};
    // Writes fire_01.tga to fire_04.tga, matching the four flip frames of the "fire" particle. The
    // "flash" particle names fire_01.tga directly, so the numbering must keep starting at 1. Each
    // frame has more green than the one before, from red-orange to amber.
    for (int f = 1; f <= 4; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "fire_0%d.tga", f);
        ok = ok && put(root / "tga" / name, makeTgaArgb(32, 32, glow(32, flames[f - 1])));
    }
    return ok;
}

bool sample_AddParticles(const std::string& dir) {
    const std::filesystem::path root = dir;
    std::error_code ec;
    std::filesystem::create_directories(root / "ptl", ec);
    // The pictures are written before any definition that names them, and are not attempted when
    // the "ptl" folder could not be made.
    if (ec || !sample_AddParticleTextures(dir)) return false;
    // Loose files use the unscrambled form, so all three can be read as text. A failure returns at
    // once and leaves the earlier files in place.
    for (const PffWriterEntry& e : sample_ParticleFiles(false))
        if (!put(root / "ptl" / e.name, e.data)) return false;
    return true;
}

}  // namespace fixtures
