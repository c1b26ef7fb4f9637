// Software mixer: 24 mono channels resampled to the 22050 Hz output, weighted by eight gains
// each, summed with saturation, then bass-managed, delayed, given reverb and written as 16-bit
// stereo or six-channel frames.
//
// `audio_Mix` runs on the timer thread; every other call runs on the main thread and holds the
// mixer lock for the whole of its change, so a mix never sees half a change and a sound that
// was stopped is no longer read once the call returns.
#pragma once

#include <cstdint>

#include "engine/audio.h"

// The values a channel plays a sound with.
struct MixRegisters {
    uint32_t rate = 0x10000;
    uint8_t pan = 0;
    uint8_t volume = 0;
    uint8_t lowFreq = 0;  // every caller passes the volume again
    uint8_t send = 0;
};

// Parses "reverb.def", resets the mix state, silences every channel and opens the output.
void audio_MgrInit();
// Output channels (2 or 6, anything else counts as 2), taken at the next `audio_SetOutputFormat`.
void audio_SetOutputChannels(int channels);
void audio_SetOutputFormat();
// 4 for stereo, 12 for six channels.
int audio_FrameBytes();
void audio_ResetMixState();

ChannelHandle audio_PlayChannel(int channel, const Aud1Sound* sound, const MixRegisters& regs);
ChannelHandle audio_PlayChannelLooped(int channel, const Aud1Sound* sound, const MixRegisters& regs);
// Plays once on a channel among 23..10: the quietest, or one already playing this sound.
ChannelHandle audio_PickChannel(const Aud1Sound* sound, const MixRegisters& regs);
void audio_StopChannelNow(int channel);
void audio_StopAllNow();
// The channel of a valid handle, else -1.
int audio_CheckHandle(ChannelHandle handle);
// New registers for the handle's current sound (and its loop sound); the handle, or 0 when stale.
ChannelHandle audio_UpdateChannel(ChannelHandle handle, const MixRegisters& regs);
// Silences the handle's channel; the handle, or 0 when stale.
ChannelHandle audio_StopHandle(ChannelHandle handle);
// Queues a sound behind the channel's current one; false when the queue is full or the sound null.
bool audio_QueueSound(int channel, const Aud1Sound* sound, const MixRegisters& regs);
// Called before sounds are freed: every channel playing or looping one of them stops and every
// queue entry naming one is dropped, all under one hold of the mixer lock, so no mix reads them
// once the call returns. Null entries are ignored.
void audio_ForgetSounds(const Aud1Sound* const* sounds, int count);

// Music stream, queued as buffer pairs on channels 1 (left) and 2 (right).
// `frames` samples per side from stereo IMA ADPCM blocks of 1024 bytes; ignored unless
// 1 <= frames <= 4068 and `bytes` holds every block needed.
void audio_StreamAdpcm(const void* data, int32_t bytes, int frames);
// Interleaved unsigned 8-bit stereo; ignored unless 4 <= bytes / 2 <= 2048.
void audio_StreamPcm8(const void* data, int32_t bytes, int shiftLeft, int shiftRight);
void audio_StopStream();
int audio_StreamDepth();
void audio_SetStreamVolume(int volume);

// Fills `bytes` of output with whole frames; returns the bytes written (0 while not running or
// while a main-thread change holds the mixer).
uint32_t audio_Mix(void* dst, uint32_t bytes);

// Speech levels 0..1023 from channel 0: the first for skin lighting, the smoother second for the jaw.
int audio_SpeechLevel1();
int audio_SpeechLevel2();
// The smoothed output level of the whole mix, 0..1023, updated every 1024 frames from the largest
// output word since the last update (peak squared >> 15, minus 0x400, clamped to 0..0x3FF, then
// averaged twice with the previous level); 0 after a mix call in which nothing plays.
int audio_MixLevel();

// The eight gains of a channel's current sound (front left, front right, centre, low frequency,
// rear left, rear right, two sends).
void audio_ChannelGains(int channel, int32_t gains[8]);

// The pan table rows (256 x 8 bytes, a byte above 127 being a negative gain) for a frame size.
const uint8_t* audio_PanTable(int frameBytes);
