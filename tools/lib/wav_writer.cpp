/*
 * Builds sound files in memory, byte by byte in little-endian order. The WAVE writers encode the
 * samples, wrap them in chunks and join these under one RIFF head, while the AUD1 and SAMP writers
 * put a shared 16-byte head before raw samples. The IMA encoders work by running the engine's own
 * decoder on candidate codes, so encoder and decoder state stay in step within a block.
 */
#include "wav_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/audio.h"
#include "engine/bytes.h"
#include "fixed_field.h"

namespace fixtures {

namespace {

void append(Bytes& out, const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}
void appendU16(Bytes& out, uint16_t v) {
    uint8_t b[2];
    put_u16le(b, v);
    append(out, b, 2);
}
void appendU32(Bytes& out, uint32_t v) {
    uint8_t b[4];
    put_u32le(b, v);
    append(out, b, 4);
}

// The code whose decoding lands nearest the target; the state moves on with it.
unsigned encodeOne(ImaState* st, int target) {
    unsigned best = 0;
    int bestErr = 1 << 30;
    // Each of the 16 codes is tried on a copy of the state, so a rejected code leaves no trace.
    // The strict comparison keeps the lowest code on a tie.
    for (unsigned code = 0; code < 16; ++code) {
        ImaState trial = *st;
        int err = std::abs(audio_ImaDecode(&trial, code) - target);
        if (err < bestErr) best = code, bestErr = err;
    }
    // Decoding the winner once more on the real state carries its sample and step index to the
    // next code.
    audio_ImaDecode(st, best);
    return best;
}

void appendImaHead(Bytes& out, const ImaState& st) {
    appendU16(out, static_cast<uint16_t>(st.sample));
    out.push_back(static_cast<uint8_t>(st.index));
    out.push_back(0);
}

// The tag must hold at least four characters, as exactly four are copied. The last of the 16 bytes
// is 1 for 16-bit samples and 0 for 8-bit ones.
Bytes aud1Head(const char* tag, uint32_t count, uint32_t step, bool wide) {
    Bytes out(tag, tag + 4);
    appendU32(out, count);
    appendU32(out, step);
    out.insert(out.end(), {0, 0, 0, static_cast<uint8_t>(wide ? 1 : 0)});
    return out;
}

}  // namespace

Bytes wavChunk(const std::string& id, const Bytes& body) {
    checkFieldFits("wave chunk id", id, 4);
    Bytes out(id.begin(), id.end());
    // Short ids are filled with blanks. The size that follows counts the body alone, not these 8
    // head bytes.
    out.resize(4, ' ');
    appendU32(out, static_cast<uint32_t>(body.size()));
    append(out, body.data(), body.size());
    return out;
}

Bytes wavFmtChunk(const WavFormat& f) {
    Bytes body;
    // For PCM this is the size of one frame: 2 channels of 16 bits give 4. IMA uses the fixed
    // block size that imaEncodeMono fills.
    const uint16_t align = static_cast<uint16_t>(f.tag == 0x11 ? 512 : f.channels * f.bits / 8);
    appendU16(body, f.tag);
    appendU16(body, f.channels);
    appendU32(body, f.rate);
    appendU32(body, f.rate * align);
    appendU16(body, align);
    appendU16(body, f.bits);
    return wavChunk("fmt ", body);
}

Bytes wavFactChunk(uint32_t samples) {
    Bytes body;
    appendU32(body, samples);
    return wavChunk("fact", body);
}

Bytes wavFile(const std::vector<Bytes>& chunks) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks) append(body, c.data(), c.size());
    Bytes out{'R', 'I', 'F', 'F'};
    // The RIFF size covers "WAVE" and all chunks but not its own 8 bytes. Ten 8-bit samples give 4
    // + 24 + 18 = 46 in a file of 54 bytes.
    appendU32(out, static_cast<uint32_t>(body.size()));
    append(out, body.data(), body.size());
    return out;
}

Bytes wavPcm16(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate) {
    Bytes data;
    for (int16_t s : samples) appendU16(data, static_cast<uint16_t>(s));
    return wavFile({wavFmtChunk({1, channels, rate, 16}), wavChunk("data", data)});
}

Bytes wavPcm8(const std::vector<uint8_t>& samples, uint16_t channels, uint32_t rate) {
    return wavFile({wavFmtChunk({1, channels, rate, 8}), wavChunk("data", samples)});
}

Bytes imaEncodeMono(const std::vector<int16_t>& samples) {
    Bytes out;
    ImaState st;
    // A block holds one sample in its 4-byte head and 1016 as half-byte codes in 508 bytes, which
    // makes 1017 samples in 512 bytes. The head restarts the sample exactly, so coding errors do
    // not pass into the next block; the step index runs on.
    for (size_t at = 0; at < samples.size(); at += 1017) {
        st.sample = samples[at];
        appendImaHead(out, st);
        const size_t end = std::min(samples.size(), at + 1017);
        for (size_t i = at + 1; i < end; i += 2) {
            unsigned lo = encodeOne(&st, samples[i]);
            // The earlier sample goes in the low half and must be encoded first, since the state
            // moves with each code. Only the last block can have an odd number of codes; its spare
            // half is 0.
            unsigned hi = i + 1 < end ? encodeOne(&st, samples[i + 1]) : 0;
            out.push_back(static_cast<uint8_t>(lo | (hi << 4)));
        }
    }
    return out;
}

Bytes wavImaMono(const std::vector<int16_t>& samples, uint32_t rate) {
    // The fact chunk keeps the true length, which the data size cannot tell: 1019 and 1020 samples
    // both encode to 517 bytes.
    return wavFile({wavFmtChunk({0x11, 1, rate, 4}), wavFactChunk(static_cast<uint32_t>(samples.size())),
                    wavChunk("data", imaEncodeMono(samples))});
}

Bytes imaEncodeStereo(const std::vector<int16_t>& left, const std::vector<int16_t>& right) {
    Bytes out;
    const std::vector<int16_t>* side[2] = {&left, &right};
    // Reading past the end of a side gives silence, which fills up the shorter side and the last
    // block.
    auto sample = [&](int s, size_t i) { return i < side[s]->size() ? (*side[s])[i] : int16_t(0); };
    const size_t total = std::max(left.size(), right.size());
    ImaState st[2];
    for (size_t at = 0; at < total; at += 1017) {
        st[0].sample = sample(0, at);
        st[1].sample = sample(1, at);
        appendImaHead(out, st[0]);
        appendImaHead(out, st[1]);
        // After two 4-byte heads come 127 groups of 4 bytes for the left side and 4 for the right:
        // 8 + 127 * 8 = 1024. Each side has its own state, so alternating between them does not
        // disturb the prediction.
        for (size_t group = 0; group < 127; ++group)
            for (int s = 0; s < 2; ++s)
                for (size_t k = 0; k < 4; ++k) {
                    const size_t i = at + 1 + group * 8 + k * 2;
                    unsigned lo = encodeOne(&st[s], sample(s, i));
                    unsigned hi = encodeOne(&st[s], sample(s, i + 1));
                    out.push_back(static_cast<uint8_t>(lo | (hi << 4)));
                }
    }
    return out;
}

Bytes aud1Sound16(const std::vector<int16_t>& samples, uint32_t step) {
    Bytes out = aud1Head("AUD1", static_cast<uint32_t>(samples.size()), step, true);
    for (int16_t s : samples) appendU16(out, static_cast<uint16_t>(s));
    // The guard repeats the first four samples and is not part of the count in the head. The
    // remainder handles shorter sounds: three samples a, b, c are followed by a, b, c, a. An empty
    // sound gets four zeros.
    for (size_t i = 0; i < 4; ++i)
        appendU16(out, static_cast<uint16_t>(samples.empty() ? 0 : samples[i % samples.size()]));
    return out;
}

Bytes sampSound(const std::vector<uint8_t>& samples, uint32_t step) {
    Bytes out = aud1Head("SAMP", static_cast<uint32_t>(samples.size()), step, false);
    append(out, samples.data(), samples.size());
    return out;
}

}  // namespace fixtures
