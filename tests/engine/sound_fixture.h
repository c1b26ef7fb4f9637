// Helpers shared by the sound tests: a started mixer on the null output, sounds made from fixture
// images, and mixed frames read back as 16-bit words.
#pragma once

#include <cstring>
#include <vector>

#include "engine/audio.h"
#include "engine/mem.h"
#include "engine/mixer.h"
#include "engine/sys.h"
#include "platform/audio_out.h"
#include "wav_writer.h"

namespace soundtest {

// Fresh mixer state with `channels` outputs on the null backend, opened for an active window.
inline void startMixer(int channels = 2) {
    sys_State.active = 1;
    audio_SetOutputBackend(plat_AudioOutNull());
    audio_SetOutputChannels(channels);
    audio_Start();
}

// A sound converted from an image copied into a heap block; null when not convertible.
inline Aud1Sound* convert(const fixtures::Bytes& image, const char* name = "test.wav") {
    void* block = mem_AllocNamed(image.size(), 0, 0, "test sound");
    std::memcpy(block, image.data(), image.size());
    return audio_ConvertSoundImage(block, static_cast<int32_t>(image.size()), name);
}

inline const uint8_t* bytes(const Aud1Sound* s) { return reinterpret_cast<const uint8_t*>(s); }

// Mixes `frames` frames and returns their words (2 or 6 a frame).
inline std::vector<int16_t> mix(size_t frames) {
    const size_t frameBytes = static_cast<size_t>(audio_FrameBytes());
    std::vector<uint8_t> raw(frames * frameBytes);
    const uint32_t n = audio_Mix(raw.data(), static_cast<uint32_t>(raw.size()));
    std::vector<int16_t> words(n / 2);
    std::memcpy(words.data(), raw.data(), n);
    return words;
}

// Registers with the volume as low-frequency level, as every caller gives them.
inline MixRegisters regs(int pan, int volume, int send = 0, uint32_t rate = 0x10000) {
    return MixRegisters{rate, uint8_t(pan), uint8_t(volume), uint8_t(volume), uint8_t(send)};
}

// A sound that holds one value for `count` samples at 22050 Hz.
inline Aud1Sound* dcSound(int16_t value, size_t count) {
    return convert(fixtures::aud1Sound16(std::vector<int16_t>(count, value), 0x10000000));
}

}  // namespace soundtest
