// Text banks: the display texts of the game, looked up by a section name and a key name.
#pragma once

#include <cstdint>

// One string of a bank: its text and the key that names it.
struct TextEntry {
    const char* text;
    const char* key;
};

// A section: its name and its keys, which are keys firstKey to firstKey + keyCount - 1 of the bank.
struct TextSection {
    const char* name;
    uint32_t firstKey;
    uint32_t keyCount;
};

// A loaded, validated bank. The whole bank (this record, its tables and the file image) is one
// block: its owner frees it with mem_Free.
struct TextBank {
    uint32_t count;               // strings N
    uint32_t sectionCount;        // sections S
    uint32_t keyCount;            // keys of all sections together
    const TextSection* sections;  // S records in file order
    const char* const* keys;      // keyCount key names in section order
    const TextEntry* entries;     // N strings
};

// The process-wide banks: errors, game texts, key help and the running mission's texts (null when
// not loaded).
struct TextState {
    TextBank* errorBank = nullptr;
    TextBank* gameBank = nullptr;
    TextBank* keyHelpBank = nullptr;
    TextBank* missionBank = nullptr;
};
extern TextState text_State;
// Every bank back to none. The banks are their owners' to free first: the reset forgets them.
void text_Reset();
// The loaded banks the program and the mission install (each may be null; the previous one is the
// caller's to free first).
void text_SetErrorBank(TextBank* bank);
void text_SetGameBank(TextBank* bank);
void text_SetKeyHelpBank(TextBank* bank);
void text_SetMissionBank(TextBank* bank);

// Loads and checks a bank; null when the file is missing or malformed. `id` is the allocation id
// that the heap dumps list for the bank's block.
TextBank* text_LoadBank(const char* path, int32_t id);
// The entry of (section, key), names compared without regard to case; null when missing.
const TextEntry* text_Find(const TextBank* bank, const char* section, const char* key);
const TextEntry* text_GetEntry(const TextBank* bank, uint32_t n);
const char* text_GetKeyName(const TextBank* bank, uint32_t n);
uint32_t text_GetCount(const TextBank* bank);

// Lookups in the process-wide banks; they never return null.
const char* text_Get(const char* section, const char* key);                          // game bank or ""
const char* text_GetOr(const char* section, const char* key, const char* fallback);  // game bank or fallback
const char* text_GetMission(const char* section, const char* key);                   // mission bank or ""
const char* text_GetMissionAlt(const char* section, const char* key);                // mission bank or ""
// Searches the key-help bank, but only while the game bank is loaded; otherwise the fallback.
const char* text_GetKeyHelp(const char* section, const char* key, const char* fallback);

// The template with "$A", "$B" and "$C" replaced by a, b and c (a null argument removes the two
// characters), cut to 255 characters, in a buffer that the next call overwrites.
const char* text_FillTemplate(const char* templ, const char* a, const char* b, const char* c);

// Formats data values with a format that comes from data (a text bank): the format is used only
// when its conversions are exactly those the caller lists in `expected` ('d' an int32_t, matching
// %d or %i with any of the length modifiers l, ll and h; 's' a text, matching %s; each with flags,
// width and precision), else `fallback` (the caller's own format for the same values, held to the
// same rule; when neither fits the text is empty). Writes at most size - 1 characters and the end;
// the length written.
int32_t text_FormatData(char* out, int32_t size, const char* format, const char* expected, const char* fallback, ...);
