// Mixing 24 busy channels for one second of 22050 Hz output, stereo and six channels; the goal is
// a stated multiple of real time (x_realtime), so this bench has no reference of its own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/audio.h"
#include "engine/mem.h"
#include "engine/mixer.h"
#include "platform/audio_out.h"
#include "wav_writer.h"

static void mixOneSecond(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    audio_SetOutputBackend(plat_AudioOutNull());
    audio_SetOutputChannels(channels);
    audio_Start();
    std::vector<Aud1Sound*> sounds;
    for (int ch = 0; ch < AUDIO_CHANNELS; ++ch) {
        std::vector<int16_t> wave(30000);
        for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int16_t>(3000 * std::sin(i * 0.01 * (ch + 1)));
        // Rates from 11025 to 44100 Hz, some 8-bit, all with reverb send.
        const uint32_t rate = 11025u * (1 + ch % 4);
        const fixtures::Bytes image = ch % 3 == 0
                                          ? fixtures::wavPcm8(std::vector<uint8_t>(30000, uint8_t(128 + ch)), 1, rate)
                                          : fixtures::wavPcm16(wave, 1, rate);
        void* block = mem_AllocNamed(image.size(), 0, 0, "bench");
        std::memcpy(block, image.data(), image.size());
        sounds.push_back(audio_ConvertSoundImage(block, static_cast<int32_t>(image.size()), "bench.wav"));
        audio_PlayLooped(sounds.back(), ch * 10, 200, 100, 0x10000 + ch * 512, ch);
    }
    audio_SetReverbPreset(0);
    std::vector<uint8_t> out(static_cast<size_t>(2 * channels) * AUDIO_OUTPUT_RATE);
    for (auto _ : state) {
        benchmark::DoNotOptimize(audio_Mix(out.data(), static_cast<uint32_t>(out.size())));
        benchmark::ClobberMemory();
    }
    // Seconds of output mixed per second of CPU time: how many times faster than real time.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    audio_StopAll();
    audio_Stop();
    for (Aud1Sound* s : sounds) mem_Free(s);
}
BENCHMARK(mixOneSecond)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond);
