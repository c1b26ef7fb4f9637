#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/reverb.h"
#include "scratch.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

int16_t word(int byte) { return static_cast<int16_t>((byte & 0xFF) * 257); }

struct Parsed {
    int rc;
    std::string error;
    ReverbPreset presets[20];
};

Parsed parse(const std::string& text) {
    Parsed p;
    char error[256] = "";
    p.rc =
        reverb_ParseText(text.data(), static_cast<int32_t>(text.size()), "reverb.def", p.presets, error, sizeof error);
    p.error = error;
    return p;
}

void expectBuiltIn(const ReverbPreset& p) {
    const ReverbPreset builtIn;
    EXPECT_EQ(0, std::memcmp(&builtIn, &p, sizeof p));
}

}  // namespace

TEST(ReverbParse, PresetLinesInOrder) {
    // send 40, -40; tap A delay 100; tap B gains 1FH, 200; tap B delay 200; tap A gains 127, 0.
    const Parsed p = parse(
        "Reverb presets\r\n; comment\r\n\r\n40, -40\r\n100\r\n> note\r\n  1FH 200\r\n200 trailing words\r\n127,0\r\n");
    ASSERT_EQ(0, p.rc) << p.error;
    const ReverbPreset& r = p.presets[0];
    EXPECT_EQ(word(40), r.send[0]);
    EXPECT_EQ(word(-40), r.send[1]);
    EXPECT_EQ(0, r.send[2]);
    EXPECT_EQ(-2200, r.tapA);
    EXPECT_EQ(-4400, r.tapB);  // wraps to 304 frames back in the 4096-frame ring
    EXPECT_EQ(word(127), r.tapGain[0]);
    EXPECT_EQ(0, r.tapGain[1]);
    EXPECT_EQ(word(31), r.tapGain[2]);
    EXPECT_EQ(static_cast<int16_t>(0xC8C8), r.tapGain[3]);  // 200 acts as -56
    for (int i = 1; i < 20; ++i) expectBuiltIn(p.presets[i]);
}

TEST(ReverbParse, EndsAtTheMarkerOrTheTwentiethPreset) {
    const std::string preset = "1 2\r3\r4 5\r6\r7 8\r";
    Parsed p = parse("title\r" + preset + "<\r" + preset);
    ASSERT_EQ(0, p.rc);
    EXPECT_EQ(word(1), p.presets[0].send[0]);
    expectBuiltIn(p.presets[1]);
    std::string many = "title\n";
    for (int i = 0; i < 21; ++i) many += preset;
    many += "garbage that is never read";
    p = parse(many);
    ASSERT_EQ(0, p.rc) << p.error;
    EXPECT_EQ(-6 * 22, p.presets[19].tapB);
    // Only the title: all built in.
    p = parse("title only\r\n");
    ASSERT_EQ(0, p.rc);
    for (const ReverbPreset& r : p.presets) expectBuiltIn(r);
}

TEST(ReverbParse, ErrorsNameTheLineAndLeaveThePresets) {
    const struct {
        const char* what;
        std::string text;
        const char* error;
    } cases[] = {
        {"one number where two are expected", "t\r\n1 2\r\n3\r\n4\r\n", "REVERB: \"!\" Bad Number - Line #0004\r\n"},
        {"a letter", "t\r1 2\r3\r4 x5\r", "REVERB: \"x\" Bad Number - Line #0004\r\n"},
        {"hex digits without H", "t\r1F 2\r", "REVERB: \"F\" Bad Number - Line #0002\r\n"},
        {"a lone minus", "t\r- 2\r", "REVERB: \" \" Bad Number - Line #0002\r\n"},
        {"a line of 161 characters", "t\r" + std::string(161, '1') + "\r",
         "REVERB: Error L - Line #0002 in reverb.def\r\n"},
        {"a long title", std::string(161, 'x') + "\r1 2\r", "REVERB: Error L - Line #0001 in reverb.def\r\n"},
        {"a missing last line", "t\r1 2\r3\r4 5\r6\r", "REVERB: \"!\" Bad Number - Line #0005\r\n"},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.text);
        EXPECT_EQ(-1, p.rc) << c.what;
        EXPECT_EQ(c.error, p.error) << c.what;
        for (const ReverbPreset& r : p.presets) expectBuiltIn(r);
    }
    // 160 characters are still a line.
    EXPECT_EQ(0, parse("t\r1 2" + std::string(155, ' ') + "\r3\r4 5\r6\r7 8\r").rc);
}

TEST(ReverbFrame, EchoesCrossTheSides) {
    ReverbPreset p;
    p.send[0] = word(127);
    p.send[1] = 0;
    p.tapA = -100;
    p.tapB = 0;  // reads the frame written 4096 frames before
    p.tapGain[0] = word(64);
    p.tapGain[1] = word(64);
    p.tapGain[2] = p.tapGain[3] = 0;
    static ReverbRing ring = {};
    int32_t l = 0, r = 0;
    reverb_Frame(ring, p, 0, 20000, &l, &r);
    const int in = (20000 * word(127)) >> 16;
    EXPECT_EQ(in, l);
    EXPECT_EQ(0, r);
    for (uint32_t n = 1; n < 100; ++n) {
        l = r = 0;
        reverb_Frame(ring, p, n, 0, &l, &r);
        ASSERT_EQ(0, l + r) << n;
    }
    // 100 frames on, the echo comes back on the other side, doubled after the tap gain.
    l = r = 0;
    reverb_Frame(ring, p, 100, 0, &l, &r);
    EXPECT_EQ(0, l);
    EXPECT_EQ(2 * ((in * word(64)) >> 16), r);
    // Output adds with saturation.
    l = 32000;
    r = 0;
    reverb_Frame(ring, p, 101, 20000, &l, &r);
    EXPECT_EQ(32767, l);
}

// A ring whose tail has settled (the same pair in every slot, which a frame with no input writes
// again) skips its frames; what it puts out, and what it keeps, stays bit for bit what the full
// computation gives (the twin ring is made to compute every frame). Presets: the built-in gains
// with a send, loud feedback, negative gains, a one-sided send; each run ends on other gains, under
// which the settled pair may no longer hold.
TEST(ReverbFrame, ASettledRingSkipsItsFramesAndPutsOutTheSame) {
    struct Case {
        const char* name;
        int16_t send[2];
        int16_t gain[4];
        int32_t tapA, tapB;
        uint32_t settledAfterInput;  // the least number of frames after the first burst it is settled
    };
    // Loud feedback never dies out: only the frames before its first input are settled.
    const Case cases[] = {
        {"built-in gains", {word(100), word(100)}, {0x2000, 0x2000, 0x1000, 0x1800}, -3960, -2816, 150000},
        {"loud feedback", {word(127), word(127)}, {word(120), word(120), word(100), word(100)}, -220, -4000, 0},
        {"negative gains", {word(127), word(60)}, {word(-90), word(50), word(-40), word(-100)}, -1000, -1500, 200000},
        {"left send only", {word(90), 0}, {word(64), word(64), word(32), word(32)}, -50, -4095, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReverbPreset p;
        std::copy(c.send, c.send + 2, p.send);
        std::copy(c.gain, c.gain + 4, p.tapGain);
        p.tapA = c.tapA;
        p.tapB = c.tapB;
        ReverbPreset later = p;
        later.tapGain[0] = later.tapGain[3] = word(127);
        static ReverbRing quick, full;
        quick = ReverbRing{};
        full = ReverbRing{};
        uint32_t settledFrames = 0, settledAtStart = 0;
        // Silence, a burst of input, a long silence, a second burst, silence, other gains.
        for (uint32_t n = 0; n < 400000; ++n) {
            const bool burst = (n >= 5000 && n < 5300) || (n >= 200000 && n < 200010);
            const int32_t x = burst ? static_cast<int32_t>((n * 7919u) % 60001u) - 30000 : 0;
            int32_t quickOut[2] = {int32_t(n % 3) - 1, 7};
            int32_t fullOut[2] = {quickOut[0], quickOut[1]};
            const ReverbPreset& now = n < 350000 ? p : later;
            full.fixed = false;
            reverb_Frame(quick, now, n, x, &quickOut[0], &quickOut[1]);
            reverb_Frame(full, now, n, x, &fullOut[0], &fullOut[1]);
            ASSERT_EQ(fullOut[0], quickOut[0]) << n;
            ASSERT_EQ(fullOut[1], quickOut[1]) << n;
            if (reverb_IsSettled(quick)) ++settledFrames, settledAtStart += n < 5000;
        }
        EXPECT_EQ(0, std::memcmp(full.frame, quick.frame, sizeof full.frame));
        // Settled from the first frame until the burst, and in the silences after it once the tail
        // has died out.
        EXPECT_EQ(5000u, settledAtStart);
        EXPECT_GE(settledFrames - settledAtStart, c.settledAfterInput);
        if (c.settledAfterInput == 0) {
            EXPECT_EQ(0u, settledFrames - settledAtStart);
        }
    }
}

TEST(ReverbMixer, FileIsReadAtStartAndPresetIndexIsClamped) {
    testutil::ScratchDir dir;
    // Preset 0 silent, preset 1 (and so the last, through the clamp) with a loud send.
    std::string text = "presets\r0 0\r10\r0 0\r10\r0 0\r";
    for (int i = 1; i < 20; ++i) text += "127 127\r10\r0 0\r10\r100 100\r";
    ASSERT_TRUE(testutil::writeFile("reverb.def", text));
    Aud1Sound* s = dcSound(10000, 3000);
    auto tail = [&](int preset) {
        startMixer();
        audio_SetReverbPreset(preset);
        audio_Play(12, s, 0, 255, 255, 0x10000);
        const std::vector<int16_t> out = mix(1000);
        audio_StopAll();
        return out[2 * 900];
    };
    const int16_t dry = tail(0);
    EXPECT_EQ(2 * ((23128 * 10000) >> 16), dry);
    EXPECT_NE(dry, tail(19));
    EXPECT_EQ(tail(19), tail(25));
    EXPECT_EQ(dry, tail(-3));
    // With every channel idle the echoes go on: the output is the reverb tail alone.
    startMixer();
    audio_SetReverbPreset(1);
    audio_Play(12, s, 0, 255, 255, 0x10000);
    mix(1000);
    audio_StopAll();
    const std::vector<int16_t> idle = mix(2000);
    int loudest = 0;
    for (size_t f = 500; f < 2000; ++f) loudest = std::max(loudest, std::abs(idle[2 * f]));
    EXPECT_GT(loudest, 100);
    mem_Free(s);
}

TEST(ReverbMixer, BadFileKeepsTheBuiltInPresets) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::writeFile("reverb.def", std::string("t\r1 2\r3\r4 ?\r")));
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, audio_ParseReverb());
    EXPECT_EQ("REVERB: \"?\" Bad Number - Line #0004\n", testing::internal::GetCapturedStderr());
    for (int i = 0; i < 20; ++i) expectBuiltIn(reverb_Preset(i));
}
