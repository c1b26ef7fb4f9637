// The mission script compiler: "game.wac" and the mission's ".wac" become one buffer of 32-bit code
// words, a pool of constant cells and a string space that the interpreter walks.
//
// Code words: 0x49000000 + n an IF (n counts the IFs of both scripts), 0x54000000 + o THEN (false:
// continue at word o), 0x45000000 + o ELSE (continue at word o), a call word (bit 31 NOT, bits 24-30
// the join: 0 replace, 0x41 AND, 0x4F OR, 0x58 XOR; bits 16-23 the argument count; bit 15 action;
// bits 0-14 the index in its table) followed by its argument words, and 0x78787878 at the end.
// An argument word is kind << 24 | index (WacArgKind).
#pragma once

#include <cstdint>

constexpr int32_t WAC_BUFFER_BYTES = 16384;
constexpr int32_t WAC_BUFFER_WORDS = WAC_BUFFER_BYTES / 4;
// The write position a compile may reach; the rest keeps room for the end word.
constexpr int32_t WAC_CODE_LIMIT = 4084;
constexpr uint32_t WAC_END_WORD = 0x78787878u;
constexpr uint32_t WAC_IF_WORD = 0x49000000u;
constexpr uint32_t WAC_THEN_WORD = 0x54000000u;
constexpr uint32_t WAC_ELSE_WORD = 0x45000000u;
constexpr uint32_t WAC_CALL_NOT = 0x80000000u;
constexpr uint32_t WAC_CALL_ACTION = 0x8000u;
constexpr uint32_t WAC_JOIN_AND = 0x41u;
constexpr uint32_t WAC_JOIN_OR = 0x4Fu;
constexpr uint32_t WAC_JOIN_XOR = 0x58u;
constexpr int32_t WAC_MAX_IFS = 1024;
constexpr int32_t WAC_MAX_NESTING = 50;
constexpr int32_t WAC_POOL_CELLS = 512;
constexpr int32_t WAC_STRING_BYTES = 4112;
// A text that would bring the string space's use to this size is refused.
constexpr int32_t WAC_STRING_LIMIT = 4096;
constexpr int32_t WAC_CONDITION_COUNT = 38;
constexpr int32_t WAC_ACTION_COUNT = 83;
constexpr int32_t WAC_VARIABLE_COUNT = 46;
constexpr int32_t WAC_VARIABLE_RANGE = 256;
constexpr int32_t WAC_QUOTED_MAX = 63;
constexpr int32_t WAC_WORD_MAX = 64;

// What an argument word's top byte says its low 24 bits index.
enum WacArgKind : uint32_t {
    WAC_ARG_ZERO = 0,   // the shared zero cell (missing arguments, absent music variables)
    WAC_ARG_CONST = 1,  // constant pool cell
    WAC_ARG_V = 2,      // mission variable Vn
    WAC_ARG_G = 3,      // global variable Gn
    WAC_ARG_NAMED = 4,  // named variable n, in wac_VariableNames order
    WAC_ARG_MUSIC = 5,  // variable n of the running music script
    WAC_ARG_TEXT = 6,   // the text at string-space offset n
};

// A built-in as the compiler knows it: its name (matched in any case) and its argument count.
struct WacKeyword {
    char name[12];
    int32_t argCount;
};

extern const WacKeyword wac_Conditions[WAC_CONDITION_COUNT];
extern const WacKeyword wac_Actions[WAC_ACTION_COUNT];
extern const char wac_VariableNames[WAC_VARIABLE_COUNT][12];

// The name lookups of game resources; tests install fixed answers. Each gets the upper-cased text
// after its prefix as the compiler documents it and returns the value the script sees.
struct WacResolver {
    int32_t (*effect)(const char* name);    // "EFF..." (whole word) and "FX_" + name; 0 = unknown
    int32_t (*face)(const char* name);      // "FACE_" + name: the gesture index; -1 = unknown
    int32_t (*soundSet)(const char* name);  // "S" / "SS_" + name; 0 = unknown
    int32_t (*anim)(const char* name);      // "ANI..." (whole word); -1 = unknown
    int32_t (*ammo)(const char* name);      // "AMMO_" + name: the definition index; 0 = unknown
    int32_t (*musicVariables)();            // how many variables the running music script has
};

// The compiled scripts and the compiler's working state.
struct WacCompilerState {
    uint32_t* code;     // WAC_BUFFER_WORDS words under the memory name "WacScript"; null when unloaded
    int32_t codeWords;  // words written, the end word included
    int32_t pool[WAC_POOL_CELLS];
    int32_t poolCount;
    char strings[WAC_STRING_BYTES];
    int32_t stringUsed;
    int32_t ifCount;
    char error[256];  // the first error of the load, "file (line) message"; empty when none
    WacResolver resolver;
};
extern WacCompilerState wacc_State;

// Forgets the compiled code (freeing the buffer), clears the pool, strings, IF count and error and
// installs the game's resolvers.
void wacc_Reset();
// Replaces the resolver record (kept across loads until wacc_Reset).
void wacc_SetResolver(const WacResolver& resolver);
// Clears the pool, the string space, the IF numbering and the error for a new load; the buffer stays.
void wacc_BeginLoad();

// Compiles one script text at code[*pos...] (code is the buffer of WAC_BUFFER_WORDS words); the
// position never passes limit. 0, or 1 when the code did not fit ("Over Buffersize"): the words
// written so far stay, a partly written call is taken back and open blocks end at the end of the
// code. The first error of the load is kept in wacc_State.error.
int wac_Compile(const char* fileName, int32_t* pos, int32_t limit, const char* text, int32_t length);

// Compiles "game.wac" then the mission's script into a new "WacScript" buffer, appends the end word,
// resets the script's state and runs it once.
void wac_Load();
// Frees the speech sample and the code buffer and forgets the speaker.
void wac_Unload();
