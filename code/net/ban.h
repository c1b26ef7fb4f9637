// The server's ban list: (PCID, player name) pairs kept in memory while a server runs and stored
// in the text file "banlist.txt", which the BAN and UNBAN commands rewrite.
#pragma once

#include <cstdint>

struct BanList;

// One heap block per entry: the record followed by both texts. For the ban list the name is the
// PCID and the value the player name ("" when none).
struct BanEntry {
    BanList* owner;
    BanEntry* prev;
    BanEntry* next;
    char* name;
    char* value;
};

struct BanList {
    BanEntry* first;
    BanEntry* last;
    int32_t count;
};

constexpr const char* kBanFileName = "banlist.txt";
constexpr int32_t kBanLineMax = 2048;

// An empty list, or null when memory runs out.
BanList* ban_ListCreate();
// Frees every entry and the list and clears the reference.
void ban_ListDestroy(BanList** list);
// Appends an entry; null when the list or the name is missing or the name is empty. A missing
// value counts as empty.
BanEntry* ban_ListAdd(BanList* list, const char* name, const char* value);
// Unlinks and frees the entry and clears the reference.
void ban_ListRemove(BanEntry** entry);
// The first entry whose name equals `name` without regard to case, or null.
BanEntry* ban_ListFind(const BanList* list, const char* name);

// Copies one line of `text` into `dest` (always terminated). LF, CR or CR LF end the line and are
// consumed; a line longer than capacity - 1 continues at the next call. `*next` is set to the
// text after what was consumed. Returns the characters consumed, -2 at the end of the text, -1 on
// a bad argument.
int32_t ban_ReadLine(const char* text, const char** next, char* dest, int32_t capacity);
// Splits `text` into words at white space; double quotes group words and are removed, and an
// empty quoted word ("") counts. Words are copied into `buffer` (bufferSize bytes), at most
// maxWords of them. Returns the word count.
int32_t ban_SplitWords(const char* text, char* buffer, int32_t bufferSize, const char** words, int32_t maxWords);

// The list stored in the file, or null when it cannot be read or its version is not 1.
BanList* ban_ReadFile(const char* fileName);
// Writes the whole file (to a temporary file, on the disk before it is renamed over the old one);
// 0 or -1. A new file gets the permission bits of `mode` (0644 when it is not above 0).
int32_t ban_WriteFile(const BanList* list, int32_t mode, const char* fileName);

struct BanState {
    BanList* serverList = nullptr;  // the running server's list (null while no server runs)
};
extern BanState ban_State;
// Back to the start state: the server's list, if any, is freed.
void ban_Reset();

// Server start: loads "banlist.txt", or writes a fresh file without entries when it cannot be
// read, and keeps an empty list. Server stop: frees the list.
void ban_InitServerLists(int32_t mode);
void ban_FreeServerLists();
// The server's list, made empty first when there is none yet; null when it cannot be made.
BanList* ban_EnsureServerList();
