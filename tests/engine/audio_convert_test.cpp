/*
 * Feeds sound images built in memory to convert() and checks what comes back: a 16-byte "AUD1"
 * head, its samples, then four guard samples. The builders come from the fixtures namespace,
 * expectSound() judges head and guard, and sampleAt() reads single samples in either width.
 * Refused images must give null and a line on stderr, so those tests capture stderr around the
 * call. The IMA decoder is first stepped by hand and then run over a whole ADPCM file, and the
 * last test loads from disk through audio_LoadWav().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/bytes.h"
#include "scratch.h"
#include "sound_fixture.h"

using fixtures::Bytes;
using namespace soundtest;

namespace {

// Neighbouring values differ by stepBy, so a skipped, doubled or shifted sample shows in a
// comparison. ramp(1000) ends at 100 + 7 * 999 = 7093; with the defaults the values fit int16_t up
// to n = 4667.
std::vector<int16_t> ramp(size_t n, int start = 100, int stepBy = 7) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(start + stepBy * static_cast<int>(i));
    return v;
}

// Byte 15 of the head picks the width: nonzero means 16-bit little-endian samples, zero means
// signed bytes. The index is not checked against the count, which lets expectSound() read the
// guard.
int16_t sampleAt(const Aud1Sound* s, int64_t i) {
    const uint8_t* b = bytes(s);
    return b[15] ? get_i16le(b + 16 + 2 * i) : static_cast<int8_t>(b[16 + i]);
}

// Expects the head fields and that the four samples after the data repeat the first four.
void expectSound(const Aud1Sound* s, uint32_t count, uint32_t step, bool wide) {
    // Stops before the head is read from a null sound; the return leaves this helper alone, not
    // the calling test.
    ASSERT_NE(nullptr, s);
    const uint8_t* b = bytes(s);
    EXPECT_EQ(0, std::memcmp(b, "AUD1", 4));
    EXPECT_EQ(count, get_u32le(b + 4));
    EXPECT_EQ(step, get_u32le(b + 8));
    EXPECT_EQ(0, b[12]);
    EXPECT_EQ(0, b[13]);
    EXPECT_EQ(wide, b[15] != 0);
    // The modulo covers short sounds: with count 5, samples 5 to 8 must equal 0 to 3; with count
    // 1, samples 1 to 4 must equal sample 0. A count of zero skips the loop, as the modulo would
    // divide by zero.
    for (uint32_t i = 0; i < 4 && count > 0; ++i) EXPECT_EQ(sampleAt(s, i % count), sampleAt(s, count + i)) << i;
}

// Stores the low byte first, as WAV data does: 107 becomes 6B 00 and -1 becomes FF FF.
Bytes pcm16Data(const std::vector<int16_t>& v) {
    Bytes d;
    for (int16_t s : v) d.push_back(uint8_t(s)), d.push_back(uint8_t(uint16_t(s) >> 8));
    return d;
}

}  // namespace

// The step is rate / 22050 in units of 2^28, rounded: 8000 * 2^28 / 22050 = 97391548.66 gives
// 97391549, which a truncating division would miss by one.
TEST(SoundConvert, AudHeadLayoutIsSixteenBytesAndStepsFollowTheRate) {
    const struct {
        uint32_t rate;
        uint32_t step;
    } cases[] = {{22050, 0x10000000}, {11025, 0x08000000}, {44100, 0x20000000}, {8000, 97391549}};
    for (const auto& c : cases) {
        Aud1Sound* s = convert(fixtures::wavPcm16(ramp(8), 1, c.rate));
        expectSound(s, 8, c.step, true);
        EXPECT_EQ(16, sampleAt(s, 0) - 84) << c.rate;  // samples begin right after the 16-byte head
        mem_Free(s);
    }
}

TEST(SoundConvert, PcmKeepsTheFirstChannel) {
    // A stereo 16-bit file of 1000 frames holds the left side.
    std::vector<int16_t> left = ramp(1000), inter;
    // The right side is a constant -1, a value the rising left ramp does not take, so a sample
    // from the wrong channel fails the comparison.
    for (int16_t l : left) inter.push_back(l), inter.push_back(-1);
    Aud1Sound* s = convert(fixtures::wavPcm16(inter, 2, 22050));
    expectSound(s, 1000, 0x10000000, true);
    for (int i = 0; i < 1000; i += 111) EXPECT_EQ(left[i], sampleAt(s, i));
    mem_Free(s);

    // 8-bit: unsigned bytes become signed; stereo keeps every other byte.
    s = convert(fixtures::wavPcm8({0, 128, 255, 129, 1}, 1, 11025));
    expectSound(s, 5, 0x08000000, false);
    // Conversion subtracts 128, so the middle value 128 becomes 0 and the ends become -128 and
    // 127.
    const int expected[] = {-128, 0, 127, 1, -127};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(expected[i], sampleAt(s, i));
    mem_Free(s);
    s = convert(fixtures::wavPcm8({10, 200, 20, 200, 30, 200}, 2, 22050));
    expectSound(s, 3, 0x10000000, false);
    // The second frame's left byte gives -108; its right byte, 200, would give 72.
    EXPECT_EQ(20 - 128, sampleAt(s, 1));
    mem_Free(s);
}

// The cases pin the order, fmt once and then a data chunk that holds bytes, and two limits: a
// chunk stepped over may have 2048 bytes, and data must come within the first twelve chunks.
TEST(SoundConvert, ChunkWalk) {
    const Bytes fmt = fixtures::wavFmtChunk({1, 1, 22050, 16});
    const Bytes data = fixtures::wavChunk("data", pcm16Data(ramp(4)));
    auto junk = [](size_t n) { return fixtures::wavChunk("junk", Bytes(n, 0x55)); };
    Bytes list = fixtures::wavChunk("LIST", Bytes{'I', 'N', 'F', 'O'});
    list = Bytes(list.begin(), list.begin() + 12);  // the list head only; its items follow as chunks
    const std::vector<Bytes> twelveJunk(12, junk(4));
    // fmt, ten junk chunks and data make twelve, so data is the last chunk still looked at; the
    // extra junk chunk in tooMany makes it the thirteenth.
    std::vector<Bytes> elevenThenData(10, junk(4));
    elevenThenData.insert(elevenThenData.begin(), fmt);
    elevenThenData.push_back(data);
    std::vector<Bytes> tooMany = elevenThenData;
    tooMany.insert(tooMany.begin(), junk(4));
    const struct {
        const char* what;
        std::vector<Bytes> chunks;
        bool ok;
    } cases[] = {
        {"plain", {fmt, data}, true},
        {"LIST before data", {fmt, list, fixtures::wavChunk("INAM", Bytes{'x', 0}), data}, true},
        {"empty data stepped over", {fmt, fixtures::wavChunk("data", {}), data}, true},
        {"2048-byte chunk stepped over", {fmt, junk(2048), data}, true},
        {"2049-byte chunk", {fmt, junk(2049), data}, false},
        {"data before fmt", {data, fmt}, false},
        {"second fmt", {fmt, fmt, data}, false},
        {"no data in twelve chunks", twelveJunk, false},
        {"data as the twelfth chunk", elevenThenData, true},
        {"data as the thirteenth chunk", tooMany, false},
        {"fmt shorter than 16 bytes", {fixtures::wavChunk("fmt ", Bytes(14, 1)), data}, false},
        {"no chunks", {}, false},
        {"list head cut at the end", {fmt, Bytes{'L', 'I', 'S', 'T', 4, 0, 0, 0}}, false},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        Aud1Sound* s = convert(fixtures::wavFile(c.chunks), "CASE.WAV");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.ok, s != nullptr) << c.what;
        EXPECT_EQ(c.ok ? "" : "AUDIOMGR: Unknown Sound File CASE.WAV\n", err) << c.what;
        if (s) expectSound(s, 4, 0x10000000, true);
        mem_Free(s);
    }
}

TEST(SoundConvert, RejectsImagesThatDoNotHoldWhatTheyClaim) {
    auto fmtOf = [](uint16_t tag, uint16_t ch, uint32_t rate, uint16_t bits) {
        return fixtures::wavFmtChunk({tag, ch, rate, bits});
    };
    const Bytes data = fixtures::wavChunk("data", pcm16Data(ramp(4)));
    Bytes truncated = fixtures::wavFile({fmtOf(1, 1, 22050, 16), data});
    truncated.resize(truncated.size() - 1);  // data claims one byte more than the file has
    // 100 samples are one in the block head and 99 codes, two to a byte. The 50 bytes have room
    // for 101 samples, so a fact count of 102 is the first that cannot be met.
    Bytes adpcm = fixtures::imaEncodeMono(ramp(100));
    Bytes notWave = fixtures::wavPcm16(ramp(4), 1, 22050);
    std::memcpy(notWave.data() + 8, "AVI ", 4);
    // The count sits at offset 4: four samples claim to be five here, and three claim to be four
    // in the SAMP image below.
    Bytes longAud = fixtures::aud1Sound16(ramp(4), 0x10000000);
    put_u32le(longAud.data() + 4, 5);
    Bytes longSamp = fixtures::sampSound({1, 2, 3}, 0x10000000);
    put_u32le(longSamp.data() + 4, 4);
    // For 400000 Hz the step would be about 18.1 * 2^28, while a 32-bit step ends at 16 * 2^28.
    const struct {
        const char* what;
        Bytes image;
    } cases[] = {
        {"data past the end of the file", truncated},
        {"sample rate 0", fixtures::wavFile({fmtOf(1, 1, 0, 16), data})},
        {"sample rate too high for the step", fixtures::wavFile({fmtOf(1, 1, 400000, 16), data})},
        {"24-bit", fixtures::wavFile({fmtOf(1, 1, 22050, 24), data})},
        {"ADPCM stereo",
         fixtures::wavFile({fmtOf(0x11, 2, 22050, 4), fixtures::wavFactChunk(100), fixtures::wavChunk("data", adpcm)})},
        {"ADPCM without fact", fixtures::wavFile({fmtOf(0x11, 1, 22050, 4), fixtures::wavChunk("data", adpcm)})},
        {"ADPCM count beyond its data",
         fixtures::wavFile({fmtOf(0x11, 1, 22050, 4), fixtures::wavFactChunk(102), fixtures::wavChunk("data", adpcm)})},
        {"RIFF that is not WAVE", notWave},
        {"AUD1 count beyond the image", longAud},
        {"SAMP count beyond the image", longSamp},
        {"unknown tag", Bytes{'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"shorter than a head", Bytes{'A', 'U', 'D', '1'}},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(nullptr, convert(c.image, "BAD.WAV")) << c.what;
        EXPECT_EQ("AUDIOMGR: Unknown Sound File BAD.WAV\n", testing::internal::GetCapturedStderr()) << c.what;
    }
}

TEST(SoundConvert, AudIsReturnedAsItIsAndSampGetsItsGuard) {
    // The step belongs to none of the rates used above, so it shows that the head is kept and not
    // worked out anew.
    const Bytes aud = fixtures::aud1Sound16(ramp(6), 0x12345678);
    Aud1Sound* s = convert(aud);
    expectSound(s, 6, 0x12345678, true);
    EXPECT_EQ(0, std::memcmp(bytes(s), aud.data(), aud.size()));
    mem_Free(s);

    // The SAMP image ends with its last sample; the converter appends the guard.
    s = convert(fixtures::sampSound({128, 130, 0, 255, 127, 129}, 0x10000000));
    expectSound(s, 6, 0x10000000, false);
    EXPECT_EQ(2, sampleAt(s, 1));
    EXPECT_EQ(-128, sampleAt(s, 2));
    mem_Free(s);
    // Fewer than four samples repeat round.
    s = convert(fixtures::sampSound({138}, 0));
    expectSound(s, 1, 0, false);
    // 138 - 128 = 10, and with a count of 1 the guard is samples 1 to 4.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(10, sampleAt(s, i));
    mem_Free(s);
}

TEST(SoundConvert, ImaDecodeSteps) {
    // From sample 0 at step index 0: code 7 adds 7 + 3 + 1 + 0 = 11 and moves 8 steps; code 15
    // then subtracts 2 + 16 + 8 + 4 at step 16; code 0 adds 34 >> 3 at step 34 and moves back one.
    ImaState st{0, 0};
    const struct {
        unsigned code;
        int sample, index;
    } steps[] = {{7, 11, 8}, {15, -19, 16}, {0, -15, 15}, {8, -18, 14}};
    // The state carries over from row to row, so their order matters. The last row is the sign bit
    // alone at index 15, where the step is 31: 31 >> 3 = 3 is subtracted from -15, and the index
    // drops to 14.
    for (const auto& s : steps) {
        EXPECT_EQ(s.sample, audio_ImaDecode(&st, s.code));
        EXPECT_EQ(s.index, st.index);
    }
    // At the last index, 88, code 7 overshoots: the sample is held at 32767 and the index does not
    // grow by 8.
    ImaState top{32760, 88};
    EXPECT_EQ(32767, audio_ImaDecode(&top, 7));
    EXPECT_EQ(88, top.index);
    // Code 15 at index 0 subtracts 11, and -32760 - 11 = -32771 is held at -32768.
    ImaState bottom{-32760, 0};
    EXPECT_EQ(-32768, audio_ImaDecode(&bottom, 15));
}

TEST(SoundConvert, ImaAdpcmWavDecodesBlocksToTheFactCount) {
    std::vector<int16_t> wave(2500);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int16_t>(8000 * std::sin(i * 0.05));
    Aud1Sound* s = convert(fixtures::wavImaMono(wave, 11025), "speech.wav");
    expectSound(s, 2500, 0x08000000, true);
    // Each 512-byte block restarts from an exact sample; past the first few codes (the step size
    // grows from its smallest) the rest follows the wave closely.
    EXPECT_EQ(wave[0], sampleAt(s, 0));
    // A 512-byte block has a 4-byte head with one sample and 508 bytes of two codes, 1 + 1016 =
    // 1017 samples, so blocks start at 0, 1017 and 2034. The third has room up to 3051; the fact
    // count ends it at 2500.
    EXPECT_EQ(wave[1017], sampleAt(s, 1017));
    EXPECT_EQ(wave[2034], sampleAt(s, 2034));
    for (size_t i = 32; i < wave.size(); ++i) ASSERT_NEAR(wave[i], sampleAt(s, static_cast<int64_t>(i)), 200) << i;
    mem_Free(s);
}

TEST(SoundConvert, LoadWavReadsFilesAndSkipsMissingOnes) {
    testutil::ScratchDir dir;
    const Bytes wav = fixtures::wavPcm16(ramp(10), 1, 22050);
    // The file is written and loaded by the same bare name, so both calls must resolve it in the
    // same folder.
    ASSERT_TRUE(testutil::writeFile("shot.wav", wav.data(), wav.size()));
    Aud1Sound* s = audio_LoadWav("shot.wav");
    expectSound(s, 10, 0x10000000, true);
    mem_Free(s);
    EXPECT_EQ(nullptr, audio_LoadWav("missing.wav"));
}
