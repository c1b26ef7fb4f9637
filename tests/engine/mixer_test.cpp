#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/bytes.h"
#include "engine/reverb.h"
#include "scratch.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

int panValue(int frameBytes, int pan, int column) {
    return static_cast<int8_t>(audio_PanTable(frameBytes)[pan * 8 + column]);
}

// The output word the mixer makes of a sample value s through a gain g: the product, doubled.
int scaled(int g, int s) { return 2 * ((g * s) >> 16); }

}  // namespace

TEST(MixerPan, StereoTellingRows) {
    const int pans[] = {0, 16, 32, 48, 64, 65, 80, 96, 112, 128, 129, 144, 160, 176, 192, 208, 224, 240, 255};
    const int left[] = {90, 100, 110, 119, 127, 126, 111, 96, 82, 67, -67, -63, -56, -42, 0, 45, 64, 78, 89};
    const int right[] = {90, 78, 64, 45, 0, -11, -42, -56, -63, -67, 68, 82, 96, 111, 127, 119, 110, 100, 91};
    for (size_t i = 0; i < std::size(pans); ++i) {
        EXPECT_EQ(left[i], panValue(4, pans[i], 0)) << pans[i];
        EXPECT_EQ(right[i], panValue(4, pans[i], 1)) << pans[i];
    }
    for (int p = 0; p < 256; ++p) {
        for (int c = 2; c <= 5; ++c) EXPECT_EQ(90, panValue(4, p, c));
        EXPECT_EQ(127, panValue(4, p, 6));
        EXPECT_EQ(127, panValue(4, p, 7));
        if (p != 128 && p != 0) {
            EXPECT_EQ(panValue(4, p, 0), panValue(4, 256 - p, 1)) << p;
        }
    }
}

TEST(MixerPan, SixChannelTellingRows) {
    // front left, front right, centre, rear left, rear right
    const int cols[] = {0, 1, 2, 4, 5};
    const struct {
        int pan;
        int v[5];
    } rows[] = {
        {0, {0, 0, 127, 0, 0}},   {16, {90, 0, 90, 0, 0}},   {32, {127, 0, 0, 0, 0}},  {40, {116, 0, 52, 0, 0}},
        {48, {110, 0, 64, 0, 0}}, {49, {109, 0, 0, 65, 0}},  {64, {90, 0, 0, 90, 0}},  {80, {64, 0, 0, 110, 0}},
        {96, {0, 0, 0, 127, 0}},  {112, {0, 0, 0, 110, 64}}, {128, {0, 0, 0, 90, 90}}, {160, {0, 0, 0, 0, 127}},
        {192, {0, 90, 0, 0, 90}}, {224, {0, 127, 0, 0, 0}},  {240, {0, 90, 90, 0, 0}},
    };
    for (const auto& r : rows)
        for (int i = 0; i < 5; ++i) EXPECT_EQ(r.v[i], panValue(12, r.pan, cols[i])) << r.pan << " column " << cols[i];
    for (int p = 0; p < 256; ++p) {
        int nonZero = 0, sumSq = 0;
        for (int c : cols) {
            const int v = panValue(12, p, c);
            nonZero += v != 0;
            sumSq += v * v;
            EXPECT_GE(v, 0);
        }
        EXPECT_LE(nonZero, 2) << p;
        EXPECT_NEAR(127 * 127, sumSq, 2 * 127) << p;  // two values each rounded by up to 1/2
        EXPECT_EQ(90, panValue(12, p, 3));
        EXPECT_EQ(panValue(12, p, 0), panValue(12, (256 - p) & 255, 1)) << p;
        EXPECT_EQ(panValue(12, p, 4), panValue(12, (256 - p) & 255, 5)) << p;
    }
}

TEST(MixerGains, QuadraticLevelTimesPanWord) {
    const struct {
        int channels, volume, pan, send;
        int32_t gains[8];
    } cases[] = {
        {2, 255, 64, 0, {32636, 0, 23128, 23128, 23128, 23128, 0, 0}},
        {2, 255, 128, 0, {17216, -16962, 23128, 23128, 23128, 23128, 0, 0}},
        {2, 255, 0, 255, {23128, 23128, 23128, 23128, 23128, 23128, 32636, 32636}},
        {2, 128, 64, 0, {8222, 0, 5826, 5826, 5826, 5826, 0, 0}},
        {6, 255, 0, 0, {0, 0, 32636, 23128, 0, 0, 0, 0}},
        {2, 0, 64, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        startMixer(c.channels);
        Aud1Sound* s = dcSound(100, 10);
        audio_PlayChannel(5, s, regs(c.pan, c.volume, c.send));
        int32_t g[8];
        mix(1);  // the sound becomes current at the first frame
        audio_ChannelGains(5, g);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(c.gains[i], g[i]) << "volume " << c.volume << " pan " << c.pan << " gain " << i;
        audio_StopAll();
        mem_Free(s);
    }
}

TEST(MixerGains, AttenuationShiftLowersEveryGain) {
    startMixer();
    fixtures::Bytes quiet = fixtures::aud1Sound16({100, 100}, 0x10000000);
    quiet[12] = 3;
    Aud1Sound* s = convert(quiet);
    audio_PlayChannel(4, s, regs(64, 255));
    mix(1);
    int32_t g[8];
    audio_ChannelGains(4, g);
    EXPECT_EQ(32636 >> 3, g[0]);
    EXPECT_EQ(23128 >> 3, g[3]);
    audio_StopAll();
    mem_Free(s);
}

// The whole path: a fixture WAV loaded from disk, played through the mixer onto the null output by
// the timer refill, compared with the output the formulas give.
TEST(MixerOutput, FixtureWavThroughTheRefillMatchesTheFormulas) {
    static unsigned fixedClock = 5000;
    plat_AudioOutNullSetClock([] { return fixedClock; });
    struct Case {
        const char* what;
        fixtures::Bytes wav;
        int pan;
        // The tap mean s of frame f for the sample values.
        int (*tapMean)(const std::vector<int>& x, size_t f);
        size_t frames;
        uint32_t rate = 0x10000;
    };
    std::vector<int> x(600);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<int>(6000 * std::sin(i * 0.1) + 3000);
    std::vector<int16_t> x16(x.begin(), x.end());
    std::vector<int16_t> x44(2 * x.size());
    for (size_t i = 0; i < x44.size(); ++i) x44[i] = x16[i / 2] + static_cast<int16_t>(i % 2 ? 40 : 0);
    std::vector<uint8_t> x8(x.size());
    for (size_t i = 0; i < x.size(); ++i) x8[i] = static_cast<uint8_t>(128 + x[i] / 256);
    const Case cases[] = {
        // 22050 Hz: every tap lands on sample f.
        {"16-bit 22050 Hz", fixtures::wavPcm16(x16, 1, 22050), 0,
         [](const std::vector<int>& v, size_t f) { return v[f]; }, 600},
        // 44100 Hz: step 1024, taps at f*2, f*2 + 1/2, + 1, + 3/2: a two-sample box.
        {"16-bit 44100 Hz", fixtures::wavPcm16(x44, 1, 44100), 0,
         [](const std::vector<int>& v, size_t f) { return (2 * v[f] + 2 * (v[f] + 40)) >> 2; }, 600},
        // 8-bit: four taps of v, times 64.
        {"8-bit 22050 Hz", fixtures::wavPcm8(x8, 1, 22050), 0,
         [](const std::vector<int>& v, size_t f) { return 4 * (v[f] / 256) * 64; }, 600},
        // 22050 Hz played sixteen times faster, 597 samples: step 8192, taps at 16f, + 4, + 8, + 12 samples, so the
        // last frame's taps pass the end: past it every tap reads the guard (a copy of the first
        // four samples), whose last word stands for everything further on.
        {"16-bit 22050 Hz, rate x16",
         fixtures::wavPcm16(std::vector<int16_t>(x16.begin(), x16.begin() + 597), 1, 22050), 0,
         [](const std::vector<int>& v, size_t f) {
             auto at = [&](size_t i) { return v[i < 597 ? i : std::min<size_t>(i - 597, 3)]; };
             return (at(16 * f) + at(16 * f + 4) + at(16 * f + 8) + at(16 * f + 12)) >> 2;
         },
         38, 0x100000},
    };
    for (const Case& c : cases) {
        testutil::ScratchDir dir;
        ASSERT_TRUE(testutil::writeFile("fixture.wav", c.wav.data(), c.wav.size()));
        startMixer(2);
        Aud1Sound* s = audio_LoadWav("fixture.wav");
        ASSERT_NE(nullptr, s);
        ASSERT_NE(0u, audio_Play(7, s, c.pan, 255, 0, c.rate));
        audio_TimerRefill();
        AudioOutDevice* dev = audio_OutputDevice();
        ASSERT_NE(nullptr, dev);
        AudioOutRegion r[2];
        ASSERT_TRUE(plat_AudioOutNull()->lock(dev, 0, 4 * 800, r));
        // Pan 0 gives the same gain to the front sides and the bass, so the bass taken out and put
        // back cancels: each side is the doubled product, 64 frames late (the bass delay).
        for (size_t f = 0; f < 800; ++f) {
            const int expected = f < 64 || f >= 64 + c.frames ? 0 : scaled(23128, c.tapMean(x, f - 64));
            ASSERT_EQ(expected, get_i16le(r[0].data + 4 * f)) << c.what << " frame " << f;
            ASSERT_EQ(expected, get_i16le(r[0].data + 4 * f + 2)) << c.what << " frame " << f;
        }
        plat_AudioOutNull()->unlock(dev);
        audio_Stop();
        mem_Free(s);
    }
    plat_AudioOutNullSetClock(nullptr);
}

TEST(MixerOutput, BassIsTheMovingAverageOfTheLowFrequencyMix) {
    // Hard left: the right side carries only the bass, 128 times the rounded 1/128 of the
    // low-frequency word once the average has filled.
    startMixer(2);
    Aud1Sound* s = dcSound(5000, 2000);
    audio_PlayChannel(9, s, regs(64, 255));
    const std::vector<int16_t> out = mix(400);
    const int a0 = scaled(32636, 5000), a3 = scaled(23128, 5000);
    const int bass0 = 128 * ((a0 + 64) >> 7), bass3 = 128 * ((a3 + 64) >> 7);
    EXPECT_EQ(a0 - bass0 + bass3, out[2 * 300]);
    EXPECT_EQ(bass3, out[2 * 300 + 1]);
    // The bass is not delayed: the output frame 64 already holds the sum of 65 frames.
    EXPECT_EQ(65 * ((a3 + 64) >> 7), out[2 * 64 + 1]);
    audio_StopAll();
    mem_Free(s);
}

TEST(MixerOutput, SixChannelFramesInOrder) {
    startMixer(6);
    Aud1Sound* s = dcSound(4000, 1000);
    audio_PlayChannel(11, s, regs(128, 255));  // behind: the two rears
    const std::vector<int16_t> out = mix(300);
    ASSERT_EQ(600u * 3, out.size());
    const int rear = scaled(23128, 4000);  // 90 in the rear columns, as 90 ahead in stereo
    const int bass = 128 * ((scaled(23128, 4000) + 64) >> 7);
    const int16_t* f = &out[6 * 250];
    EXPECT_EQ(0, f[0]);
    EXPECT_EQ(0, f[1]);
    EXPECT_EQ(0, f[2]);
    EXPECT_EQ(bass, f[3]);
    EXPECT_EQ(rear, f[4]);
    EXPECT_EQ(rear, f[5]);
    audio_StopAll();
    mem_Free(s);
}

TEST(MixerOutput, MixWritesWholeFramesOnly) {
    startMixer(6);
    std::vector<uint8_t> buf(30, 0xEE);
    EXPECT_EQ(24u, audio_Mix(buf.data(), 30));
    EXPECT_EQ(0xEE, buf[24]);
    EXPECT_EQ(0u, audio_Mix(buf.data(), 11));
}

TEST(MixerChannels, StepZeroLastsFiveHundredTwelveFramesPerSample) {
    startMixer();
    Aud1Sound* s = convert(fixtures::aud1Sound16({100, 200}, 0));
    const ChannelHandle h = audio_PlayChannel(4, s, regs(0, 255));
    mix(1024);
    EXPECT_EQ(h, audio_IsPlaying(h));
    mix(1);
    EXPECT_EQ(0u, audio_IsPlaying(h));
    mem_Free(s);
}

TEST(MixerChannels, QueueHoldsFifteen) {
    startMixer();
    Aud1Sound* s = dcSound(10000, 4);
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(audio_QueueSound(6, s, regs(0, 255))) << i;
    EXPECT_FALSE(audio_QueueSound(6, s, regs(0, 255)));
    EXPECT_FALSE(audio_QueueSound(7, nullptr, regs(0, 255)));
    // Fifteen sounds of four samples play one after the other, then the channel falls silent.
    const std::vector<int16_t> out = mix(64 + 61);
    EXPECT_NE(0, out[2 * (64 + 59)]);
    EXPECT_EQ(0, out[2 * (64 + 60)]);
    audio_StopAll();
    mem_Free(s);
}

TEST(MixerChannels, LoopRepeatsUntilStopped) {
    startMixer();
    Aud1Sound* s = dcSound(3000, 50);
    const ChannelHandle h = audio_PlayLooped(s, 0, 255, 0, 0x10000, 8);
    const std::vector<int16_t> out = mix(1000);
    EXPECT_EQ(scaled(23128, 3000), out[2 * 900]);
    EXPECT_EQ(h, audio_IsPlaying(h));
    EXPECT_EQ(h, audio_StopChannel(h));
    EXPECT_EQ(0u, audio_IsPlaying(h));
    const std::vector<int16_t> after = mix(200);
    EXPECT_EQ(0, after[2 * 199]);
    mem_Free(s);
}

// A voice at volume zero adds nothing and is not read, yet its sound lasts as long as it would
// heard: the sound queued behind it starts on the same frame, across mixing calls and blocks.
TEST(MixerChannels, AVoiceAtVolumeZeroKeepsItsTime) {
    Aud1Sound* first = dcSound(3000, 1000);
    Aud1Sound* second = dcSound(-5000, 300);
    auto run = [&](int volume) {
        startMixer();
        audio_PlayChannel(8, first, regs(0, volume));
        EXPECT_TRUE(audio_QueueSound(8, second, regs(0, 255)));
        std::vector<int16_t> out;
        for (size_t frames : {100, 700, 333, 500}) {
            const std::vector<int16_t> part = mix(frames);
            out.insert(out.end(), part.begin(), part.end());
        }
        audio_StopAll();
        return out;
    };
    auto firstFrameOf = [](const std::vector<int16_t>& out, int16_t value) {
        for (size_t f = 0; f < out.size() / 2; ++f)
            if (out[2 * f] == value) return f;
        return out.size();
    };
    const int16_t loud = static_cast<int16_t>(scaled(23128, -5000));
    const std::vector<int16_t> heard = run(255);
    const std::vector<int16_t> muted = run(0);
    const size_t start = firstFrameOf(heard, loud);
    ASSERT_LT(start, heard.size() / 2);
    EXPECT_GT(start, 1000u);
    EXPECT_EQ(start, firstFrameOf(muted, loud));
    for (size_t f = 0; f < start; ++f) ASSERT_EQ(0, muted[2 * f]) << f;
    EXPECT_EQ(std::vector<int16_t>(heard.begin() + 2 * start, heard.end()),
              std::vector<int16_t>(muted.begin() + 2 * start, muted.end()));
    mem_Free(first);
    mem_Free(second);
}

TEST(MixerChannels, HandlesGoStaleWhenTheChannelMovesOn) {
    startMixer();
    Aud1Sound* a = dcSound(100, 100);
    Aud1Sound* b = dcSound(100, 100);
    const ChannelHandle ha = audio_Play(5, a, 0, 200, 0, 0x10000);
    EXPECT_EQ(5u, ha & 63);
    mix(1);
    const ChannelHandle hb = audio_Play(5, b, 0, 200, 0, 0x10000);
    int32_t before[8], after[8];
    audio_ChannelGains(5, before);
    EXPECT_EQ(0u, audio_SetChannel(ha, 64, 20, 0, 0x10000));
    EXPECT_EQ(0u, audio_StopChannel(ha));
    EXPECT_EQ(hb, audio_IsPlaying(hb));
    audio_ChannelGains(5, after);
    EXPECT_EQ(0, std::memcmp(before, after, sizeof before));
    // The same sound started again is a new start with a new handle.
    const ChannelHandle hb2 = audio_Play(5, b, 0, 200, 0, 0x10000);
    EXPECT_NE(hb, hb2);
    EXPECT_EQ(0u, audio_IsPlaying(hb));
    EXPECT_EQ(hb2, audio_SetChannel(hb2, 64, 255, 0, 0x10000));
    // 0 and out-of-range channels are never valid.
    EXPECT_EQ(0u, audio_IsPlaying(0));
    EXPECT_EQ(0u, audio_IsPlaying((hb2 & ~63u) | 40));
    EXPECT_EQ(0u, audio_Play(5, nullptr, 0, 1, 0, 0x10000));
    audio_StopAll();
    mem_Free(a);
    mem_Free(b);
}

TEST(MixerChannels, PickChannel) {
    startMixer();
    Aud1Sound* self = dcSound(1, 100);
    Aud1Sound* other = dcSound(1, 100);
    // After silence: 23, then 22.
    EXPECT_EQ(23u, audio_PlayAuto(self, 0, 100, 0, 0x10000) & 63);
    EXPECT_EQ(22u, audio_PlayAuto(other, 0, 100, 0, 0x10000) & 63);
    const struct {
        int vol23;
        bool selfOn23;
        int vol22;
    } cases[] = {
        {180, false, 200},  // 200 - 25 = 175 is at most 180: 22
        {200, true, 180},   // 23 met first keeps its full 200 as the best: the quieter 22
    };
    for (const auto& c : cases) {
        audio_StopAll();
        for (int ch = 10; ch <= 21; ++ch) audio_Play(ch, other, 0, 250, 0, 0x10000);
        audio_Play(23, c.selfOn23 ? self : other, 0, c.vol23, 0, 0x10000);
        audio_Play(22, c.selfOn23 ? other : self, 0, c.vol22, 0, 0x10000);
        EXPECT_EQ(22u, audio_PlayAuto(self, 0, 100, 0, 0x10000) & 63);
    }
    audio_StopAll();
    mem_Free(self);
    mem_Free(other);
}

TEST(MixerChannels, SpeechLevelsFollowChannelZero) {
    startMixer();
    Aud1Sound* s = dcSound(30000, 4000);
    audio_Play(0, s, 0, 255, 0, 0x10000);
    mix(1025);  // the check at frame 1024 sees an envelope grown by 16 a frame
    const int l1 = audio_SpeechLevel1();
    EXPECT_EQ(1023 / 2, l1);
    EXPECT_EQ(l1 / 2, audio_SpeechLevel2());
    audio_StopChannelNow(0);
    mix(1024);
    EXPECT_EQ(l1 / 2, audio_SpeechLevel1());
    mem_Free(s);
}

// The mix level follows the loudest output word of each 1024-frame block, whatever the channel;
// a quiet mix stays at 0, and a call with nothing playing drops it to 0 at once.
TEST(MixerChannels, MixLevelFollowsTheOutputPeak) {
    for (const int16_t value : {int16_t(30000), int16_t(2000)}) {
        startMixer();
        Aud1Sound* s = dcSound(value, 4000);
        audio_Play(12, s, 64, 255, 0, 0x10000);
        const std::vector<int16_t> out = mix(1025);
        // Frame 0 updates the level (silent: the output is delayed); frame 1024 ends the next block.
        int64_t peak = 0;
        for (size_t i = 2; i < out.size(); ++i) peak = std::max<int64_t>(peak, std::abs(out[i]));
        const int block = static_cast<int>(std::clamp<int64_t>(((peak * peak) >> 15) - 1024, 0, 1023));
        EXPECT_EQ(block / 4, audio_MixLevel()) << value;
        if (value == 30000) {
            EXPECT_GT(audio_MixLevel(), 100);
            mix(1024);  // the block ending at frame 2048: the level moves halfway and half again
            EXPECT_GT(audio_MixLevel(), block / 4);
        } else {
            EXPECT_EQ(0, audio_MixLevel());
        }
        audio_StopAll();
        mix(64);  // the stop plays the silent sound once
        mix(64);
        EXPECT_EQ(0, audio_MixLevel()) << value;
        mem_Free(s);
    }
}

TEST(MixerStream, Pcm8AndAdpcmBuffersQueueOnChannelsOneAndTwo) {
    startMixer();
    audio_SetMusicVolume(255);
    std::vector<uint8_t> pcm(2 * 2049);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = i % 2 ? 128 : 178;  // left +50, right 0
    audio_StreamPcm8(pcm.data(), 6, 0, 0);                               // 3 frames: ignored
    audio_StreamPcm8(pcm.data(), 2 * 2049, 0, 0);                        // too long: ignored
    EXPECT_EQ(0, audio_StreamDepth());
    audio_StreamPcm8(pcm.data(), 2 * 100, 0, 0);
    EXPECT_EQ(1, audio_StreamDepth());
    const fixtures::Bytes blocks =
        fixtures::imaEncodeStereo(std::vector<int16_t>(2034, 1000), std::vector<int16_t>(2034, -1000));
    audio_StreamAdpcm(blocks.data(), static_cast<int32_t>(blocks.size()) - 1, 2000);  // short data: ignored
    audio_StreamAdpcm(blocks.data(), static_cast<int32_t>(blocks.size()), 0);
    audio_StreamAdpcm(blocks.data(), static_cast<int32_t>(blocks.size()), 4069);
    EXPECT_EQ(1, audio_StreamDepth());
    audio_StreamAdpcm(blocks.data(), static_cast<int32_t>(blocks.size()), 2000);
    EXPECT_EQ(2, audio_StreamDepth());
    // The left buffer plays hard left, the right one hard right.
    const std::vector<int16_t> out = mix(64 + 50);
    const int bass = out[2 * (64 + 40) + 1];
    EXPECT_GT(out[2 * (64 + 40)], bass);
    audio_StopStream();
    mix(1);
    EXPECT_EQ(0, audio_StreamDepth());
}

TEST(MixerFatal, BadChannelAndNotASound) {
    startMixer();
    Aud1Sound* s = dcSound(1, 4);
    EXPECT_EXIT(audio_Play(24, s, 0, 1, 0, 0x10000), testing::ExitedWithCode(255), "AUDIOMGR: Bad Channel Register");
    uint8_t junk[32] = {'W', 'A', 'V', 'E'};
    EXPECT_EXIT(audio_PlayAuto(reinterpret_cast<Aud1Sound*>(junk), 0, 1, 0, 0x10000), testing::ExitedWithCode(255),
                "AUDIOMGR: Invalid Sound Pointer");
    mem_Free(s);
}

// The timer thread refills and mixes while the main thread starts, changes, stops and frees
// sounds and restarts the output: the lock hand-over leaves no torn register and no read of a
// freed sound (run under the sanitizers).
TEST(MixerThreads, MainThreadChangesWhileTheTimerMixes) {
    startMixer();
    std::atomic<bool> stop{false};
    std::thread timer([&] {
        std::vector<uint8_t> buf(4 * 256);
        while (!stop) {
            audio_TimerRefill();
            audio_Mix(buf.data(), static_cast<uint32_t>(buf.size()));
            audio_SpeechLevel1();
            // A pause between mixes, as the timer has: a thread that takes the mixer's lock again
            // at once can keep a waiting thread from it for minutes (seen under the thread
            // checker, where a mix is slow).
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    for (int i = 0; i < 2000; ++i) {
        if (i % 500 == 250) {
            audio_Stop();
            audio_Start();
        }
        if (i % 500 == 499) audio_DSoundRestart();
        Aud1Sound* s = dcSound(static_cast<int16_t>(i), 64 + i % 300);
        const ChannelHandle h = audio_PlayAuto(s, i & 255, 200, 50, 0x8000 + i * 64);
        audio_Play(i % 10, s, 0, 100, 0, 0x10000);
        audio_QueueSound(3, s, regs(0, 100));
        audio_SetChannel(h, 100, 100, 100, 0x20000);
        audio_SetReverbPreset(i % 25);
        std::vector<uint8_t> pcm(64, uint8_t(i));
        audio_StreamPcm8(pcm.data(), 64, 0, 0);
        audio_StopAll();
        mem_Free(s);
    }
    stop = true;
    timer.join();
}

TEST(MixerStream, BuffersQueuedAfterAStopAreHeard) {
    startMixer();
    audio_SetMusicVolume(255);
    std::vector<uint8_t> pcm(2 * 2000);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = i % 2 ? 128 : 178;
    audio_StreamPcm8(pcm.data(), static_cast<int32_t>(pcm.size()), 0, 0);
    mix(100);
    audio_StopStream();
    mix(10);
    for (int i = 0; i < 6; ++i) audio_StreamPcm8(pcm.data(), static_cast<int32_t>(pcm.size()), 0, 0);
    const std::vector<int16_t> out = mix(12000);
    int firstLoud = -1;
    for (size_t f = 0; f < out.size() / 2 && firstLoud < 0; ++f)
        if (out[2 * f] > 1000) firstLoud = static_cast<int>(f);
    EXPECT_GE(firstLoud, 0);
    EXPECT_LT(firstLoud, 64);
}
