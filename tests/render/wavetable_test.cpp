// The waveforms: table contents at their corners, each kind of Sample, the interpolation of the
// noise kinds, and that the same seed gives the same noise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render/wavetable.h"

TEST(WaveTable, TablesAndSamples) {
    WaveTable w(1);
    struct Case {
        int32_t kind, phase, want;
    };
    const Case cases[] = {
        {2, 0x4000, 0xFF00},  // sine[64] = trunc(2 x 127.5)
        {2, 0xC000, 0},       // sine[192] = trunc(0)
        {2, 0, 127 << 8},     // sine[0]
        {1, 0x7F00, 0xFF00},
        {1, 0x8000, 0},
        {3, 0x7F00, 254 << 8},
        {3, 0x8000, 254 << 8},
        {3, 0xFF00, 0},
        {4, 0x1234, 0x12 << 8},
        {5, 0x1234, (255 - 0x12) << 8},
        {8, 0x4000, 255 << 8},
        {8, 0x8000, 0},
        {9, 0x2000, 255 << 8},
        {9, 0x4000, 0},
        {2 + 16, 0x4000, 0xFF00},  // only the low 4 bits choose the kind
        {0, 0x4000, 0},
        {11, 0x4000, 0},
        {12, 0x4000, 0},
        {15, 0x4000, 0},
        {4, 0x10000 + 0x1234, 0x12 << 8},  // one cycle per 1.0
    };
    for (const Case& c : cases) EXPECT_EQ(c.want, w.Sample(c.kind, c.phase)) << c.kind << " " << c.phase;
    EXPECT_EQ(255, w.Table(WaveTable::COSINE)[0]);
    // The beat table at 128: sin(pi/2) x sin(128 x 0.1718...) + 1, x 127.5.
    EXPECT_EQ(uint8_t((std::sin(128 * 0.012271846303085938) * std::sin(128 * 0.17180584824320314) + 1) * 127.5),
              w.Table(WaveTable::BEAT)[128]);
}

TEST(WaveTable, NoiseIsSmoothInterpolatedAndSeeded) {
    WaveTable a(7), b(7), c(8);
    const uint8_t* n = a.Table(WaveTable::NOISE);
    EXPECT_EQ(0, std::memcmp(n, b.Table(WaveTable::NOISE), 256));
    EXPECT_NE(0, std::memcmp(n, c.Table(WaveTable::NOISE), 256));
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(n[i] << 8, a.Sample(7, i << 8));
        // halfway between two entries
        EXPECT_EQ((n[(i + 1) & 255] - n[i]) * 128 + (n[i] << 8), a.Sample(7, (i << 8) + 128));
    }
    for (int k = 0; k < 100; ++k) {
        const int32_t v = a.Sample(6, 0);
        EXPECT_EQ(0, v & 15);
        EXPECT_LE(v, 0xFFF0);
    }
}
