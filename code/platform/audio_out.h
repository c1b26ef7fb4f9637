// Sound output: one looping ring of 16-bit frames that a device plays while the engine keeps it
// filled ahead of the play cursor.
//
// The engine owns the mixing; a backend owns only the device. Each backend is a table of calls,
// chosen once at start-up: the SDL backend plays the ring on the sound card, the null backend
// lets a clock advance the play cursor, so servers and tests run with no sound card.
#pragma once

#include <cstdint>

// An open device: each backend keeps its own record, derived from this one.
struct AudioOutDevice {
    virtual ~AudioOutDevice() = default;
};

// A writable piece of the ring handed out by `lock`.
struct AudioOutRegion {
    uint8_t* data = nullptr;
    uint32_t bytes = 0;
};

struct AudioOutBackend {
    const char* name;
    // Opens the device for signed 16-bit frames of `channels` samples at `rate` Hz; it plays
    // nothing until it has its ring. Null when there is no device to open.
    AudioOutDevice* (*open)(int rate, int channels);
    // Gives the open device its ring of `ringBytes` (a whole number of frames), zero-filled, and
    // starts playing it in a loop from offset 0. False when the ring cannot be made.
    bool (*createBuffer)(AudioOutDevice* dev, uint32_t ringBytes);
    void (*close)(AudioOutDevice* dev);
    // Byte offset of the frame the device plays next (always whole frames); false when the
    // device no longer answers.
    bool (*playCursor)(AudioOutDevice* dev, uint32_t* offset);
    // Grants `bytes` of the ring from `offset` as one region, or two when the span wraps past the
    // ring's end (the second starts at offset 0). The device does not read the ring until
    // `unlock`. False when the span is larger than the ring or the offset lies outside it.
    bool (*lock)(AudioOutDevice* dev, uint32_t offset, uint32_t bytes, AudioOutRegion regions[2]);
    void (*unlock)(AudioOutDevice* dev);
};

// Splits `bytes` of a ring of `size` bytes from `offset` into the regions of `lock`; false when
// the span does not fit the ring. Shared by the backends.
inline bool plat_AudioOutSplit(uint8_t* ring, uint32_t size, uint32_t offset, uint32_t bytes,
                               AudioOutRegion regions[2]) {
    if (offset >= size || bytes > size) return false;
    const uint32_t first = bytes < size - offset ? bytes : size - offset;
    regions[0] = {ring + offset, first};
    regions[1] = {first < bytes ? ring : nullptr, bytes - first};
    return true;
}

// The sound card through SDL2 (SDL_AUDIODRIVER picks the driver).
const AudioOutBackend* plat_AudioOutSdl();
// No device: the play cursor follows a millisecond clock from the moment of opening.
const AudioOutBackend* plat_AudioOutNull();
// The clock of the null backend (monotonic milliseconds); null restores the system clock.
void plat_AudioOutNullSetClock(unsigned (*clockMs)());
