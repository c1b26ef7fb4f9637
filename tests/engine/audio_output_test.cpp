#include <gtest/gtest.h>

#include "engine/bytes.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

unsigned g_clockMs = 0;

// The null backend with a settable clock, counting opens and able to refuse them, refuse the
// ring, or stop answering for its play cursor.
struct Recorder {
    int opens = 0, closes = 0, lastChannels = 0;
    uint32_t lastRing = 0;
    bool refuseOpen = false;
    bool refuseBuffer = false;
    bool cursorFails = false;
} g_rec;

const AudioOutBackend* recorder() {
    static const AudioOutBackend b = {
        "recorder",
        [](int rate, int channels) -> AudioOutDevice* {
            ++g_rec.opens;
            g_rec.lastChannels = channels;
            return g_rec.refuseOpen ? nullptr : plat_AudioOutNull()->open(rate, channels);
        },
        [](AudioOutDevice* d, uint32_t ring) {
            g_rec.lastRing = ring;
            return !g_rec.refuseBuffer && plat_AudioOutNull()->createBuffer(d, ring);
        },
        [](AudioOutDevice* d) {
            ++g_rec.closes;
            plat_AudioOutNull()->close(d);
        },
        [](AudioOutDevice* d, uint32_t* at) { return !g_rec.cursorFails && plat_AudioOutNull()->playCursor(d, at); },
        [](AudioOutDevice* d, uint32_t at, uint32_t n, AudioOutRegion r[2]) {
            return plat_AudioOutNull()->lock(d, at, n, r);
        },
        [](AudioOutDevice* d) { plat_AudioOutNull()->unlock(d); },
    };
    return &b;
}

class AudioOutput : public testing::Test {
protected:
    void SetUp() override {
        g_rec = Recorder{};
        g_clockMs = 1000;
        plat_AudioOutNullSetClock([] { return g_clockMs; });
        audio_SetOutputBackend(recorder());
        sys_State.active = 1;
    }
    void TearDown() override {
        audio_StopAll();
        audio_Stop();
        plat_AudioOutNullSetClock(nullptr);
    }
    void start(int channels) {
        audio_SetOutputChannels(channels);
        audio_Start();
    }
    // The first byte offset from which the ring holds only zeros.
    static uint32_t writtenUpTo() {
        AudioOutDevice* dev = audio_OutputDevice();
        AudioOutRegion r[2];
        EXPECT_TRUE(plat_AudioOutNull()->lock(dev, 0, g_rec.lastRing, r));
        uint32_t end = g_rec.lastRing;
        while (end > 0 && r[0].data[end - 1] == 0) --end;
        plat_AudioOutNull()->unlock(dev);
        return end;
    }
};

}  // namespace

TEST_F(AudioOutput, RefillKeepsAFifthOfASecondAheadInSixteenByteSteps) {
    const struct {
        int channels;
        uint32_t ring, first;
    } cases[] = {
        // 17640 target, 17632 asked: 4408 frames.
        {2, 131072, 17632},
        // 52920 target, 52912 asked: 4409 whole frames of 12 bytes.
        {6, 131064, 52908},
    };
    for (const auto& c : cases) {
        start(c.channels);
        EXPECT_EQ(c.channels, g_rec.lastChannels);
        EXPECT_EQ(c.ring, g_rec.lastRing);
        Aud1Sound* s = dcSound(8000, 60000);
        audio_PlayLooped(s, 128, 255, 0, 0x10000, 4);  // behind: the last word of a frame is never 0
        audio_TimerRefill();
        // Frames carry the sound from the 65th on (the bass delay), up to the end of the refill.
        EXPECT_EQ(c.first, writtenUpTo()) << c.channels;
        // A millisecond later the gap is below a thirty-second of the target: nothing more.
        g_clockMs += 1;
        audio_TimerRefill();
        EXPECT_EQ(c.first, writtenUpTo());
        audio_StopAll();
        audio_Stop();
        mem_Free(s);
    }
    // 33 ms on, the device has played 727 frames (2908 bytes): 2912 more bytes are written.
    start(2);
    Aud1Sound* s = dcSound(8000, 60000);
    audio_PlayLooped(s, 128, 255, 0, 0x10000, 4);
    audio_TimerRefill();
    g_clockMs += 33;
    audio_TimerRefill();
    EXPECT_EQ(17632u + 2912u, writtenUpTo());
    audio_StopAll();
    mem_Free(s);
}

TEST_F(AudioOutput, RefillWrapsAroundTheRing) {
    start(2);
    Aud1Sound* s = dcSound(8000, 60000);
    audio_PlayLooped(s, 0, 255, 0, 0x10000, 4);
    for (int tick = 0; tick < 60; ++tick, g_clockMs += 33) audio_TimerRefill();
    // Two seconds in: the ring has wrapped, and its start holds the looping sound again.
    AudioOutDevice* dev = audio_OutputDevice();
    AudioOutRegion r[2];
    ASSERT_TRUE(plat_AudioOutNull()->lock(dev, 0, 4096, r));
    for (uint32_t i = 0; i < 4096; i += 4) ASSERT_EQ(2 * ((23128 * 8000) >> 16), get_i16le(r[0].data + i)) << i;
    plat_AudioOutNull()->unlock(dev);
    audio_StopAll();
    mem_Free(s);
}

TEST_F(AudioOutput, DeviceThatCannotOpenLeavesTheProgramSilent) {
    g_rec.refuseOpen = true;
    start(2);
    EXPECT_EQ(1, audio_IsStarted());
    EXPECT_EQ(nullptr, audio_OutputDevice());
    Aud1Sound* s = dcSound(100, 100);
    const ChannelHandle h = audio_Play(3, s, 0, 255, 0, 0x10000);
    EXPECT_NE(0u, h);
    EXPECT_EQ(h, audio_IsPlaying(h));
    audio_TimerRefill();
    // Silent for the rest of the run: later starts do not try again.
    g_rec.refuseOpen = false;
    audio_Stop();
    start(2);
    EXPECT_EQ(1, g_rec.opens);
    EXPECT_EQ(nullptr, audio_OutputDevice());
    audio_StopAll();
    mem_Free(s);
}

// A program with no listener closes the output for good: sounds still play by handle, nothing
// is mixed, and neither a start nor the window's activation opens it again.
TEST_F(AudioOutput, SilentRunClosesTheOutputForGood) {
    start(2);
    ASSERT_NE(nullptr, audio_OutputDevice());
    audio_RunSilent();
    EXPECT_EQ(nullptr, audio_OutputDevice());
    EXPECT_EQ(1, g_rec.closes);
    Aud1Sound* s = dcSound(8000, 60000);
    const ChannelHandle h = audio_PlayLooped(s, 0, 255, 0, 0x10000, 4);
    EXPECT_NE(0u, h);
    EXPECT_EQ(h, audio_IsPlaying(h));
    g_clockMs += 1000;
    audio_TimerRefill();
    audio_DSoundRestart();
    audio_Stop();
    start(2);
    EXPECT_EQ(1, g_rec.opens);
    EXPECT_EQ(nullptr, audio_OutputDevice());
    audio_StopAll();
    mem_Free(s);
}

TEST_F(AudioOutput, ChannelToggleRestartsWithTheNewFrameSize) {
    const int sequence[] = {2, 6, 2};
    for (int channels : sequence) {
        audio_StopAll();
        audio_Stop();
        EXPECT_EQ(0, audio_IsStarted());
        start(channels);
        EXPECT_EQ(channels, g_rec.lastChannels);
        EXPECT_EQ(2 * channels, audio_FrameBytes());
    }
    EXPECT_EQ(3, g_rec.opens);
    EXPECT_EQ(2, g_rec.closes);
}

// The output opens for an active window only; a start that finds it inactive leaves the opening
// to the window's activation, and a stop cancels that.
TEST_F(AudioOutput, StartWaitsForTheWindowToBecomeActive) {
    sys_State.active = 0;
    start(2);
    EXPECT_EQ(1, audio_IsStarted());
    EXPECT_EQ(0, g_rec.opens);
    Aud1Sound* s = dcSound(8000, 60000);
    EXPECT_NE(0u, audio_PlayLooped(s, 0, 255, 0, 0x10000, 4));
    audio_TimerRefill();
    EXPECT_EQ(nullptr, audio_OutputDevice());
    // The activation message comes before the focus.
    audio_DSoundRestart();
    sys_State.active = 1;
    EXPECT_EQ(1, g_rec.opens);
    audio_TimerRefill();
    EXPECT_EQ(17632u, writtenUpTo());
    audio_StopAll();
    audio_Stop();
    sys_State.active = 0;
    start(2);
    audio_Stop();
    audio_DSoundRestart();
    EXPECT_EQ(1, g_rec.opens);
    mem_Free(s);
}

TEST_F(AudioOutput, RingThatCannotBeMadeEndsTheProgram) {
    g_rec.refuseBuffer = true;
    EXPECT_EXIT(start(2), testing::ExitedWithCode(255),
                "Software Error: DirectSound unable to Create Secondary buffer");
}

TEST_F(AudioOutput, RestartOnlyWhenOpenAndAfterALostCursor) {
    audio_DSoundRestart();
    EXPECT_EQ(0, g_rec.opens);
    start(2);
    audio_DSoundRestart();
    EXPECT_EQ(2, g_rec.opens);
    g_rec.cursorFails = true;
    audio_TimerRefill();
    EXPECT_EQ(3, g_rec.opens);
    EXPECT_EQ(2, g_rec.closes);
}
