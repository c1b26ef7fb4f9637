/*
 * Finds a named file in caller-supplied memory, on the disk or in a mounted archive, and keeps one
 * current file for reads and seeks. A lookup runs diskLookup, then archiveLookup when that gives
 * no handle. The whole-file calls open, read and close in one go, while file_OpenEx leaves the
 * file current for file_ReadEx, file_SeekEx and file_Close. They share file_State, so a size query
 * or load that succeeds on the disk step displaces whatever file was current before.
 */
#include "engine/file.h"

#include <cstdio>
#include <string>

#include "engine/file_local.h"
#include "engine/mem.h"
#include "engine/path.h"
#include "engine/pff.h"
#include "platform/diskfile.h"

FileState file_State = {-1, 0, 0, 0, {}, -1, nullptr, 0};

namespace {

constexpr const char* kOpenLog = "_filelog.txt";
bool g_openLog = false;
bool g_openLogStarted = false;

FileState& fs() { return file_State; }

struct MemoryFile {
    std::string name;  // folded: lower case, '/' separators
    const void* data = nullptr;
    int32_t size = 0;
};
// An entry is free when its data is null, so a zero-length memory file still needs a non-null
// pointer. The count lets memoryOpen return before it folds a name.
MemoryFile g_memoryFiles[8];
int g_memoryCount = 0;

std::string foldName(const char* name) {
    std::string s = name ? name : "";
    for (char& c : s) c = c == '\\' ? '/' : (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    return s;
}

// Opens the memory file of that name as a handle; -1 when there is none.
int memoryOpen(const char* name) {
    if (g_memoryCount == 0 || !name) return -1;
    const std::string folded = foldName(name);
    for (const MemoryFile& m : g_memoryFiles)
        if (m.data && m.name == folded) return plat_FileOpenMemory(m.data, m.size);
    return -1;
}

// Opens a name on the disk step: a memory file of that name, else the disk file.
int openRead(const char* name) {
    const int h = memoryOpen(name);
    return h >= 0 ? h : plat_FileOpenRead(path_Resolve(name).c_str());
}

// Clears the archive fields along with setting the handle: a stale inArchive would send
// file_ReadEx to the archive instead of this handle. Passing -1 leaves no file current.
void makeCurrentDisk(int handle) {
    fs().handle = handle;
    fs().inArchive = 0;
    fs().currentSlot = nullptr;
    fs().currentSlotIndex = -1;
}

// The disk step of the lookup order: the open handle, or -1 when the disk is not searched or
// holds no such file.
int diskLookup(const char* name) {
    if (!fs().looseFirst && fs().mounted > 0) return -1;
    int h = openRead(name);
    fs().notFound = h < 0;
    return h;
}

// The archive step: the first slot whose archive holds the name, or -1.
int archiveLookup(const char* name) {
    for (int i = 0; i < kFileArchiveSlots; ++i)
        if (fs().slots[i] && pff_Exists(name, fs().slots[i])) {
            fs().notFound = 0;
            return i;
        }
    fs().notFound = 1;
    return -1;
}

// Size of an open disk file, leaving it positioned at the start; -1 beyond 2 GiB.
int32_t diskSize(int h) {
    // The end position is the size. The seek back is needed because the loaders read from the
    // current position right after this call.
    int64_t n = plat_FileSeek(h, 0, 2);
    plat_FileSeek(h, 0, 0);
    return n < 0 || n > INT32_MAX ? -1 : static_cast<int32_t>(n);
}

// Opens a disk file found by the lookup as the current file and logs it.
int openFound(const char* name, int h) {
    file_LogOpen(name, 0);
    makeCurrentDisk(h);
    fs().notFound = 0;
    return h;
}

// Closes a file that a whole-file operation opened; it stops being current.
int32_t closeWith(int h, int32_t result) {
    // The handle is compared because file_Exists closes a probe it never made current, and the
    // file that was current must stay so.
    if (fs().handle == h) fs().handle = -1;
    plat_FileClose(h);
    return result;
}

}  // namespace

void file_SetCurrentHandle(int handle) { fs().handle = handle; }

void file_ForgetArchive(const PffArchive* archive) {
    for (int i = 0; i < kFileArchiveSlots; ++i)
        if (archive && fs().slots[i] == archive) file_MountArchive(i, nullptr);
    // currentSlot points at the slot, not at the archive, so a slot just emptied reads as null
    // here and the current entry is dropped before a read could go through it.
    if (fs().inArchive && fs().currentSlot && !*fs().currentSlot) makeCurrentDisk(-1);
}

void file_Init() {
    file_State = FileState{};
    makeCurrentDisk(-1);
}

int file_SetLooseFirst(int flag) {
    int old = fs().looseFirst;
    fs().looseFirst = flag;
    return old;
}

void file_SetOpenLog(int flag) { g_openLog = flag != 0; }

// Appends one line per opened file and closes the log again, so it survives a crash.
void file_LogOpen(const char* name, int fromArchive) {
    if (!g_openLog) return;
    if (!g_openLogStarted) {
        g_openLogStarted = true;
        std::remove(kOpenLog);
    }
    std::FILE* f = std::fopen(kOpenLog, "ab");
    if (!f) return;
    std::fprintf(f, fromArchive ? "PFF LOADED FILE: %s\n" : "LOADED FILE: %s\n", name ? name : "");
    std::fclose(f);
}

void file_MountArchive(int slot, PffArchive* archive) {
    if (slot < 0 || slot >= kFileArchiveSlots) return;
    fs().slots[slot] = archive;
    // Counted afresh, so replacing an archive or emptying a slot twice cannot skew the number that
    // diskLookup uses to decide whether to skip the disk.
    fs().mounted = 0;
    for (PffArchive* a : fs().slots) fs().mounted += a != nullptr;
}

PffArchive* file_GetArchive(int slot) { return slot < 0 || slot >= kFileArchiveSlots ? nullptr : fs().slots[slot]; }

int file_Exists(const char* name) {
    int h = diskLookup(name);
    if (h >= 0) {
        fs().notFound = 0;
        return closeWith(h, 1);
    }
    return archiveLookup(name) >= 0;
}

int file_OpenEx(const char* name) {
    int h = diskLookup(name);
    if (h >= 0) return openFound(name, h);
    int slot = archiveLookup(name);
    if (slot < 0 || !pff_OpenEntry(name, fs().slots[slot])) return -1;
    // These fields change only once the entry has opened. Keeping the slot's address makes later
    // reads and seeks go through the slot table.
    fs().inArchive = 1;
    fs().currentSlotIndex = slot;
    fs().currentSlot = &fs().slots[slot];
    return 1;
}

int32_t file_ReadEx(void* buffer, int32_t count) {
    if (fs().inArchive) return pff_Read(buffer, count, *fs().currentSlot);
    return plat_FileRead(fs().handle, buffer, count);
}

int32_t file_SeekEx(int32_t offset, int origin) {
    if (fs().inArchive) return pff_Seek(offset, origin, *fs().currentSlot);
    return file_SeekDisk(offset, origin);
}

int file_Close() {
    if (!fs().inArchive) file_CloseDisk();
    return 0;
}

int32_t file_FileSizeEx(const char* name) {
    int h = diskLookup(name);
    if (h >= 0) return closeWith(h, diskSize(openFound(name, h)));
    int slot = archiveLookup(name);
    return slot < 0 ? -1 : pff_EntrySize(name, fs().slots[slot]);
}

void* file_LoadFileEx(const char* name) {
    int h = diskLookup(name);
    if (h < 0) {
        int slot = archiveLookup(name);
        return slot < 0 ? nullptr : pff_LoadEntry(name, fs().slots[slot]);
    }
    int32_t n = diskSize(openFound(name, h));
    // A size of -1 skips the allocation. A short read frees the block again, so the caller gets
    // the whole file or null, never a part of it.
    void* p = n < 0 ? nullptr : mem_AllocNamed(static_cast<size_t>(n), 0, 0, "LOADED FILE");
    if (p && plat_FileRead(h, p, n) != n) {
        mem_Free(p);
        p = nullptr;
    }
    closeWith(h, 0);
    return p;
}

int32_t file_RawLoaderEx(const char* name, void* buffer) {
    int h = diskLookup(name);
    if (h < 0) {
        int slot = archiveLookup(name);
        return slot < 0 ? -1 : pff_LoadEntryInto(name, buffer, fs().slots[slot]);
    }
    int32_t n = diskSize(openFound(name, h));
    // The buffer's capacity is not known here, so the caller must make it large enough, for
    // instance by asking for the size with a null buffer first. A short read turns the result into
    // -1.
    if (buffer && n > 0 && plat_FileRead(h, buffer, n) != n) n = -1;
    return closeWith(h, n);
}

int32_t file_RawLoadBlockEx(const char* name, void* buffer, int32_t offset, int32_t count) {
    int h = diskLookup(name);
    if (h < 0) {
        int slot = archiveLookup(name);
        return slot < 0 ? -1 : pff_LoadEntryBlock(name, buffer, offset, count, fs().slots[slot]);
    }
    openFound(name, h);
    // A negative offset, or a seek that does not land exactly on it, gives -1 without reading
    // anything.
    int32_t n = offset >= 0 && plat_FileSeek(h, offset, 0) == offset ? plat_FileRead(h, buffer, count) : -1;
    return closeWith(h, n);
}

bool file_SetMemoryFile(const char* name, const void* data, int32_t size) {
    if (!name || size < 0 || (size > 0 && !data)) return false;
    const std::string folded = foldName(name);
    MemoryFile* slot = nullptr;
    for (MemoryFile& m : g_memoryFiles) {
        if (m.data && m.name == folded) {
            slot = &m;
            break;
        }
        // The first free entry is only remembered: the search goes on, since the same name may sit
        // further along and must be replaced rather than entered twice.
        if (!m.data && !slot) slot = &m;
    }
    if (!slot) return false;
    if (!data) {
        // Removing a name that was never set lands on a free entry, leaves the count alone and
        // still returns true.
        if (slot->data) --g_memoryCount;
        *slot = MemoryFile{};
        return true;
    }
    if (!slot->data) ++g_memoryCount;
    *slot = MemoryFile{folded, data, size};
    return true;
}

int file_ExistsOnDisk(const char* name) {
    int h = openRead(name);
    fs().notFound = h < 0;
    return h < 0 ? 0 : closeWith(h, 1);
}

int file_OpenDisk(const char* name) {
    int h = openRead(name);
    if (h >= 0) file_LogOpen(name, 0);
    // Runs after a failed open too, which leaves -1 as the current handle instead of the earlier
    // file.
    makeCurrentDisk(h);
    return h;
}

int file_Create(const char* name) {
    int h = plat_FileCreate(path_Resolve(name).c_str());
    if (h < 0) fs().notFound = 1;
    makeCurrentDisk(h);
    return h;
}

int32_t file_Read(void* buffer, int32_t count) { return plat_FileRead(fs().handle, buffer, count); }
int32_t file_Write(const void* buffer, int32_t count) { return plat_FileWrite(fs().handle, buffer, count); }

int32_t file_SeekDisk(int32_t offset, int origin) {
    int64_t pos = plat_FileSeek(fs().handle, offset, origin);
    return pos < 0 || pos > INT32_MAX ? -1 : static_cast<int32_t>(pos);
}

int file_CloseDisk() {
    int r = plat_FileClose(fs().handle);
    fs().handle = -1;
    return r;
}
