// Sound output and the game-code face of the mixer.
//
// The output is a looping ring of 131072 bytes (rounded down to whole frames) of 16-bit frames at
// 22050 Hz that the timer thread keeps filled a fifth of a second ahead of the play cursor. It
// opens only while the main window is active; a start that finds the window inactive leaves the
// opening to the window's next activation. When the device cannot be opened the program runs
// silent for the rest of the run: every play call still works and returns handles. A device that
// opens but cannot be given its ring ends the program.
#include "engine/audio.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/audio_local.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/mixer.h"
#include "engine/sys.h"
#include "platform/audio_out.h"

namespace {

enum Mode { MODE_SILENT = 0, MODE_BUFFER = 2 };

constexpr const char* kBufferError = "DirectSound unable to Create Secondary buffer";

// Guarded by `lock`: the refill on the timer thread only tries it and skips the tick when the
// main thread is opening or closing the output (or a refill is still running).
struct Output {
    std::mutex lock;
    const AudioOutBackend* backend = nullptr;
    int mode = MODE_BUFFER;
    int channels = 2;
    AudioOutDevice* dev = nullptr;
    uint32_t ringBytes = 0;
    uint32_t frameBytes = 4;
    uint32_t writeOffset = 0;
    std::atomic<bool> active{false};
    bool waiting = false;  // a start found the window inactive: its activation opens the output
    std::atomic<bool> started{false};
    std::vector<uint8_t> scratch;  // the refill's mix before it goes into the ring
};

Output g_out;

const AudioOutBackend* backend() {
    if (!g_out.backend) g_out.backend = plat_AudioOutSdl();
    return g_out.backend;
}

using Hold = std::unique_lock<std::mutex>;

void releaseLocked() {
    g_out.active = false;
    g_out.waiting = false;
    if (g_out.dev) backend()->close(g_out.dev);
    g_out.dev = nullptr;
}

// Opens the device and gives it its ring. No device: silent for the rest of the run. False when
// the device opened but its ring could not be made (the output is closed again).
bool tryStartLocked() {
    releaseLocked();
    if (g_out.mode == MODE_SILENT) return true;
    g_out.frameBytes = 2u * static_cast<uint32_t>(g_out.channels);
    g_out.ringBytes = AUDIO_BUFFER_BYTES - AUDIO_BUFFER_BYTES % g_out.frameBytes;
    g_out.dev = backend()->open(AUDIO_OUTPUT_RATE, g_out.channels);
    if (!g_out.dev) {
        g_out.mode = MODE_SILENT;
        return true;
    }
    if (!backend()->createBuffer(g_out.dev, g_out.ringBytes)) {
        releaseLocked();
        return false;
    }
    g_out.writeOffset = 0;
    g_out.active = true;
    return true;
}

void bufferError(intptr_t) { sys_SoftwareError(kBufferError); }

// A ring that cannot be made is fatal; the lock goes first, as the fatal path closes the output.
void startLocked(Hold& hold) {
    if (tryStartLocked()) return;
    hold.unlock();
    bufferError(0);
}

bool windowActive() { return std::atomic_ref<int32_t>(sys_State.active).load() != 0; }

MixRegisters registers(int pan, int volume, int send, uint32_t rate) {
    const uint8_t vol = static_cast<uint8_t>(volume);
    return MixRegisters{rate, static_cast<uint8_t>(pan), vol, vol, static_cast<uint8_t>(send)};
}

}  // namespace

void audio_ProgramError(const char* text) {
    std::fprintf(stderr, "Program Error: %s\n", text);
    sys_FatalExit();
}

void audio_ReportError(const char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
    std::fprintf(stderr, "%.*s\n", static_cast<int>(n), text);
}

void audio_SetOutputBackend(const AudioOutBackend* b) {
    std::lock_guard<std::mutex> hold(g_out.lock);
    releaseLocked();
    g_out.backend = b;
    g_out.mode = MODE_BUFFER;
}

AudioOutDevice* audio_OutputDevice() {
    std::lock_guard<std::mutex> hold(g_out.lock);
    return g_out.dev;
}

void audio_DSoundStart(int channels) {
    Hold hold(g_out.lock);
    g_out.channels = channels;
    if (g_out.active) return;
    if (windowActive()) startLocked(hold);
    else g_out.waiting = true;
}

void audio_DSoundRelease() {
    std::lock_guard<std::mutex> hold(g_out.lock);
    releaseLocked();
}

void audio_RunSilent() {
    std::lock_guard<std::mutex> hold(g_out.lock);
    releaseLocked();
    g_out.mode = MODE_SILENT;
}

void audio_DSoundRestart() {
    Hold hold(g_out.lock);
    if (g_out.active || g_out.waiting) startLocked(hold);
}

void audio_TimerRefill() {
    Hold hold(g_out.lock, std::try_to_lock);
    if (!hold.owns_lock() || !g_out.active) return;
    const AudioOutBackend* b = backend();
    uint32_t play = 0;
    if (!b->playCursor(g_out.dev, &play)) {
        // The fatal path ends the program, which only the main thread may do: it is posted there.
        if (!tryStartLocked()) sys_PostCall(bufferError, 0);
        return;
    }
    const uint32_t ring = g_out.ringBytes;
    const uint32_t queued = g_out.writeOffset >= play ? g_out.writeOffset - play : g_out.writeOffset + ring - play;
    const uint32_t target = std::min<uint32_t>(g_out.frameBytes * AUDIO_OUTPUT_RATE / 5, ring);
    if (queued >= target) return;
    const uint32_t n = (target - queued) & ~15u;
    if (n < target / 32) return;
    // Mixed first, then copied into the ring under the device's lock: the device's thread, which
    // takes that lock for every period it plays, never waits for a whole mix.
    g_out.scratch.resize(n);
    const uint32_t mixed = audio_Mix(g_out.scratch.data(), n);
    if (mixed == 0) return;
    AudioOutRegion regions[2];
    if (!b->lock(g_out.dev, g_out.writeOffset, mixed, regions)) return;
    std::memcpy(regions[0].data, g_out.scratch.data(), regions[0].bytes);
    if (regions[1].bytes > 0) std::memcpy(regions[1].data, g_out.scratch.data() + regions[0].bytes, regions[1].bytes);
    b->unlock(g_out.dev);
    g_out.writeOffset = (g_out.writeOffset + mixed) % ring;
}

void audio_Start() {
    audio_MgrInit();
    g_out.started = true;
}

void audio_Stop() {
    audio_DSoundRelease();
    g_out.started = false;
}

int audio_IsStarted() { return g_out.started ? 1 : 0; }

ChannelHandle audio_Play(int channel, const Aud1Sound* sound, int pan, int volume, int send, uint32_t rate) {
    return audio_PlayChannel(channel, sound, registers(pan, volume, send, rate));
}

ChannelHandle audio_PlayAuto(const Aud1Sound* sound, int pan, int volume, int send, uint32_t rate) {
    return audio_PickChannel(sound, registers(pan, volume, send, rate));
}

ChannelHandle audio_PlayLooped(const Aud1Sound* sound, int pan, int volume, int send, uint32_t rate, int channel) {
    return audio_PlayChannelLooped(channel, sound, registers(pan, volume, send, rate));
}

ChannelHandle audio_SetChannel(ChannelHandle handle, int pan, int volume, int send, uint32_t rate) {
    return audio_UpdateChannel(handle, registers(pan, volume, send, rate));
}

ChannelHandle audio_StopChannel(ChannelHandle handle) { return audio_StopHandle(handle); }

ChannelHandle audio_IsPlaying(ChannelHandle handle) { return audio_CheckHandle(handle) >= 0 ? handle : 0; }

void audio_StopAll() { audio_StopAllNow(); }

void audio_SetMusicVolume(int volume) { audio_SetStreamVolume(std::min(volume, 255)); }

char* audio_LoadReverb(const char* path, int32_t* size) {
    *size = 0;
    if (!file_ExistsOnDisk(path)) return nullptr;
    const int32_t n = file_FileSizeEx(path);
    if (n < 0) return nullptr;
    char* text = static_cast<char*>(mem_AllocNamed(static_cast<size_t>(n), 0, 0, "Reverb"));
    if (!text) return nullptr;
    if (file_RawLoaderEx(path, text) != n) {
        mem_Free(text);
        return nullptr;
    }
    *size = n;
    return text;
}
