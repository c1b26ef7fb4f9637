// Sound output on the sound card through SDL2: the device callback plays the ring in a loop and
// advances the play cursor; `lock` holds the device's callback lock while the engine writes.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/audio_out.h"

struct AudioOutDevice {
    SDL_AudioDeviceID id = 0;
    std::vector<uint8_t> ring;
    uint32_t cursor = 0;  // guarded by the device's callback lock
};

// Copies the ring from the play cursor into the device's stream, wrapping at the ring's end.
static void SDLCALL sdlFill(void* user, Uint8* stream, int len) {
    AudioOutDevice* dev = static_cast<AudioOutDevice*>(user);
    const uint32_t size = static_cast<uint32_t>(dev->ring.size());
    uint32_t left = static_cast<uint32_t>(len);
    while (left > 0) {
        uint32_t n = size - dev->cursor < left ? size - dev->cursor : left;
        std::memcpy(stream, dev->ring.data() + dev->cursor, n);
        stream += n;
        left -= n;
        dev->cursor = (dev->cursor + n) % size;
    }
}

static AudioOutDevice* sdlOpen(int rate, int channels, uint32_t ringBytes) {
    if (rate <= 0 || channels <= 0 || ringBytes == 0) return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "audio: %s\n", SDL_GetError());
        return nullptr;
    }
    AudioOutDevice* dev = new (std::nothrow) AudioOutDevice;
    if (!dev) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    dev->ring.assign(ringBytes, 0);
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = rate;
    want.format = AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 512;
    want.callback = sdlFill;
    want.userdata = dev;
    SDL_AudioSpec have;
    dev->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev->id == 0) {
        std::fprintf(stderr, "audio: %s\n", SDL_GetError());
        delete dev;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_PauseAudioDevice(dev->id, 0);
    return dev;
}

static void sdlClose(AudioOutDevice* dev) {
    SDL_CloseAudioDevice(dev->id);
    delete dev;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

static bool sdlPlayCursor(AudioOutDevice* dev, uint32_t* offset) {
    if (SDL_GetAudioDeviceStatus(dev->id) != SDL_AUDIO_PLAYING) return false;
    SDL_LockAudioDevice(dev->id);
    *offset = dev->cursor;
    SDL_UnlockAudioDevice(dev->id);
    return true;
}

static bool sdlLock(AudioOutDevice* dev, uint32_t offset, uint32_t bytes, AudioOutRegion regions[2]) {
    if (!plat_AudioOutSplit(dev->ring.data(), static_cast<uint32_t>(dev->ring.size()), offset, bytes, regions))
        return false;
    SDL_LockAudioDevice(dev->id);
    return true;
}

static void sdlUnlock(AudioOutDevice* dev) { SDL_UnlockAudioDevice(dev->id); }

const AudioOutBackend* plat_AudioOutSdl() {
    static const AudioOutBackend backend = {"sdl", sdlOpen, sdlClose, sdlPlayCursor, sdlLock, sdlUnlock};
    return &backend;
}
