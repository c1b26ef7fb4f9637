// Music script machine: loads compiled music scripts ("SCR0") and runs one instance of a block in
// short slices on a small stack machine. The music player (music.h) calls a slice whenever a
// segment runs out and supplies the natives that scripts import.
//
// Addresses that scripts handle (variables, locals, constants of the script, native arguments)
// are never raw memory addresses: a region tag in the high bits and a byte offset into that
// region. Every access is checked against its region, and the script image is read-only, so no
// instruction or native can read or write outside what the instance owns.
#pragma once

#include <cstdint>

// A native receives the value stack from its top cell down: top[0] is the last value pushed,
// top[-1] the one below, and so on; `depth` cells are readable. Use `music_Arg` to read them.
using MusicNativeFn = int32_t (*)(const int32_t* top, int depth);

struct MusicNative {
    char name[32];
    MusicNativeFn fn;
};

// Argument i of a native (0 = the last pushed); 0 when the stack holds fewer cells.
inline int32_t music_Arg(const int32_t* top, int depth, int i) { return i < depth ? top[-i] : 0; }

struct MusicScript;

enum : int {
    MUSIC_SAVE_BYTES = 144,
    MUSIC_SAVE_VARS = 32,
    MUSIC_STACK_CELLS = 1024,
    // Instructions one slice may run at most, whatever the stack holds.
    MUSIC_SLICE_LIMIT = 65536,
};

// The natives that scripts loaded from now on bind their imports to (the table is kept, not copied).
void music_RegisterNatives(const MusicNative* table, int count);
// Loads a script through the file layer and makes it the current one (freeing any earlier one).
// Null when missing, not a script, malformed or out of memory.
MusicScript* music_LoadScript(const char* path);
// The same from a file image in a heap block, which is consumed (kept by the script or freed).
MusicScript* music_LoadScriptImage(void* image, int32_t size);
void music_FreeScript();

// Creates the instance of the named block of the current script (the first block when no block
// has that name); nothing without a script or blocks. `music_EndScript` frees it.
void music_BeginScript(const char* blockName);
void music_EndScript();
// 1 while an instance exists that has not ended.
int music_ScriptRunning();

enum MusicSliceResult : int {
    MUSIC_SLICE_FAULT = -1,  // the script broke a rule of the machine; the instance has ended
    MUSIC_SLICE_ENDED = 0,   // no instance, or it returned with an empty call stack
    MUSIC_SLICE_DONE = 1,
};
MusicSliceResult music_RunSlice();
// Event 1..255: stored as pending and a slice runs at once. Other numbers are ignored.
MusicSliceResult music_RaiseEvent(int event);

// Word n of the variable area; out-of-range n is ignored / gives null.
void music_SetScriptVar(int n, int32_t value);
int32_t* music_ScriptVarAddress(int n);
// Bytes of the variable area (0 without an instance).
int32_t music_ScriptVarBytes();
// Script address regions: tag << MUSIC_ADDRESS_TAG_SHIFT | byte offset into the region.
enum MusicRegion : uint32_t {
    MUSIC_REGION_VARS = 1,      // the variable area
    MUSIC_REGION_LOCALS = 2,    // the local area
    MUSIC_REGION_INSTANCE = 3,  // the instance: its whole data block, variables then locals
    MUSIC_REGION_SCRIPT = 4,    // the script image (offsets from the file start), read-only
};
enum : uint32_t { MUSIC_ADDRESS_TAG_SHIFT = 28, MUSIC_ADDRESS_OFFSET_MASK = (1u << 28) - 1 };
constexpr int32_t music_MakeAddress(uint32_t region, uint32_t offset) {
    return static_cast<int32_t>(region << MUSIC_ADDRESS_TAG_SHIFT | (offset & MUSIC_ADDRESS_OFFSET_MASK));
}
// `bytes` writable bytes at a script address; null when they are not all inside one writable
// region (the script image is never writable) or no instance exists.
uint8_t* music_ScriptData(int32_t address, int32_t bytes);
// The same for reading: any region, the script image included.
const uint8_t* music_ScriptConstData(int32_t address, int32_t bytes);
// Current state number, position within the block (byte offset), -1 without an instance.
int32_t music_ScriptState();
int32_t music_ScriptPosition();

// The 144-byte save record: size, variable count n, 32 variable slots, position, state.
// Save: 1, or 0 without an instance. Restore: 1, or 0 (nothing changed) when the size field is
// not 144 or no instance runs.
int music_SaveScriptState(uint8_t record[MUSIC_SAVE_BYTES]);
int music_RestoreScriptState(const uint8_t record[MUSIC_SAVE_BYTES]);

// Called by the play-segment instructions; defined by the music player.
void music_PlaySegment(int segment);
