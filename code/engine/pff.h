// Pack files (".pff"): one disk file holding many named entries with a sorted table of names.
//
// Layout, little-endian:
//   header (the first word gives its length, at least 20; bytes beyond 20 are ignored):
//     0  u32 header length      4  u32 (not used)          8  u32 entry count
//     12 u32 entry record length (16 or more; bytes beyond 36 are ignored)
//     16 u32 offset of the entry table from the start of the file
//   entry table: entry count records of the record length, each read into a cleared 36-byte slot:
//     0  u32 flags (bit 0: the data is scrambled)
//     4  u32 offset of the entry's data from the start of the file
//     8  u32 length of the entry's data
//     12 u32 (not used)
//     16 char[20] name, NUL-terminated within the record
//   entry data anywhere in the file at its offset.
// Names are upper-cased and sorted by unsigned byte order at load; lookups upper-case the name,
// drop trailing blanks and binary-search. Scrambled entries are unscrambled when loaded whole:
// before each byte the key (pff_key.h) is rotated left by 7 bits and the byte XORed with its low 8.
//
// A pack file is outside input: the header, the table and every entry's extent are checked
// against the file's size when it is opened, and reads never leave the current entry. Scrambled
// entries loaded whole are copied out of a view of the file (unscrambled on the way), after a
// check that the file still holds them.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kPffHeaderSize = 20;
constexpr int kPffSlotSize = 36;
constexpr int kPffNameSize = 20;
constexpr int kPffPathSize = 128;
constexpr int kPffMaxRecord = 4096;

struct PffEntry {
    uint32_t flags;
    uint32_t offset;
    uint32_t length;
    uint32_t reserved;
    char name[kPffNameSize];
};

struct PffArchive {
    int32_t handle;
    char path[kPffPathSize];
    uint32_t header[5];  // header length, unused word, entry count, record length, table offset
    PffEntry* entries;
    PffEntry* current;  // none before the first lookup or after a failed one
    int32_t position;   // read position relative to the current entry's data
    int32_t open;
    int32_t notFound;
    int64_t fileSize;
    const uint8_t* view;  // the whole file as it was opened, for whole-entry loads; null if refused
};

PffArchive* pff_Open(const char* path);
void pff_Close(PffArchive* archive);
int pff_Exists(const char* name, PffArchive* archive);
int pff_OpenEntry(const char* name, PffArchive* archive);
// Reads from the current entry at its position; never past the entry's end. Bytes read.
int32_t pff_Read(void* buffer, int32_t count, PffArchive* archive);
// Origin 0 entry start, 1 current, 2 entry end, other: a position in the pack file. The new
// position relative to the entry, or -1.
int32_t pff_Seek(int32_t offset, int origin, PffArchive* archive);
void* pff_LoadEntry(const char* name, PffArchive* archive);
int32_t pff_LoadEntryInto(const char* name, void* buffer, PffArchive* archive);
// Bytes at offset within the entry, as stored; bytes read (fewer at the entry's end) or -1.
int32_t pff_LoadEntryBlock(const char* name, void* buffer, int32_t offset, int32_t count, PffArchive* archive);
int32_t pff_EntrySize(const char* name, PffArchive* archive);
int pff_CompareEntries(const PffEntry* a, const PffEntry* b);
int pff_CompareName(const char* name, const PffEntry* entry);
// XORs the key stream over a buffer: unscrambles a flagged entry, or scrambles one (same stream).
void pff_Unscramble(void* data, size_t length);
