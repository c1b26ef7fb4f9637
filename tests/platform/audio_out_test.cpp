#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/audio_out.h"

namespace {
unsigned g_ms = 0;
}

TEST(AudioOutNull, CursorFollowsTheClockAndLocksSplitAtTheRingEnd) {
    g_ms = 100;
    plat_AudioOutNullSetClock([] { return g_ms; });
    const AudioOutBackend* b = plat_AudioOutNull();
    AudioOutDevice* dev = b->open(22050, 6);
    ASSERT_NE(nullptr, dev);
    AudioOutRegion r[2];
    uint32_t at = 1;
    EXPECT_FALSE(b->playCursor(dev, &at));  // no ring yet
    EXPECT_FALSE(b->lock(dev, 0, 12, r));
    EXPECT_FALSE(b->createBuffer(dev, 0));
    EXPECT_FALSE(b->createBuffer(dev, 100));  // not whole frames
    ASSERT_TRUE(b->createBuffer(dev, 120));   // ten frames of twelve bytes
    const struct {
        unsigned ms;
        uint32_t cursor;
    } steps[] = {{0, 0}, {1, 22 * 12 % 120}, {2, 44 * 12 % 120}, {1000, 22050 % 10 * 12}};
    for (const auto& s : steps) {
        g_ms = 100 + s.ms;
        ASSERT_TRUE(b->playCursor(dev, &at));
        EXPECT_EQ(s.cursor, at) << s.ms;
    }
    ASSERT_TRUE(b->lock(dev, 96, 48, r));
    EXPECT_EQ(24u, r[0].bytes);
    EXPECT_EQ(24u, r[1].bytes);
    EXPECT_EQ(r[0].data - 96, r[1].data);
    EXPECT_EQ(0, r[1].data[0]);  // opened silent
    b->unlock(dev);
    ASSERT_TRUE(b->lock(dev, 0, 120, r));
    EXPECT_EQ(120u, r[0].bytes);
    EXPECT_EQ(0u, r[1].bytes);
    b->unlock(dev);
    EXPECT_FALSE(b->lock(dev, 120, 1, r));
    EXPECT_FALSE(b->lock(dev, 0, 121, r));
    b->close(dev);
    EXPECT_EQ(nullptr, b->open(22050, 0));
    plat_AudioOutNullSetClock(nullptr);
}

// With SDL's dummy driver the device consumes the ring in real time.
TEST(AudioOutSdl, DevicePlaysTheRing) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // the test environment's choice when it is passed through
    const AudioOutBackend* b = plat_AudioOutSdl();
    AudioOutDevice* dev = b->open(22050, 2);
    if (!dev) GTEST_SKIP() << "no sound driver";
    ASSERT_TRUE(b->createBuffer(dev, 131072));
    uint32_t first = 0, later = 0;
    ASSERT_TRUE(b->playCursor(dev, &first));
    for (int i = 0; i < 200 && later == first; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(b->playCursor(dev, &later));
    }
    EXPECT_NE(first, later);
    EXPECT_EQ(0u, later % 4);
    // The device takes the ring a period of 1024 frames (4096 bytes of stereo) at a time: its thread
    // wakes about 22 times a second, not 43.
    int steps = 0;
    for (int i = 0; i < 40 && steps < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        uint32_t now = 0;
        ASSERT_TRUE(b->playCursor(dev, &now));
        if (now == later) continue;
        EXPECT_EQ(0u, (now + 131072 - later) % 131072 % 4096) << later << " -> " << now;
        later = now;
        ++steps;
    }
    EXPECT_GT(steps, 0);
    AudioOutRegion r[2];
    ASSERT_TRUE(b->lock(dev, 131000, 100, r));
    EXPECT_EQ(72u, r[0].bytes);
    EXPECT_EQ(28u, r[1].bytes);
    b->unlock(dev);
    b->close(dev);
}
