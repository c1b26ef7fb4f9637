// Music player.
//
// Bank file (".SBF", little-endian), opened by path on disk:
//   0 "SBF0"   4 not used   8 sample format (1 = unsigned 8-bit stereo, else stereo IMA ADPCM)
//   12 not used   16 offset of the segment table   20 segment count (at most 16384)
// Segment record (32 bytes, contiguous at the table offset):
//   0 not used (16)   16 data offset   20 data bytes   24 chunk size (at most 4352)   28 frames
// Segment data is a run of chunks of the chunk size. IMA ADPCM chunks are whole 1024-byte
// stereo blocks giving up to 4068 frames; 8-bit chunks are an 8-byte head {byte count of the
// samples, shifts: low byte left, next byte right} and interleaved unsigned stereo bytes.
// Segments play at 22050 frames per second.
//
// Volumes are 16.16 values in 0..255: master (menu setting), segment, target and the per-chunk
// fade step that brings the segment volume to the target with the segment's last chunk.
#include "engine/music.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/audio.h"
#include "engine/bytes.h"
#include "engine/mixer.h"
#include "engine/path.h"
#include "platform/diskfile.h"

namespace {

// The 16 fraction bits let a fade move by less than one unit per chunk: 10 units over 40 chunks
// give a step of 655360 / 40 = 16384, a quarter of a unit.
constexpr int32_t kFullVolume = 255 << 16;
constexpr uint32_t kBankHead = 24;
constexpr uint32_t kSegmentRecord = 32;
constexpr uint32_t kPcm8Head = 8;
constexpr uint32_t kMusicInitialRandom = 0xBABEFACE;

constexpr MusicStreamOut kMixerOut = {audio_StreamAdpcm, audio_StreamPcm8, audio_StreamDepth, audio_SetStreamVolume,
                                      audio_StopStream};

// `bytesLeft` drives the player: while it is above 0, `music_Stream` reads and queues chunks, and
// at 0 or less it runs a script slice, which may select the next segment. Chunks are read from
// wherever the file position stands, so nothing else may seek in the bank during a segment.
struct Player {
    int file = -1;
    bool open = false;
    bool playing = false;
    uint32_t format = 0;
    std::vector<SbfSegment> segments;
    int current = 0;
    int32_t chunkSize = 0;
    int32_t bytesLeft = 0;
    int32_t framesLeft = 0;
    int32_t master = kFullVolume;
    int32_t volume = kFullVolume;
    int32_t target = kFullVolume;
    int32_t step = 0;
    uint32_t random = kMusicInitialRandom;
    // Kept by pointer, so an installed table must outlive its use.
    const MusicStreamOut* out = &kMixerOut;
    uint8_t buffer[MUSIC_READ_BUFFER];
};
Player g_music;

int32_t toVolume(int32_t v) { return std::clamp(v, 0, 255) << 16; }

// ---- Natives ----

int32_t nativeEcho(const int32_t*, int) { return 0; }

// Argument 0 is the high end and argument 1 the low end, both included. High 3 and low 1 give a
// range of 3, and with low state bits of 8 the result is 1 + 8 % 3 = 3. The sums are 64-bit so
// extreme arguments can't overflow, and a range of 0 returns the low end instead of dividing by
// it.
int32_t nativeRandom(const int32_t* top, int depth) {
    const int64_t high = music_Arg(top, depth, 0);
    const int64_t low = music_Arg(top, depth, 1);
    uint32_t x = g_music.random;
    x = (x << 11) | (x >> 21);
    x += g_music.random;
    g_music.random = x = (x << 2) | (x >> 30);
    const int64_t range = high - low + 1;
    return static_cast<int32_t>(range == 0 ? low : low + int64_t(x & 0xFFFF) % range);
}

int32_t nativeSetVolume(const int32_t* top, int depth) {
    g_music.volume = g_music.target = toVolume(music_Arg(top, depth, 0));
    return 0;
}

// Moves only the target. The step is worked out in `music_SelectSegment`, so the fade starts with
// the next segment selected.
int32_t nativeFadeVolume(const int32_t* top, int depth) {
    g_music.target = toVolume(music_Arg(top, depth, 0));
    return 0;
}

// With no bytes left, the next `music_Stream` call goes back to the script. Chunks already queued
// still play out.
int32_t nativeFinishSegment(const int32_t*, int) {
    g_music.bytesLeft = 0;
    return 0;
}

// The flag natives take (mask, address); the address is a script data address.
template <int32_t (*Op)(uint8_t* word, int32_t mask)>
int32_t flagNative(const int32_t* top, int depth) {
    // The address comes from the script, so all 4 bytes must lie in a writable region; otherwise
    // the native does nothing and gives 0.
    uint8_t* word = music_ScriptData(music_Arg(top, depth, 0), 4);
    return word ? Op(word, music_Arg(top, depth, 1)) : 0;
}
int32_t flagSet(uint8_t* w, int32_t mask) {
    put_i32le(w, get_i32le(w) | mask);
    return get_i32le(w);
}
int32_t flagClear(uint8_t* w, int32_t mask) {
    put_i32le(w, get_i32le(w) & ~mask);
    return get_i32le(w);
}
// Needs every bit of the mask, while `flagIsClear` needs none of them. For the word 6, mask 2 is
// set, but mask 3 gives 0 from both tests because only one of its bits is on.
int32_t flagIsSet(uint8_t* w, int32_t mask) { return (get_i32le(w) & mask) == mask ? -1 : 0; }
int32_t flagIsClear(uint8_t* w, int32_t mask) { return (get_i32le(w) & mask) == 0 ? -1 : 0; }

// Scripts bind to these by name when they load, so a name changed here leaves their import unbound
// and its calls yield 0.
const MusicNative kNatives[MUSIC_NATIVE_COUNT] = {
    {"GEcho", nativeEcho},
    {"GGRnd", nativeRandom},
    {"GSV", nativeSetVolume},
    {"GSDV", nativeFadeVolume},
    {"GFB", nativeFinishSegment},
    {"FSet", flagNative<flagSet>},
    {"FClear", flagNative<flagClear>},
    {"FIsSet", flagNative<flagIsSet>},
    {"FIsClear", flagNative<flagIsClear>},
};

// ---- Bank ----

void closeBank() {
    // Tests the handle and not `open`, because a failed `openBank` can leave the file open with
    // `open` still false.
    if (g_music.file >= 0) plat_FileClose(g_music.file);
    g_music.file = -1;
    g_music.open = false;
    g_music.segments.clear();
}

bool readAt(uint32_t offset, void* buffer, int32_t bytes) {
    return plat_FileSeek(g_music.file, offset, 0) == int64_t(offset) &&
           plat_FileRead(g_music.file, buffer, bytes) == bytes;
}

// The count is checked before the table is allocated, which caps it at 16384 * 32 = 524288 bytes.
// Format and segments are stored only after every read has succeeded.
bool readSegments() {
    uint8_t head[kBankHead];
    if (!readAt(0, head, kBankHead) || std::memcmp(head, "SBF0", 4) != 0) return false;
    const uint32_t count = get_u32le(head + 20);
    if (count > MUSIC_MAX_SEGMENTS) return false;
    std::vector<uint8_t> table(size_t(count) * kSegmentRecord);
    if (count && !readAt(get_u32le(head + 16), table.data(), int32_t(table.size()))) return false;
    g_music.format = get_u32le(head + 8);
    g_music.segments.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* r = table.data() + size_t(i) * kSegmentRecord;
        g_music.segments[i] = SbfSegment{get_u32le(r + 16), get_i32le(r + 20), get_i32le(r + 24), get_i32le(r + 28)};
    }
    return true;
}

// Opens the bank and loads the script; 1, or 0 (the bank may stay open until the next open).
int openBank(const char* bankPath, const char* scriptPath) {
    music_Stop();
    if (!audio_IsStarted() || !bankPath) return 0;
    g_music.file = plat_FileOpenRead(path_Resolve(bankPath).c_str());
    if (g_music.file < 0) return 0;
    // Must come before the script loads, since loading looks up each import in the registered
    // table.
    music_RegisterNatives(kNatives, MUSIC_NATIVE_COUNT);
    if (!music_LoadScript(scriptPath) || !readSegments()) return 0;
    g_music.open = true;
    return 1;
}

void emptySegment() {
    g_music.bytesLeft = 0;
    g_music.framesLeft = 0;
    g_music.step = 0;
}

void queueChunk(int32_t bytes) {
    if (g_music.format != 1) {
        // The last ADPCM chunk may hold padding, so the frame count is cut to what the segment has
        // left: 5000 frames go out as 4068 and then 932.
        const int frames = std::min<int32_t>(MUSIC_CHUNK_FRAMES, g_music.framesLeft);
        if (frames > 0) g_music.out->adpcm(g_music.buffer, bytes, frames);
        return;
    }
    if (uint32_t(bytes) < kPcm8Head) return;
    const uint32_t count = get_u32le(g_music.buffer);
    // The count comes from the file, so it must fit in the bytes read after the head: a chunk of
    // 4104 bytes allows at most 4096.
    if (count <= uint32_t(bytes) - kPcm8Head)
        g_music.out->pcm8(g_music.buffer + kPcm8Head, int32_t(count), g_music.buffer[4], g_music.buffer[5]);
}

}  // namespace

void music_SetStreamOut(const MusicStreamOut* out) { g_music.out = out ? out : &kMixerOut; }

// A number outside the bank plays segment 0. A segment with unusable sizes or a failed seek
// becomes empty, which sends the player back to the script.
void music_SelectSegment(int n) {
    if (g_music.segments.empty()) return emptySegment();
    if (n < 0 || size_t(n) >= g_music.segments.size()) n = 0;
    const SbfSegment& s = g_music.segments[size_t(n)];
    g_music.current = n;
    g_music.chunkSize = s.chunkSize;
    g_music.bytesLeft = s.dataSize;
    g_music.framesLeft = s.frames;
    if (s.chunkSize <= 0 || s.chunkSize > MUSIC_READ_BUFFER || s.dataSize <= 0 || s.frames < 0 ||
        plat_FileSeek(g_music.file, s.dataOffset, 0) != int64_t(s.dataOffset))
        return emptySegment();
    // At least 1, so data shorter than one chunk doesn't divide by 0. Going from 255 to 55 over 10
    // full chunks gives a step of -20 units, added after each chunk.
    const int32_t chunks = std::max(1, s.dataSize / s.chunkSize);
    g_music.step = (g_music.target - g_music.volume) / chunks;
}

void music_PlaySegment(int segment) { music_SelectSegment(segment); }

int music_Start(const char* bankPath, const char* scriptPath, const char* blockName) {
    if (!openBank(bankPath, scriptPath)) return 0;
    music_BeginScript(blockName);
    if (!music_ScriptRunning()) return 0;
    g_music.playing = true;
    // Starting with nothing left makes the first `music_Stream` call run the script, which then
    // picks the first segment.
    g_music.bytesLeft = g_music.framesLeft = 0;
    // The master volume is reset too, so a menu setting has to be applied after the start.
    g_music.master = g_music.volume = g_music.target = kFullVolume;
    g_music.step = 0;
    g_music.out->stop();
    return 1;
}

// Ends the script instance but keeps the bank and the script image loaded; `music_Stop` releases
// those as well.
void music_Halt() {
    if (!g_music.playing) return;
    g_music.playing = false;
    g_music.out->stop();
    music_EndScript();
}

void music_Stop() {
    music_Halt();
    music_FreeScript();
    closeBank();
}

int music_Stream() {
    if (!g_music.playing) return 1;
    // Checked before the queue depth, so the script can choose the next segment while earlier
    // buffers still play. Returning 0 lets `music_Update` go on to its first chunk.
    if (g_music.bytesLeft <= 0) {
        music_RunSlice();
        return 0;
    }
    if (g_music.out->depth() >= MUSIC_MAX_QUEUED) return 1;
    const int32_t bytes = std::min(g_music.chunkSize, g_music.bytesLeft);
    if (plat_FileRead(g_music.file, g_music.buffer, bytes) != bytes) return 0;
    // Whole units are multiplied and divided by 256: 128 and 255 give 32640 >> 8 = 127.
    g_music.out->volume(((g_music.master >> 16) * (g_music.volume >> 16)) >> 8);
    queueChunk(bytes);
    // Takes off a full chunk even after a short last read; any result of 0 or less means the
    // segment is done.
    g_music.bytesLeft -= g_music.chunkSize;
    g_music.framesLeft = std::max(0, g_music.framesLeft - MUSIC_CHUNK_FRAMES);
    g_music.volume = std::clamp(g_music.volume + g_music.step, 0, kFullVolume);
    return 0;
}

void music_Update() {
    // Script slices use up turns as well, so a script that selects no segment can't hold the
    // caller here.
    for (int i = 0; i < MUSIC_MAX_QUEUED; ++i)
        if (music_Stream()) break;
}

void music_SetVolume(int volume) { g_music.master = toVolume(volume); }

void music_SetVariable(int n, int32_t value) {
    if (g_music.playing) music_SetScriptVar(n, value);
}

int32_t* music_VariableAddress(int n) { return g_music.playing ? music_ScriptVarAddress(n) : nullptr; }

void music_PostEvent(int event) {
    if (g_music.playing) music_RaiseEvent(event);
}

int music_SaveState(uint8_t record[MUSIC_SAVE_BYTES]) { return music_SaveScriptState(record); }
int music_RestoreState(const uint8_t record[MUSIC_SAVE_BYTES]) { return music_RestoreScriptState(record); }

void music_SetRandomState(uint32_t state) { g_music.random = state; }
const MusicNative* music_Natives() { return kNatives; }

int music_IsPlaying() { return g_music.playing ? 1 : 0; }
int music_SegmentCount() { return static_cast<int>(g_music.segments.size()); }
int music_CurrentSegment() { return g_music.current; }
int32_t music_SegmentVolume() { return g_music.volume; }
int32_t music_TargetVolume() { return g_music.target; }
int32_t music_BytesLeft() { return g_music.bytesLeft; }
