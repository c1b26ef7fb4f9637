// Small utilities shared by every subsystem: the definition-file reader and its tokenizer, the
// light scrambling of text files, file-name extensions, CRC-32, a hexadecimal parser, the system
// query, a record sort, the argument filler and the GUID text.
#pragma once

#include <cstddef>
#include <cstdint>

struct DCB;
struct FixVec;
struct HudStatus;

// The words of one line. Words 0 to 2 always point at a text (the empty text beyond the count);
// all words point into the tokenizer's own buffer, which the next tokenize call overwrites.
constexpr int kTokenMaxWords = 30;
constexpr int kTokenMaxLine = 1000;
struct TokenLine {
    int32_t count;
    const char* word[kTokenMaxWords];
};

// Called for every line with words (line numbers from 1); a non-zero result stops the reading and
// becomes the reader's result. After the last line it is called once more with a null line and the
// number one past the last line; that result is the reader's result.
using LineCallback = int32_t (*)(const TokenLine* line, int32_t lineNumber);

// Reads a definition file through the file layer. Seed 0: never scrambled; otherwise a file that
// begins with the scrambled mark is restored with that seed first. Result: 0 or the first non-zero
// callback result; 1 when the file is missing or has no size; 2 when there is no memory.
int32_t util_ReadTextFile(const char* path, LineCallback callback, uint32_t seed);
// Reads the file once and hands its lines to each callback in turn, one whole pass each (a counting
// pass before a parsing pass). A non-zero result ends the reading and is returned; the failures
// are util_ReadTextFile's.
int32_t util_ReadTextFilePasses(const char* path, const LineCallback* callbacks, int32_t passes, uint32_t seed);
// The same over text already in memory (no scrambled form): `text[length]` must be writable, as
// line ends are overwritten in place. Result: 0 or the first non-zero callback result.
int32_t util_ReadTextBuffer(char* text, int32_t length, LineCallback callback);
// The same over a plain disk file read as text (no scrambled form); 1 when it cannot be opened.
int32_t util_ReadTextFileStdio(const char* path, LineCallback callback);
// Cuts a line into at most 30 words: blanks, tabs and commas separate, double quotes group,
// "//" and ";" start a comment; the 30th word runs to the end of the line. Null gives no words.
TokenLine util_Tokenize(const char* text);
// Restores a scrambled body in place; returns the key after the last byte (0 for no data).
uint32_t util_Descramble(void* data, int32_t length, uint32_t seed);

// 1 when the name's tail from its first "." equals the extension (given with its dot) in any case;
// both null give 1, one null 0.
int util_HasExtension(const char* name, const char* extension);
// Replaces everything after the name's first "." by the extension (given without dot), or appends
// "." and the extension; the result is cut to fit the buffer of `capacity` characters.
void util_SetExtension(char* name, size_t capacity, const char* extension);
// The part of a path after its last "\\", "/" or ":" (the whole path when it has none).
const char* util_BaseName(const char* path);
// True when a name from outside (a recording, a peer) names a file of the current folder only: no
// "/", "\\" or ":" and no "..", so it cannot lead out of the game's folder.
bool util_IsPlainFileName(const char* name);

// CRC-32/MPEG-2: polynomial 0x04C11DB7 most significant bit first, initial value all ones, no
// final inversion.
uint32_t util_Crc32(const void* data, int32_t length);
// Continues a CRC from a running value: Crc32Continue(b, n, Crc32(a, m)) is the CRC of a then b.
uint32_t util_Crc32Continue(const void* data, int32_t length, uint32_t crc);

// Hexadecimal number after optional blanks and "0x"; 0 for any malformed text.
uint32_t util_ParseHex(const char* text);

// How a text read as a decimal integer, and the value the reading gives.
enum class UtilIntForm : uint8_t {
    Whole,       // blanks, an optional sign and digits, nothing after them: the number
    Trailing,    // digits with other characters after them ("12x", "2.5", "0x1F"): the digits' number
    NoNumber,    // no digit after the blanks and sign ("", "-", "abc"): 0
    OutOfRange,  // digits beyond 32 bits: the nearest limit, INT32_MIN or INT32_MAX
};
struct UtilInt {
    int32_t value;
    UtilIntForm form;
};
// The one decimal integer reader of the definition loaders: leading blanks (space, tab) and one
// "+" or "-" are taken, as the C library's conversion takes them; the form tells a loader whether
// the text was a whole number so that it can refuse the rest with a line naming the problem.
UtilInt util_ReadInt(const char* text, size_t length);
UtilInt util_ReadInt(const char* text);  // up to the terminator; null reads as ""
// A real number truncated toward zero to 32 bits, saturated at the limits; NaN reads as 0.
int32_t util_SaturateInt(double v);
// The problem of a form for an error line ("not a number", ...); null for Whole.
const char* util_IntProblem(UtilIntForm form);
// The definition loaders' real number: the C library's conversion of the text (std::strtod, the
// value of its leading number, 0 for none), with a plain whole number of up to 15 digits read
// directly (exactly the value the library gives); null reads as 0.
double util_ReadReal(const char* text);

// Processor, memory and operating-system facts, zeroed and filled by sysinfo_Query.
struct SysInfoRecord {
    char vendor[48];
    int32_t processorType;
    int32_t family;
    int32_t model;
    int32_t stepping;
    int32_t mmx;
    int32_t amd3DNow;
    int32_t simd;
    int32_t serialNumber;
    int32_t cacheKnown;
    int32_t l1DataCacheKb;
    int32_t l1CodeCacheKb;
    int32_t l2CacheKb;
    int32_t processors;
    uint32_t totalPhysical;
    uint32_t availablePhysical;
    uint32_t totalPageFile;
    uint32_t availablePageFile;
    int32_t osPlatform;
    int32_t osMajor;
    int32_t osMinor;
    int32_t osBuild;
    char servicePack[128];
};
void sysinfo_Query(SysInfoRecord* info);

// Orders `count` records of `size` bytes ascending by compare(a, b, user); when `paired` is given,
// its element i (of `pairedSize` bytes) moves with record i. Not stable. 0 when a size exceeds 64.
using SortCompare = int (*)(const void* a, const void* b, void* user);
int util_SortRecords(void* records, void* paired, int32_t count, int32_t size, int32_t pairedSize, SortCompare compare,
                     void* user);

// Copies the template, replacing "$A".."$Z" by argument 0..25 (when below the count) and dropping
// "$" with any other character; the text lives in a buffer of 4,096 characters that the next call
// overwrites, and is cut to fit.
const char* util_ExpandArgs(const char* templ, const char* const* args, int32_t count);

struct UtilGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
// "XXXXXXXX-XXXX-XXXX-XXXXXXXXXXXXXXXX" in a buffer that the next call overwrites.
const char* util_GuidToText(const UtilGuid* guid);

// The common failure-line entry point; error logging is off, so it writes nothing.
int util_ErrLog(const char* message);
// An empty hook for callback slots that must hold something.
void util_NoOpHook(void* object, void* data);

// Forwarders to the characters for callers in other subsystems. The characters install their
// answers at start-up (util_SetPlayerHooks); until then the forwarders answer "nothing".
struct UtilPlayerHooks {
    const FixVec* (*aimPoint)(DCB* object, int32_t offsetA, int32_t offsetB, int32_t distance);
    int32_t (*fillHudObjectInfo)(HudStatus* info, DCB* object);
};
// Null removes them. The record is copied.
void util_SetPlayerHooks(const UtilPlayerHooks* hooks);

// The aim point of the object's eye at 750.0 (16.16), the two angle offsets added to its view;
// static storage, overwritten by the next call. Null until the characters are installed.
constexpr int32_t kAimPointDistance = 750 * 65536;
const FixVec* util_AimPoint(DCB* object, int32_t offsetA, int32_t offsetB);
// The HUD status record filled for the object; the characters' result, unchanged (0, nothing
// filled, until they are installed).
int32_t util_FillHudObjectInfo(HudStatus* info, DCB* object);
