/*
 * Fills ten 256-entry byte waveforms once, in the constructor, and reads them back by a phase
 * whose bits 8 to 15 pick the entry and bits 0 to 7 the fraction towards the next. Table building
 * and sampling share one generator state: the smooth noise takes its first 256 values, and each
 * fresh noise sample advances it further, so sampling can change the object. The model system is
 * handed a function that forwards to the one shared instance.
 */
#include "render/wavetable.h"

#include <cmath>

#include "gfx/model_material.h"

namespace {
constexpr double kStep256 = 0.024543692606171875;  // 2 pi / 256
constexpr double kStep128 = 0.04908738521234375;   // 2 pi / 128
constexpr double kStep512 = 0.012271846303085938;  // 2 pi / 512
constexpr double kBeat = 0.17180584824320314;
}  // namespace

uint32_t WaveTable::next() {
    state_ = state_ * 214013u + 2531011u;
    return (state_ >> 16) & 0x7FFF;
}

WaveTable::WaveTable(uint32_t seed) : state_(seed) {
    for (int i = 0; i < 256; ++i) {
        const double d = i;
        table_[SQUARE][i] = i < 128 ? 255 : 0;
        // The sum lies in 0..2, so the product stays within 0..255 and the cast cannot overflow;
        // entry 0 becomes 127.
        table_[SINE][i] = static_cast<uint8_t>((std::sin(d * kStep256) + 1) * 127.5);
        table_[COSINE][i] = static_cast<uint8_t>((std::cos(d * kStep256) + 1) * 127.5);
        table_[TRIANGLE][i] = static_cast<uint8_t>(i < 128 ? 2 * i : (255 - i) * 2);
        table_[RAMP_UP][i] = static_cast<uint8_t>(i);
        table_[RAMP_DOWN][i] = static_cast<uint8_t>(255 - i);
        table_[HALF_SINE][i] = i < 128 ? static_cast<uint8_t>(std::sin(d * kStep256) * 255) : 0;
        table_[PULSE][i] = i < 64 ? static_cast<uint8_t>(std::sin(d * kStep128) * 255) : 0;
        table_[BEAT][i] = static_cast<uint8_t>((std::sin(d * kStep512) * std::sin(d * kBeat) + 1) * 127.5);
    }
    // Smooth noise: random values, every even one replaced by the mean of its neighbours, then
    // smoothed twice with (1, 2, 1); the sum of 16 weights of 12-bit values fits 16 bits.
    int32_t a[256], b[256];
    for (int32_t& v : a) v = static_cast<int32_t>(next() & 0xFFF);
    // Working in place is sound because the neighbours of an even entry are odd and stay untouched
    // here. The mask wraps entry 0 round to entry 255, so the noise loops without a seam.
    for (int j = 0; j < 256; j += 2) a[j] = (a[(j - 1) & 255] + a[(j + 1) & 255]) >> 1;
    for (int j = 0; j < 256; ++j) b[j] = a[(j - 1) & 255] + 2 * a[j] + a[(j + 1) & 255];
    for (int j = 0; j < 256; ++j) a[j] = b[(j - 1) & 255] + 2 * b[j] + b[(j + 1) & 255];
    for (int j = 0; j < 256; ++j) table_[NOISE][j] = static_cast<uint8_t>(a[j] >> 8);
}

int32_t WaveTable::Sample(int32_t kind, int32_t phase) {
    const uint32_t p = static_cast<uint32_t>(phase);
    const int32_t i = static_cast<int32_t>((p >> 8) & 255), f = static_cast<int32_t>(p & 255);
    // For entries 100 and 104 at f = 128 this gives 4 * 128 + 25600 = 26112, which is 102 * 256.
    auto lerp = [&](const uint8_t* n) { return (n[(i + 1) & 255] - n[i]) * f + (n[i] << 8); };
    switch (kind & 15) {
    case 1: return table_[SQUARE][i] << 8;
    case 2: return table_[SINE][i] << 8;
    case 3: return table_[TRIANGLE][i] << 8;
    case 4: return table_[RAMP_UP][i] << 8;
    case 5: return table_[RAMP_DOWN][i] << 8;
    // The phase plays no part here, so two calls with the same phase differ.
    case 6: return static_cast<int32_t>(next() & 0xFFF) << 4;
    case 7: return lerp(table_[NOISE]);
    case 8: return table_[HALF_SINE][i] << 8;
    case 9: return table_[PULSE][i] << 8;
    case 10: return lerp(table_[BEAT]);
    default: return 0;
    }
}

WaveTable& wave_Shared() {
    static WaveTable shared;
    return shared;
}

void wave_Install() {
    model_SetWaveSampler([](int32_t kind, int32_t phase) { return wave_Shared().Sample(kind, phase); });
}
