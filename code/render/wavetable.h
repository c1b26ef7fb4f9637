// The shared waveforms that animate mesh channels and the cinematics' noise: ten 256-byte
// tables (square, sine, cosine, triangle, ramp up, ramp down, smooth noise, half sine, pulse,
// beat) and their sampling by a 16.16 phase.
#pragma once

#include <cstdint>

class WaveTable {
public:
    enum : int32_t { SQUARE, SINE, COSINE, TRIANGLE, RAMP_UP, RAMP_DOWN, NOISE, HALF_SINE, PULSE, BEAT, COUNT };

    // Fills the tables; the smooth noise comes from a generator seeded with `seed`, and the fresh
    // noise of kind 6 from its continuation.
    explicit WaveTable(uint32_t seed = 1);

    // The waveform `kind` (low 4 bits) at `phase` (16.16, one cycle per 1.0): 0..0xFF00.
    // 1 square, 2 sine, 3 triangle, 4 ramp up, 5 ramp down, 6 fresh noise, 7 smooth noise
    // (interpolated), 8 half sine, 9 pulse, 10 beat (interpolated); 0 and 11..15 give 0.
    int32_t Sample(int32_t kind, int32_t phase);

    const uint8_t* Table(int32_t index) const { return table_[index]; }

private:
    uint32_t next();  // 15-bit values of a linear congruential generator

    uint8_t table_[COUNT][256];
    uint32_t state_;
};

// The program's shared instance (built on first use with seed 1).
WaveTable& wave_Shared();
// Hands the shared instance's sampling to the model system's channels.
void wave_Install();
