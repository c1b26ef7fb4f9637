// File layer: every game data file is read through these calls, from loose files on disk or from
// entries of the mounted pack files (pff.h), in a configurable order.
//
// Lookup order: with loose-first off and any archive mounted, only the archives are searched
// (slot 0 first, the first holding the name wins). Otherwise the disk is tried first and the
// archives after it. There is one current file at a time: a disk file, or an archive entry whose
// reads stay within the entry. Disk names go through the path normaliser (path.h).
#pragma once

#include <cstdint>

struct PffArchive;

constexpr int kFileArchiveSlots = 16;

struct FileState {
    int32_t handle;     // current handle; for an archive entry the archive's handle
    int32_t inArchive;  // 1 while the current file is an archive entry
    int32_t looseFirst;
    int32_t notFound;  // 1 after the last lookup failed
    PffArchive* slots[kFileArchiveSlots];
    int32_t currentSlotIndex;
    PffArchive** currentSlot;
    int32_t mounted;
};

extern FileState file_State;

void file_Init();
// Returns the previous flag.
int file_SetLooseFirst(int flag);
// With the open log on, every file opened is appended to "_filelog.txt".
void file_SetOpenLog(int flag);
void file_LogOpen(const char* name, int fromArchive);
// Slots 0..15; other slot numbers are ignored.
void file_MountArchive(int slot, PffArchive* archive);
PffArchive* file_GetArchive(int slot);

// 1 when the file exists, else 0.
int file_Exists(const char* name);
// Makes the file current: the disk handle, 1 for an archive entry, or -1.
int file_OpenEx(const char* name);
int32_t file_ReadEx(void* buffer, int32_t count);
// Origin 0 start, 1 current, 2 end (of the entry for an archive entry); new position or -1.
int32_t file_SeekEx(int32_t offset, int origin);
// Closes the current file unless it is an archive entry; 0.
int file_Close();
// Size in bytes, or -1 when the file is found nowhere.
int32_t file_FileSizeEx(const char* name);
// The whole file in a new block of the current heap (free with mem_Free); null when not found.
void* file_LoadFileEx(const char* name);
// The whole file into the caller's buffer (a null buffer only sizes); size or -1.
int32_t file_RawLoaderEx(const char* name, void* buffer);
// count bytes from offset (archive entries as stored, never unscrambled); bytes read or -1.
int32_t file_RawLoadBlockEx(const char* name, void* buffer, int32_t offset, int32_t count);

// Memory files: while set, a file of this name (letter case and '\' or '/' do not matter) is
// found on the disk step of every lookup as these bytes, before the disk itself is asked; the
// bytes stay the caller's and must outlive its use. Null data removes the name. At most 8 names;
// false when none is free or the size is negative. For readers fed from memory (fuzzing, tests).
bool file_SetMemoryFile(const char* name, const void* data, int32_t size);

// Disk only.
int file_ExistsOnDisk(const char* name);
int file_OpenDisk(const char* name);
int file_Create(const char* name);
// Raw calls on the current handle, whatever it belongs to.
int32_t file_Read(void* buffer, int32_t count);
int32_t file_Write(const void* buffer, int32_t count);
int32_t file_SeekDisk(int32_t offset, int origin);
int file_CloseDisk();
