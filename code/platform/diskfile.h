// Disk files by integer handle: the shape of the file layer's open/read/seek/close calls.
// Paths are host paths; the file layer resolves game names before it calls these.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens an existing file for reading; handle or -1.
int plat_FileOpenRead(const char* path);
// A read-only handle on `size` bytes in memory (kept by the caller until the handle is closed):
// reads and seeks behave as on a disk file of those bytes, writes fail. -1 for a negative size,
// null data with a non-zero size, or when 64 memory handles are already open.
int plat_FileOpenMemory(const void* data, int32_t size);
// Creates (or truncates) a file for reading and writing; handle or -1.
int plat_FileCreate(const char* path);
// Replaces the file at `path` by `size` bytes only once they are all on disk: they go to
// "<path>.tmp" (created with `mode`, e.g. 0600 for a file only its owner may read), which is
// synced to the disk and then renamed over the path, and the folder is synced after, so a power
// loss at any moment leaves the old file or the new one whole. False (the old file untouched, the
// temporary removed) on any failure. Every whole-file save of the program goes through here.
bool plat_FileWriteWhole(const char* path, const void* data, size_t size, unsigned mode);
// Reads up to count bytes, retrying short reads until the end of the file; bytes read or -1.
int32_t plat_FileRead(int handle, void* buffer, int32_t count);
// Writes count bytes; bytes written or -1.
int32_t plat_FileWrite(int handle, const void* buffer, int32_t count);
// Moves the file position (origin 0 start, 1 current, 2 end); new position or -1.
int64_t plat_FileSeek(int handle, int64_t offset, int origin);
// 0, or -1 for a bad handle.
int plat_FileClose(int handle);
// The file's size now, or -1 for a bad handle.
int64_t plat_FileSize(int handle);

// A read-only view of a whole disk file, for a caller that transforms bytes on their way out (a
// read would copy them once in the system and the caller would pass over them again); pages come
// from the system's file cache as they are first touched, and stay until the view is closed. Null
// for a memory handle, an empty file or when the system refuses. Touching a byte past the file's
// end faults, so a caller checks plat_FileSize covers the bytes it copies: the file may have
// shrunk since the view was made.
const uint8_t* plat_FileOpenView(int handle, int64_t size);
void plat_FileCloseView(const uint8_t* view, int64_t size);
// Brings count bytes of a view from offset in ahead of a pass over them: one call instead of a
// page fault every few pages, which costs a first load from a view a quarter more than a read.
// A hint: nothing where the system lacks it.
void plat_FileViewWillRead(const uint8_t* view, int64_t offset, int64_t count);
