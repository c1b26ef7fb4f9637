// Sound front end: the output ring kept filled from the timer thread, the calls with which game
// code starts, changes and stops sounds on the 24 mixer channels, and the converters that turn
// sound files into the mixer's sound format `Aud1Sound`.
//
// Every call here runs on the main thread except `audio_TimerRefill`, which the 33 ms timer
// thread calls.
#pragma once

#include <cstdint>

struct AudioOutBackend;

// A mixer-ready mono sound: a block that begins with the "AUD1" head (layout in audio_convert.cpp).
struct Aud1Sound;

// A started sound: (generation << 6) | channel; 0 means none. It stays valid while the same start
// of that sound is the channel's current sound.
using ChannelHandle = uint32_t;

enum : int {
    AUDIO_CHANNELS = 24,
    AUDIO_OUTPUT_RATE = 44100 >> 1,
    AUDIO_BUFFER_BYTES = 131072,
    AUDIO_REVERB_PRESETS = 20,
};

// Output state: mixer reset, every channel silenced, output opened when the main window is active
// (else at its next activation); `audio_Stop` closes the output and keeps the mixer state.
void audio_Start();
void audio_Stop();
// 1 between `audio_Start` and `audio_Stop` (the music player asks before it opens a bank).
int audio_IsStarted();
// Closes the output and keeps it closed for the rest of the run, as when no device opens: every
// play call still works and returns handles, and nothing is mixed (a program with no listener).
void audio_RunSilent();

// Pan, volume and send are 0..255 (pan: 0 ahead, 64 left, 128 behind, 192 right); rate is a 16.16
// pitch factor (0x10000 plays the sound at its own rate). A channel of 24 or more, or a sound
// that does not begin with "AUD1", is a fatal program error; a null sound returns 0.
ChannelHandle audio_Play(int channel, const Aud1Sound* sound, int pan, int volume, int send, uint32_t rate);
ChannelHandle audio_PlayAuto(const Aud1Sound* sound, int pan, int volume, int send, uint32_t rate);
ChannelHandle audio_PlayLooped(const Aud1Sound* sound, int pan, int volume, int send, uint32_t rate, int channel);
// The handle when it is still valid (after the change), else 0 and nothing changes.
ChannelHandle audio_SetChannel(ChannelHandle handle, int pan, int volume, int send, uint32_t rate);
ChannelHandle audio_StopChannel(ChannelHandle handle);
ChannelHandle audio_IsPlaying(ChannelHandle handle);
void audio_StopAll();
void audio_SetMusicVolume(int volume);
// Reverb preset used from the next mix on; indices outside 0..19 are clamped.
void audio_SetReverbPreset(int preset);

// Loads and converts a sound file; null when it is missing or not a sound this program reads.
Aud1Sound* audio_LoadWav(const char* path);
// Converts a sound file image of `size` bytes held in a block of the heaps; the block is
// consumed (returned converted, replaced or freed). Null with an error message when the image
// is not a sound this program reads.
Aud1Sound* audio_ConvertSoundImage(void* image, int32_t size, const char* name);
// The text of a loose "reverb.def" on disk in a new block (size in *size), or null.
char* audio_LoadReverb(const char* path, int32_t* size);

// Timer-thread refill of the output ring; returns at once when another refill is running.
void audio_TimerRefill();
// Closes and reopens the output when it is open, or opens it when the last start found the main
// window inactive (window activation, a device that stops answering).
void audio_DSoundRestart();
void audio_DSoundRelease();
// Output backend, chosen once before the first `audio_Start`; the SDL backend by default.
void audio_SetOutputBackend(const AudioOutBackend* backend);
// The open output, null while the program runs silent.
struct AudioOutDevice* audio_OutputDevice();

// The IMA ADPCM decoder shared by the file converter and the music stream.
struct ImaState {
    int32_t sample = 0;
    int32_t index = 0;
};
// Decodes one 4-bit code and returns the new sample.
int16_t audio_ImaDecode(ImaState* state, unsigned code);
