// Sound output on the sound card through SDL2: the device callback plays the ring in a loop and
// advances the play cursor; `lock` holds the device's callback lock while the engine writes.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/audio_out.h"
#include "platform/crash.h"

namespace {
// The frames the device takes from the ring at each call of its thread. The engine keeps the ring
// filled a fifth of a second ahead of the play cursor, so a new sound is heard that long after it
// starts, plus up to one period: 2048 frames at 22050 Hz is 93 ms, and the device's thread wakes
// about 11 times a second (1024 frames woke it 22 times a second for 46 ms less; each wake-up of
// an idle program costs more than the copy it makes).
constexpr Uint16 kSdlPeriodFrames = 2048;

struct SdlAudioDevice final : AudioOutDevice {
    SDL_AudioDeviceID id = 0;
    std::unique_ptr<uint8_t[]> ring;  // set before the device is unpaused
    uint32_t ringBytes = 0;
    uint32_t cursor = 0;  // guarded by the device's callback lock
};
}  // namespace

// Copies the ring from the play cursor into the device's stream, wrapping at the ring's end.
static void SDLCALL sdlFill(void* user, Uint8* stream, int len) {
    plat_CrashThreadStart();  // the device's thread is SDL's: prepared on its first call
    SdlAudioDevice* dev = static_cast<SdlAudioDevice*>(user);
    const uint32_t size = dev->ringBytes;
    uint32_t left = static_cast<uint32_t>(len);
    if (size == 0) {
        std::memset(stream, 0, left);
        return;
    }
    while (left > 0) {
        uint32_t n = size - dev->cursor < left ? size - dev->cursor : left;
        std::memcpy(stream, dev->ring.get() + dev->cursor, n);
        stream += n;
        left -= n;
        dev->cursor = (dev->cursor + n) % size;
    }
}

// SDL's audio subsystem, held by this backend: taken by the first open and given back only when an
// open device closes. A failed open keeps it, because giving it back waits for SDL's device-watch
// thread to finish one more (slow, low-priority) scan of the sound cards: on a machine without one
// that wait was the largest part of the program's start-up. A later open reuses the held subsystem.
static bool g_sdlAudioHeld = false;

static bool sdlAudioHold() {
    if (g_sdlAudioHeld) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "audio: %s\n", SDL_GetError());
        return false;
    }
    g_sdlAudioHeld = true;
    return true;
}

static void sdlAudioRelease() {
    if (!g_sdlAudioHeld) return;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_sdlAudioHeld = false;
}

// The device opens paused: SDL feeds it silence while it has no ring.
static AudioOutDevice* sdlAudioOpen(int rate, int channels) {
    if (rate <= 0 || channels <= 0) return nullptr;
    if (!sdlAudioHold()) return nullptr;
    SdlAudioDevice* dev = new (std::nothrow) SdlAudioDevice;
    if (!dev) return nullptr;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = rate;
    want.format = AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(channels);
    want.samples = kSdlPeriodFrames;
    want.callback = sdlFill;
    want.userdata = dev;
    SDL_AudioSpec have;
    dev->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev->id == 0) {
        std::fprintf(stderr, "audio: %s\n", SDL_GetError());
        delete dev;
        return nullptr;
    }
    return dev;
}

static bool sdlCreateBuffer(AudioOutDevice* base, uint32_t ringBytes) {
    SdlAudioDevice* dev = static_cast<SdlAudioDevice*>(base);
    if (ringBytes == 0) return false;
    uint8_t* ring = new (std::nothrow) uint8_t[ringBytes]();
    if (!ring) return false;
    SDL_LockAudioDevice(dev->id);
    dev->ring.reset(ring);
    dev->ringBytes = ringBytes;
    dev->cursor = 0;
    SDL_UnlockAudioDevice(dev->id);
    SDL_PauseAudioDevice(dev->id, 0);
    return true;
}

static void sdlAudioClose(AudioOutDevice* base) {
    SdlAudioDevice* dev = static_cast<SdlAudioDevice*>(base);
    SDL_CloseAudioDevice(dev->id);
    delete dev;
    sdlAudioRelease();
}

static bool sdlPlayCursor(AudioOutDevice* base, uint32_t* offset) {
    SdlAudioDevice* dev = static_cast<SdlAudioDevice*>(base);
    if (SDL_GetAudioDeviceStatus(dev->id) != SDL_AUDIO_PLAYING) return false;
    SDL_LockAudioDevice(dev->id);
    *offset = dev->cursor;
    SDL_UnlockAudioDevice(dev->id);
    return true;
}

static bool sdlLock(AudioOutDevice* base, uint32_t offset, uint32_t bytes, AudioOutRegion regions[2]) {
    SdlAudioDevice* dev = static_cast<SdlAudioDevice*>(base);
    if (!plat_AudioOutSplit(dev->ring.get(), dev->ringBytes, offset, bytes, regions)) return false;
    SDL_LockAudioDevice(dev->id);
    return true;
}

static void sdlUnlock(AudioOutDevice* base) {
    SdlAudioDevice* dev = static_cast<SdlAudioDevice*>(base);
    SDL_UnlockAudioDevice(dev->id);
}

const AudioOutBackend* plat_AudioOutSdl() {
    static const AudioOutBackend backend = {"sdl",         sdlAudioOpen, sdlCreateBuffer, sdlAudioClose,
                                            sdlPlayCursor, sdlLock,      sdlUnlock};
    return &backend;
}
