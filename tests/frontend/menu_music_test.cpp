#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/mixer.h"
#include "engine/music.h"
#include "engine/sys.h"
#include "frontend/fe.h"
#include "platform/audio_out.h"
#include "program/loop.h"
#include "sample_data.h"
#include "scratch.h"

namespace {

// The loop's clock moves 16 ms with every draw and with the throttle's sleeps.
unsigned g_now = 0;
unsigned fakeNow() { return g_now; }
void fakeSleep(unsigned ms) { g_now += ms; }

// What the menu heard, frame by frame: the frame callback stands in for the timer's mix of half
// a music chunk, and after 60 frames the menu's script variable 0 changes.
struct Heard {
    int frames = 0;
    bool sound = false;
    std::set<int> before, after;
} g_heard;

constexpr int kSwitchFrame = 60, kLastFrame = 100;

int menuFrame() {
    std::vector<int16_t> out(2 * MUSIC_CHUNK_FRAMES / 2);
    const uint32_t bytes = audio_Mix(out.data(), static_cast<uint32_t>(out.size() * 2));
    for (uint32_t i = 0; i < bytes / 2; ++i) g_heard.sound |= out[i] != 0;
    (g_heard.frames < kSwitchFrame ? g_heard.before : g_heard.after).insert(music_CurrentSegment());
    if (++g_heard.frames == kSwitchFrame) music_SetVariable(0, 1);
    if (g_heard.frames < kLastFrame) return 0;
    loop_SetNextState(nullptr);
    return 1;
}

void menuDraw() { g_now += 16; }

const LoopState kMenu = {"MainMenu", fe_MainMenuInit, menuFrame, nullptr, menuDraw, fe_MainMenuExit, "startup"};

}  // namespace

// The sample data as the builder writes it: "MainMenu" starts its music, the loop runner keeps the
// stream fed, the mixer plays it, and the script turns to its third segment once variable 0 is set.
TEST(MenuMusic, SampleDataPlaysAndFollowsItsScript) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    sys_State.active = 1;
    audio_SetOutputBackend(plat_AudioOutNull());
    cfg_Read();
    audio_SetOutputChannels(cfg_Settings.audio_channels);
    audio_Start();
    g_now = 1000;
    sys_SetClock(fakeNow, fakeSleep);
    loop_Run(&kMenu);
    sys_SetClock(nullptr, nullptr);

    EXPECT_TRUE(g_heard.sound);
    EXPECT_EQ((std::set<int>{0, 1}), g_heard.before);
    EXPECT_EQ(1u, g_heard.after.count(2));
    EXPECT_EQ(2, *g_heard.after.rbegin());
    // Leaving the menu stops its music.
    EXPECT_EQ(0, music_IsPlaying());
    EXPECT_EQ(0, fe_MenuMusicOn);
    audio_Stop();
}
