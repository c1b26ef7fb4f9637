// Null sound output: a ring in memory whose play cursor advances with a clock.
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "platform/audio_out.h"
#include "platform/platform.h"

struct AudioOutDevice {
    std::vector<uint8_t> ring;
    uint32_t frameBytes = 0;
    int rate = 0;
    unsigned startMs = 0;
    std::mutex lock;
};

static std::atomic<unsigned (*)()> g_clock{nullptr};

static unsigned nowMs() {
    unsigned (*clock)() = g_clock.load();
    return clock ? clock() : plat_Milliseconds();
}

void plat_AudioOutNullSetClock(unsigned (*clockMs)()) { g_clock.store(clockMs); }

static AudioOutDevice* nullOpen(int rate, int channels, uint32_t ringBytes) {
    if (rate <= 0 || channels <= 0 || ringBytes == 0) return nullptr;
    AudioOutDevice* dev = new (std::nothrow) AudioOutDevice;
    if (!dev) return nullptr;
    dev->ring.assign(ringBytes, 0);
    dev->frameBytes = static_cast<uint32_t>(channels) * 2;
    dev->rate = rate;
    dev->startMs = nowMs();
    return dev;
}

static void nullClose(AudioOutDevice* dev) { delete dev; }

static bool nullPlayCursor(AudioOutDevice* dev, uint32_t* offset) {
    uint64_t frames = static_cast<uint64_t>(nowMs() - dev->startMs) * static_cast<uint64_t>(dev->rate) / 1000;
    uint64_t ringFrames = dev->ring.size() / dev->frameBytes;
    *offset = static_cast<uint32_t>((frames % ringFrames) * dev->frameBytes);
    return true;
}

static bool nullLock(AudioOutDevice* dev, uint32_t offset, uint32_t bytes, AudioOutRegion regions[2]) {
    if (!plat_AudioOutSplit(dev->ring.data(), static_cast<uint32_t>(dev->ring.size()), offset, bytes, regions))
        return false;
    dev->lock.lock();
    return true;
}

static void nullUnlock(AudioOutDevice* dev) { dev->lock.unlock(); }

const AudioOutBackend* plat_AudioOutNull() {
    static const AudioOutBackend backend = {"null", nullOpen, nullClose, nullPlayCursor, nullLock, nullUnlock};
    return &backend;
}
