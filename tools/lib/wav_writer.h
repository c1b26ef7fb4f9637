// Writers of small sound files for tests, benchmarks and the sample data: RIFF/WAVE with PCM or
// mono IMA ADPCM, "AUD1" and "SAMP" sounds, and stereo IMA ADPCM stream blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

struct WavFormat {
    uint16_t tag = 1;  // 1 PCM, 0x11 IMA ADPCM
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
};

// One chunk: id, size, body (no pad byte).
Bytes wavChunk(const std::string& id, const Bytes& body);
Bytes wavFmtChunk(const WavFormat& f);
// "fact" holding a sample count.
Bytes wavFactChunk(uint32_t samples);
// "RIFF", size, "WAVE", then the chunks in order.
Bytes wavFile(const std::vector<Bytes>& chunks);

// Whole PCM files: fmt then data. Samples are interleaved when channels > 1.
Bytes wavPcm16(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate);
Bytes wavPcm8(const std::vector<uint8_t>& samples, uint16_t channels, uint32_t rate);

// Mono IMA ADPCM in 512-byte blocks, each head with the exact sample and the running step index;
// the last block is cut after its final code.
Bytes imaEncodeMono(const std::vector<int16_t>& samples);
// A mono IMA ADPCM file: fmt (4 bits), fact, data.
Bytes wavImaMono(const std::vector<int16_t>& samples, uint32_t rate);
// Stereo IMA ADPCM stream blocks of 1024 bytes, 1017 samples a side each; both sides are cut
// or zero-padded to whole blocks.
Bytes imaEncodeStereo(const std::vector<int16_t>& left, const std::vector<int16_t>& right);

// A 16-bit "AUD1" sound with its guard.
Bytes aud1Sound16(const std::vector<int16_t>& samples, uint32_t step);
// A "SAMP" sound of unsigned 8-bit samples, without a guard.
Bytes sampSound(const std::vector<uint8_t>& samples, uint32_t step);

}  // namespace fixtures
