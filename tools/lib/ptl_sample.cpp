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
            double d = std::hypot(x + 0.5 - r, y + 0.5 - r) / r;
            uint32_t a = d >= 1 ? 0 : uint32_t((1 - d) * 255);
            px.push_back(a << 24 | rgb);
        }
    return px;
}

bool put(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    return writeBytes(path.string(), bytes);
}

PtlSection particle(const std::string& id, std::vector<PtlStatement> more) { return ptlParticle(id, std::move(more)); }
PtlSection effect(const std::string& id, std::vector<std::string> pdefs) { return ptlEffect(id, std::move(pdefs)); }

}  // namespace

std::vector<PffWriterEntry> sample_ParticleFiles(bool scramble) {
    std::vector<int> fade(256), grow(256);
    for (int i = 0; i < 256; ++i) {
        fade[size_t(i)] = 255 - i;
        grow[size_t(i)] = 64 + i * 3 / 4;
    }
    std::vector<PtlSection> s = {
        ptlTable("fade", fade),
        ptlTable("grow", grow),
        particle("smoke", {{"flags", {"NEVERAGE"}, {}},
                           {"emit_rate", {"8"}, {}},
                           {"age", {"4.0"}, {}},
                           {"alpha_func", {"fade"}, {}},
                           {"scale_func", {"grow"}, {}},
                           {"speed", {"20"}, {}},
                           {"gravity", {"-5"}, {}},
                           {"color1", {"160", "160", "160"}, {}},
                           {"graphic1", {"smoke.tga", "blend"}, {}}}),
        particle("fire", {{"emit_rate", {"12"}, {}},
                          {"age", {"1.0"}, {}},
                          {"alpha_func", {"fade"}, {}},
                          {"graphic1", {"fire.tga", "additive"}, {}},
                          {"g1_flip_frames", {"4"}, {}},
                          {"g1_flip_rate", {"12"}, {}},
                          {"child_id", {"smoke"}, {}}}),
        particle("spark", {{"emit_burst", {"12"}, {}},
                           {"speed", {"120"}, {}},
                           {"elastic", {"0.4"}, {}},
                           {"flags", {"EMITVECTOR"}, {}},
                           {"alpha_func", {"fade invert"}, {}},
                           {"graphic1", {"spark.tga", "additive"}, {}}}),
        particle("splash", {{"emit_burst", {"20"}, {}},
                            {"speed", {"60"}, {}},
                            {"spread", {"30"}, {}},
                            {"alpha_func", {"fade"}, {}},
                            {"graphic1", {"splash.tga", "blend"}, {}}}),
        particle("debris", {{"emit_burst", {"6"}, {}},
                            {"speed", {"90"}, {}},
                            {"bump_scale", {"1.0"}, {}},
                            {"move", {"NORMAL GRAVITATE"}, {}},
                            {"graphic1", {"debris.tga", "bump"}, {}}}),
        effect("Effect_Smoke", {"smoke"}),
        effect("Effect_Fire", {"fire"}),
        effect("Effect_Sparks", {"spark"}),
        effect("Effect_Splash", {"splash"}),
        effect("Effect_Debris", {"debris", "smoke"}),
        effect("stockeffect", {"smoke"}),
    };
    const char* small[] = {"smoke", "spark", "splash", "debris", "fire"};
    size_t i = 0;
    for (const std::string& name : stockEffectNames()) s.push_back(effect(name, {small[i++ % 5]}));
    const std::string text = makePtl(s);
    const std::string ptu = makePtl({effect("Effect_Extra", {"smoke"})});
    const std::string ptg = makePtl({effect("Effect_Extra", {"spark"})});
    return {
        {"ptl_sample.ptl", std::vector<uint8_t>(text.begin(), text.end()), false},
        {"ptl_extra.ptu",
         scramble ? scrambleText(ptu, kScrambleDefinitionSeed) : std::vector<uint8_t>(ptu.begin(), ptu.end()), false},
        {"ptl_extra.ptg", std::vector<uint8_t>(ptg.begin(), ptg.end()), false}};
}

void sample_AddParticleEntries(std::vector<PffWriterEntry>& entries) {
    for (PffWriterEntry& e : sample_ParticleFiles(true)) entries.push_back(std::move(e));
}

bool sample_AddParticleTextures(const std::string& dir) {
    const std::filesystem::path root = dir;
    std::error_code ec;
    std::filesystem::create_directories(root / "tga", ec);
    if (ec) return false;
    // The debris chip's heights: a rounded lump on a level face, lit as a lump rather than as the
    // light and dark squares a repeating wave gives.
    std::vector<uint8_t> heights;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const double r2 = ((x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5)) / (13.0 * 13.0);
            heights.push_back(uint8_t(r2 < 1.0 ? 128 + 110 * (1.0 - r2) : 128));
        }
    bool ok = put(root / "tga" / "smoke.tga", makeTgaArgb(64, 64, spot(64, 0xC0C0C0))) &&
              put(root / "tga" / "spark.tga", makeTgaRle(16, 16, spot(16, 0xFFE080))) &&
              put(root / "tga" / "splash.tga", makeTgaRle(32, 32, spot(32, 0xA0C8FF), 32)) &&
              put(root / "tga" / "debris.tga", makeTgaGrey(32, 32, heights));
    const uint32_t flames[4] = {0xFF4000, 0xFF6000, 0xFF8000, 0xFFA000};
    for (int f = 1; f <= 4; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "fire_0%d.tga", f);
        ok = ok && put(root / "tga" / name, makeTgaArgb(32, 32, spot(32, flames[f - 1])));
    }
    return ok;
}

bool sample_AddParticles(const std::string& dir) {
    const std::filesystem::path root = dir;
    std::error_code ec;
    std::filesystem::create_directories(root / "ptl", ec);
    if (ec || !sample_AddParticleTextures(dir)) return false;
    for (const PffWriterEntry& e : sample_ParticleFiles(false))
        if (!put(root / "ptl" / e.name, e.data)) return false;
    return true;
}

}  // namespace fixtures
