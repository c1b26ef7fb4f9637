/*
 * Makes short mono sounds by arithmetic alone and packs them into one bank. The bank builder walks
 * the table of sets, has each name's samples made by sampleGameSound, wraps them as a WAV and ties
 * the set to its sound by a running id. The table and the chain of names in sampleGameSound have
 * to agree, since a name without a branch yields an empty sound. Nothing is kept between calls:
 * each noise sound starts its own generator from a fixed seed.
 */
#include "sample_sounds.h"

#include <algorithm>
#include <cmath>

#include "sndtrig_writer.h"
#include "wav_writer.h"

namespace fixtures {

namespace {

constexpr double kSoundRate = 22050.0;

// A repeatable noise source, so the sample data is the same on every run.
struct SoundNoise {
    // A state of zero would stay zero, so seeds must not be zero.
    uint32_t state = 0x1234567u;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

// The clamp lets callers use gains above 1: loud peaks flatten at 32000 instead of wrapping round
// in 16 bits.
int16_t soundSample(double v) { return static_cast<int16_t>(std::clamp(v, -1.0, 1.0) * 32000.0); }

// A noise burst: a short rise, then an exponential fall; `smooth` (0..1] is a one-pole low pass
// (1 lets the noise through as it is, lower is duller).
std::vector<int16_t> soundBurst(double seconds, double attack, double decay, double smooth, double gain,
                                uint32_t seed) {
    SoundNoise noise{seed};
    std::vector<int16_t> out(static_cast<size_t>(seconds * kSoundRate));
    double y = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        // The first sample has t = 0 and is silent; attack must be above zero, or it would be 0 /
        // 0.
        const double env = std::min(1.0, t / attack) * std::exp(-t / decay);
        // A low smooth also shrinks the noise's swing, which a gain above 1 makes up for.
        y += smooth * (noise.next() - y);
        out[i] = soundSample(y * env * gain);
    }
    return out;
}

// A burst: a low falling tone with dull noise over it.
std::vector<int16_t> soundBlast() {
    SoundNoise noise{0xB1A57u};
    std::vector<int16_t> out(static_cast<size_t>(0.9 * kSoundRate));
    double y = 0.0;
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        const double env = std::min(1.0, t / 0.004) * std::exp(-t / 0.3);
        y += 0.06 * (noise.next() - y);
        // The tone falls from 90 Hz towards 40 Hz. Summing the phase step by step keeps the wave
        // unbroken while its frequency changes.
        phase += 2.0 * M_PI * (40.0 + 50.0 * std::exp(-t / 0.08)) / kSoundRate;
        out[i] = soundSample((0.6 * std::sin(phase) + 2.5 * y) * env);
    }
    return out;
}

// Clicks: a short square pulse at each start time (seconds).
std::vector<int16_t> soundClicks(std::initializer_list<double> starts, double pitch, double seconds) {
    std::vector<int16_t> out(static_cast<size_t>(seconds * kSoundRate));
    for (double start : starts) {
        const size_t from = static_cast<size_t>(start * kSoundRate);
        const size_t length = static_cast<size_t>(0.006 * kSoundRate);
        // A pulse lasts 132 samples and is cut off where the buffer ends.
        for (size_t i = 0; i < length && from + i < out.size(); ++i) {
            const double t = static_cast<double>(i) / kSoundRate;
            const double square = std::fmod(t * pitch, 1.0) < 0.5 ? 1.0 : -1.0;
            // Samples are replaced, not added, so where two clicks overlap the later one wins.
            out[from + i] = soundSample(0.7 * square * std::exp(-t / 0.002));
        }
    }
    return out;
}

struct SampleSoundDef {
    const char* set;     // the set and its one sound share the name
    int32_t range;       // world units
    int32_t pitchRange;  // 16.16 random spread
};

// A row's position becomes its sound's id in the bank.
const SampleSoundDef kSampleSoundSets[] = {
    {kSampleShotRifle, 150, 0x800}, {kSampleShotPistol, 80, 0x800}, {kSampleShotShotgun, 120, 0x800},
    {kSampleShotLauncher, 150, 0},  {kSampleReload, 15, 0},         {kSampleSwitch, 10, 0},
    {kSampleThrow, 10, 0},          {kSampleImpact, 40, 0x1000},    {kSampleImpactFlesh, 30, 0x1000},
    {kSampleBlast, 300, 0x800},     {"FS_DIRT_L", 20, 0x1000},      {"FS_DIRT_R", 20, 0x1000},
    {"PUP_EMPTY", 10, 0},
};

}  // namespace

std::vector<int16_t> sampleGameSound(const std::string& name) {
    if (name == kSampleShotRifle) return soundBurst(0.18, 0.0015, 0.045, 0.9, 1.6, 0x51F1Eu);
    if (name == kSampleShotPistol) return soundBurst(0.12, 0.001, 0.03, 1.0, 1.3, 0x915701u);
    if (name == kSampleShotShotgun) return soundBurst(0.3, 0.002, 0.08, 0.6, 2.0, 0x5806u);
    if (name == kSampleShotLauncher) return soundBurst(0.5, 0.02, 0.15, 0.3, 2.0, 0x1A0Cu);
    if (name == kSampleReload) return soundClicks({0.0, 0.18, 0.26}, 1800.0, 0.3);
    if (name == kSampleSwitch) return soundClicks({0.0, 0.05}, 1200.0, 0.1);
    if (name == kSampleThrow) return soundBurst(0.2, 0.05, 0.06, 0.2, 1.0, 0x7480u);
    if (name == kSampleImpact) return soundBurst(0.06, 0.0005, 0.012, 0.7, 1.0, 0x1D1Bu);
    if (name == kSampleImpactFlesh) return soundBurst(0.08, 0.001, 0.02, 0.2, 1.5, 0xF1E5u);
    if (name == kSampleBlast) return soundBlast();
    if (name == "FS_DIRT_L") return soundBurst(0.07, 0.004, 0.02, 0.15, 1.2, 0xF00Du);
    // Only the seed differs from the left foot, so the steps are alike but not identical.
    if (name == "FS_DIRT_R") return soundBurst(0.07, 0.004, 0.02, 0.15, 1.2, 0xF00Eu);
    if (name == "PUP_EMPTY") return soundClicks({0.0}, 900.0, 0.05);
    return {};
}

std::vector<uint8_t> sampleGameSoundBank() {
    SndTrigBankSpec bank;
    bank.newer = false;
    // One byte holds the id, so more than 256 rows would repeat ids.
    uint8_t id = 0;
    for (const SampleSoundDef& d : kSampleSoundSets) {
        bank.sounds.push_back({d.set, id, "", wavPcm16(sampleGameSound(d.set), 1, 22050)});
        SndTrigLayerSpec layer;
        // The layer's range has 16 bits, so a table range above 65535 would be cut here though not
        // in the set.
        layer.range = static_cast<uint16_t>(d.range);
        layer.members = {SndTrigMemberSpec{id}};
        bank.sets.push_back({d.set, 0x10000, d.pitchRange, d.range, 0, {layer}});
        ++id;
    }
    return sndtrigBank(bank);
}

void sample_AddGameSounds(std::vector<PffWriterEntry>& entries) {
    entries.push_back({"kqvgame.lwf", sampleGameSoundBank(), false});
}

}  // namespace fixtures
