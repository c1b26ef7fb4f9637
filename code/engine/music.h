// Music player: streams the segments of a music bank (".SBF") into the mixer's stream channels
// while a music script (musicvm.h) decides which segment plays next and at what volume.
#pragma once

#include <cstdint>

#include "engine/musicvm.h"

enum : int {
    MUSIC_MAX_SEGMENTS = 16384,
    MUSIC_READ_BUFFER = 4352,
    MUSIC_CHUNK_FRAMES = 4068,
    MUSIC_MAX_QUEUED = 7,
    MUSIC_NATIVE_COUNT = 9,
};

// One segment record of a bank.
struct SbfSegment {
    uint32_t dataOffset;
    int32_t dataSize;
    int32_t chunkSize;
    int32_t frames;
};

// Where the player sends its chunks: the mixer's stream calls unless a test installs its own.
struct MusicStreamOut {
    void (*adpcm)(const void* data, int32_t bytes, int frames);
    void (*pcm8)(const void* data, int32_t bytes, int shiftLeft, int shiftRight);
    int (*depth)();
    void (*volume)(int volume);
    void (*stop)();
};
// Null restores the mixer's calls.
void music_SetStreamOut(const MusicStreamOut* out);

// Opens the bank and the script, starts the named block; 1, or 0 (silent) on any failure.
int music_Start(const char* bankPath, const char* scriptPath, const char* blockName);
void music_Stop();
void music_Halt();
// Feeds the stream: up to 7 chunks while fewer than 7 buffers wait.
void music_Update();
// One chunk; 1 when the stream already holds enough buffers.
int music_Stream();
// Master music volume, clamped to 0..255.
void music_SetVolume(int volume);
void music_SetVariable(int n, int32_t value);
int32_t* music_VariableAddress(int n);
void music_PostEvent(int event);
// The 144-byte record of the script state (layout in musicvm.h).
int music_SaveState(uint8_t record[MUSIC_SAVE_BYTES]);
int music_RestoreState(const uint8_t record[MUSIC_SAVE_BYTES]);
void music_SelectSegment(int n);

// The music random state of "GGRnd" (0xBABEFACE at start).
void music_SetRandomState(uint32_t state);
// The natives in registration order.
const MusicNative* music_Natives();

// Player state for tests and the debug views.
int music_IsPlaying();
int music_SegmentCount();
int music_CurrentSegment();
// 16.16 volumes 0..255.
int32_t music_SegmentVolume();
int32_t music_TargetVolume();
int32_t music_BytesLeft();
