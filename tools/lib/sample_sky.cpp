// The sample sky and foliage (see sample_sky.h).
#include "sample_sky.h"

#include <cmath>

#include "image_fixtures.h"
#include "model_writer.h"
#include "render_textures.h"

namespace fixtures {

std::vector<uint32_t> sky_CloudPixels(int size, uint32_t seed) {
    std::vector<float> cover(size_t(size) * size, 0.0f);
    // This shift-and-xor generator would stay at zero for ever if it started there, so the lowest
    // bit is forced on. An even seed therefore gives the same map as the next odd one (6 and 7
    // match), while 7 and 11 differ.
    uint32_t s = seed | 1u;
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    };
    for (int puff = 0; puff < 12; ++puff) {
        const int cx = int(next() % uint32_t(size)), cy = int(next() % uint32_t(size));
        // The radius runs from 0.08 to 0.179 of the side: about 5 to 11 pixels on a 64-pixel map.
        const float r = float(size) * (0.08f + float(next() % 100) / 1000.0f);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // Distances wrap so the map tiles without a seam.
                int dx = std::abs(x - cx), dy = std::abs(y - cy);
                // With size 64, a centre at column 2 and a pixel at 62 are 60 apart directly but 4
                // apart across the edge, and the smaller counts.
                dx = std::min(dx, size - dx);
                dy = std::min(dy, size - dy);
                const float d = std::sqrt(float(dx * dx + dy * dy)) / r;
                if (d < 1.0f) cover[size_t(y) * size + x] += 1.0f - d;
            }
    }
    std::vector<uint32_t> px(cover.size());
    for (size_t i = 0; i < px.size(); ++i) {
        // Overlapping puffs add up past 1, and without this limit the mix would overshoot the
        // cloud colour and spill into the neighbouring channel.
        const float c = std::min(cover[i], 1.0f);
        auto mix = [c](int sky, int cloud) { return uint32_t(float(sky) + (float(cloud) - float(sky)) * c); };
        px[i] = mix(90, 250) << 16 | mix(120, 250) << 8 | mix(180, 255);
    }
    return px;
}

void sample_AddSky(std::vector<PffWriterEntry>& entries) {
    entries.push_back({"cld_day1.pcx", makePcx24(64, 64, sky_CloudPixels(64, 7)), false});
    entries.push_back({"cld_day1b.pcx", makePcx24(64, 64, sky_CloudPixels(64, 11)), false});
    const struct {
        const char* model;
        const char* texture;
        float size;
        uint32_t colour;
    } sprites[] = {{"fsun.3di", "fsun.tga", 4.0f, kSampleSunColor},
                   {"fglare.3di", "fglare.tga", 12.0f, 0x80FFFFE0},
                   {"fstar.3di", "fstar.tga", 1.0f, 0xFFE0E0FF},
                   {"upl.3di", "upl.tga", 1.0f, 0xFFFFE080}};
    for (const auto& s : sprites) {
        // The model refers to its picture by name, so the texture entry below must carry the same
        // string.
        entries.push_back({s.model, mdl_Write(mdl_SkySprite(s.size, s.texture)), false});
        entries.push_back({s.texture, makeTgaArgb(8, 8, std::vector<uint32_t>(64, s.colour)), false});
    }
    entries.push_back({"bush.3di", mdl_Write(mdl_FoliagePlant(0.6f, 1.5f, "bush.tga")), false});
    entries.push_back({"bush.tga", makeTgaArgb(8, 8, std::vector<uint32_t>(64, kSampleFoliageColor)), false});
}

}  // namespace fixtures
