// Null sound output: a ring in memory whose play cursor advances with a clock.
#include <atomic>
#include <memory>
#include <mutex>
#include <new>

#include "platform/audio_out.h"
#include "platform/platform.h"

namespace {
// Simulates a playing device by computing the play cursor from elapsed clock time whenever it is
// asked; no thread runs and the ring is never read. A device must be opened, then given its ring,
// before the cursor or a lock succeeds. The mutex is held from a successful lock to its unlock.
struct NullAudioDevice final : AudioOutDevice {
    std::unique_ptr<uint8_t[]> ring;
    uint32_t ringBytes = 0;
    uint32_t frameBytes = 0;
    int rate = 0;
    unsigned startMs = 0;
    std::mutex lock;
};
}  // namespace

static std::atomic<unsigned (*)()> g_clock{nullptr};

static unsigned nowMs() {
    // Loaded once, so a clock swapped by another thread between the test and the call cannot turn
    // into a null call.
    unsigned (*clock)() = g_clock.load();
    return clock ? clock() : plat_Milliseconds();
}

void plat_AudioOutNullSetClock(unsigned (*clockMs)()) { g_clock.store(clockMs); }

static AudioOutDevice* nullAudioOpen(int rate, int channels) {
    if (rate <= 0 || channels <= 0) return nullptr;
    NullAudioDevice* dev = new (std::nothrow) NullAudioDevice;
    if (!dev) return nullptr;
    dev->frameBytes = static_cast<uint32_t>(channels) * 2;
    dev->rate = rate;
    return dev;
}

static bool nullCreateBuffer(AudioOutDevice* base, uint32_t ringBytes) {
    NullAudioDevice* dev = static_cast<NullAudioDevice*>(base);
    // Whole frames only: the cursor's wrap divides by the ring's frame count, which must be at
    // least 1.
    if (ringBytes < dev->frameBytes || ringBytes % dev->frameBytes != 0) return false;
    dev->ring.reset(new (std::nothrow) uint8_t[ringBytes]());
    if (!dev->ring) return false;
    dev->ringBytes = ringBytes;
    // Time counts from here, so the cursor starts at offset 0 of the new ring.
    dev->startMs = nowMs();
    return true;
}

static void nullAudioClose(AudioOutDevice* base) {
    NullAudioDevice* dev = static_cast<NullAudioDevice*>(base);
    delete dev;
}

static bool nullPlayCursor(AudioOutDevice* base, uint32_t* offset) {
    NullAudioDevice* dev = static_cast<NullAudioDevice*>(base);
    if (!dev->ring) return false;
    // Unsigned subtraction survives a clock wrap, and 64 bits hold the product. At 22050 Hz stereo
    // with an 88200-byte ring, 1500 ms gives 33075 frames, wrapped to 11025, offset 44100.
    const uint64_t frames = static_cast<uint64_t>(nowMs() - dev->startMs) * static_cast<uint64_t>(dev->rate) / 1000;
    const uint64_t ringFrames = dev->ringBytes / dev->frameBytes;
    *offset = static_cast<uint32_t>((frames % ringFrames) * dev->frameBytes);
    return true;
}

static bool nullLock(AudioOutDevice* base, uint32_t offset, uint32_t bytes, AudioOutRegion regions[2]) {
    NullAudioDevice* dev = static_cast<NullAudioDevice*>(base);
    // Split first: a refused span, or a device without a ring (size 0), returns with the mutex
    // free, so unlock only after true.
    if (!plat_AudioOutSplit(dev->ring.get(), dev->ringBytes, offset, bytes, regions)) return false;
    dev->lock.lock();
    return true;
}

static void nullUnlock(AudioOutDevice* base) {
    NullAudioDevice* dev = static_cast<NullAudioDevice*>(base);
    dev->lock.unlock();
}

const AudioOutBackend* plat_AudioOutNull() {
    static const AudioOutBackend backend = {"null",         nullAudioOpen, nullCreateBuffer, nullAudioClose,
                                            nullPlayCursor, nullLock,      nullUnlock};
    return &backend;
}
