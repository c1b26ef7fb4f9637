/*
 * Serves one set of integer handles from two sources: system descriptors, and slots in a locked
 * table that describe the caller's memory. Read, seek, close and size calls first test the
 * handle's range, then work on the slot under the lock or pass the descriptor to the system.
 * Writing and mapping refuse memory handles. Whole-file saves bypass handles and go through a
 * temporary file and a rename.
 */
#include "platform/diskfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22  // Linux 5.14; older systems refuse it, which leaves the page faults
#endif

namespace {

// Memory handles are numbered from kMemoryBase up, far above any descriptor the system hands out.
constexpr int kMemoryBase = 1 << 28;
constexpr int kMemorySlots = 64;

// One slot of the table. The bytes are borrowed, and closing resets the slot without freeing them.
struct MemoryFile {
    const uint8_t* data = nullptr;
    int64_t size = 0;
    int64_t position = 0;
    bool open = false;
};
// Guards the slots and their positions. plat_FileRead also copies under it, so a close on another
// thread waits until the copy is done.
std::mutex g_memoryLock;
MemoryFile g_memory[kMemorySlots];

// The open memory file of a handle, or null for any other handle (lock held).
MemoryFile* memoryFile(int handle) {
    if (handle < kMemoryBase || handle >= kMemoryBase + kMemorySlots) return nullptr;
    MemoryFile& m = g_memory[handle - kMemoryBase];
    return m.open ? &m : nullptr;
}

// Tests the range alone, so it needs no lock. A closed memory handle still takes the memory path
// and fails there instead of reaching a system call.
bool isMemoryHandle(int handle) { return handle >= kMemoryBase && handle < kMemoryBase + kMemorySlots; }

// fsync, retried when a signal interrupts it.
bool syncDescriptor(int fd) {
    int r;
    do r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

}  // namespace

int plat_FileOpenMemory(const void* data, int32_t size) {
    if (size < 0 || (size > 0 && !data)) return -1;
    std::lock_guard<std::mutex> hold(g_memoryLock);
    for (int i = 0; i < kMemorySlots; ++i)
        if (!g_memory[i].open) {
            // The lowest free slot is taken, so a closed handle's number can come back for a
            // different buffer.
            g_memory[i] = MemoryFile{static_cast<const uint8_t*>(data), size, 0, true};
            return kMemoryBase + i;
        }
    return -1;
}

// Folders open for reading on this system but are not files.
int plat_FileOpenRead(const char* path) {
    int h = path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
    struct stat st;
    if (h >= 0 && (::fstat(h, &st) != 0 || S_ISDIR(st.st_mode))) {
        ::close(h);
        return -1;
    }
    return h;
}

int plat_FileCreate(const char* path) { return path ? ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1; }

bool plat_FileWriteWhole(const char* path, const void* data, size_t size, unsigned mode) {
    if (!path || !path[0] || (size && !data)) return false;
    // The temporary sits beside the target because rename cannot cross file systems.
    const std::string temp = std::string(path) + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    // A short write goes on from where it stopped; an error ends it.
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // Leaving early keeps done below size, which makes the save fail further down.
        if (n <= 0) break;
        done += size_t(n);
    }
    // The bytes reach the disk before the name moves over to them, so a power loss leaves either
    // the old file or the whole new one; once renamed, the folder's entry is made lasting too.
    bool ok = done == size && syncDescriptor(fd);
    // close stands before the && so that the descriptor is released even when writing or syncing
    // failed.
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path) == 0;
    if (!ok) {
        std::remove(temp.c_str());
        return false;
    }
    // A bare name such as "save.dat" has an empty parent, and the current folder is synced
    // instead.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        syncDescriptor(dir);
        ::close(dir);
    }
    return true;
}

int32_t plat_FileRead(int handle, void* buffer, int32_t count) {
    if (count < 0 || (count > 0 && !buffer)) return -1;
    if (isMemoryHandle(handle)) {
        std::lock_guard<std::mutex> hold(g_memoryLock);
        MemoryFile* m = memoryFile(handle);
        if (!m) return -1;
        // With 100 bytes and the position at 90, a request for 20 gives 10. At position 120 the
        // difference is -20, which clamps to 0, the end-of-file result.
        const int64_t n = std::clamp<int64_t>(m->size - m->position, 0, count);
        if (n > 0) std::memcpy(buffer, m->data + m->position, static_cast<size_t>(n));
        m->position += n;
        return static_cast<int32_t>(n);
    }
    char* dst = static_cast<char*>(buffer);
    int32_t done = 0;
    while (done < count) {
        ssize_t n = ::read(handle, dst + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        // Bytes already read are reported ahead of the error: 300 bytes and then a failure return
        // 300, and only a failure with nothing read gives -1.
        if (n < 0) return done > 0 ? done : -1;
        if (n == 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t plat_FileWrite(int handle, const void* buffer, int32_t count) {
    if (count < 0 || (count > 0 && !buffer) || isMemoryHandle(handle)) return -1;
    const char* src = static_cast<const char*>(buffer);
    int32_t done = 0;
    while (done < count) {
        ssize_t n = ::write(handle, src + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        // As in plat_FileRead, a partial count wins over the error, so a caller must compare the
        // result with count to know that everything was written.
        if (n <= 0) return done > 0 ? done : -1;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int64_t plat_FileSeek(int handle, int64_t offset, int origin) {
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    if (isMemoryHandle(handle)) {
        std::lock_guard<std::mutex> hold(g_memoryLock);
        MemoryFile* m = memoryFile(handle);
        if (!m) return -1;
        const int64_t from = origin == 0 ? 0 : origin == 1 ? m->position : m->size;
        // The start point is never negative, so only a positive offset can overflow. From the end
        // of 100 bytes, -30 moves to 70, while -101 is refused and leaves the position as it was.
        if ((offset > 0 && from > INT64_MAX - offset) || from + offset < 0) return -1;
        m->position = from + offset;  // past the end is allowed; reads there give nothing
        return m->position;
    }
    off_t pos = ::lseek(handle, static_cast<off_t>(offset), whence[origin]);
    return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

int plat_FileClose(int handle) {
    if (isMemoryHandle(handle)) {
        std::lock_guard<std::mutex> hold(g_memoryLock);
        MemoryFile* m = memoryFile(handle);
        if (!m) return -1;
        *m = MemoryFile{};
        return 0;
    }
    return ::close(handle) == 0 ? 0 : -1;
}

int64_t plat_FileSize(int handle) {
    if (isMemoryHandle(handle)) {
        std::lock_guard<std::mutex> hold(g_memoryLock);
        const MemoryFile* m = memoryFile(handle);
        return m ? m->size : -1;
    }
    // The system is asked each time, so the answer follows a file that grows or shrinks while
    // open.
    struct stat st;
    return ::fstat(handle, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

const uint8_t* plat_FileOpenView(int handle, int64_t size) {
    // The last test matters where size_t is 32 bits and a larger size would be cut short by the
    // cast.
    if (isMemoryHandle(handle) || size <= 0 || static_cast<uint64_t>(size) > SIZE_MAX) return nullptr;
    // The mapping outlives the handle: closing the file does not end the view, only
    // plat_FileCloseView does.
    void* p = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, handle, 0);
    return p == MAP_FAILED ? nullptr : static_cast<const uint8_t*>(p);
}

void plat_FileCloseView(const uint8_t* view, int64_t size) {
    if (view && size > 0) ::munmap(const_cast<uint8_t*>(view), static_cast<size_t>(size));
}

void plat_FileViewWillRead(const uint8_t* view, int64_t offset, int64_t count) {
    if (!view || offset < 0 || count <= 0) return;
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // madvise needs a page-aligned start. With 4096-byte pages, offset 5000 and count 100, the
    // range runs from 4096 to 5100. The view itself begins on a page boundary, so rounding down
    // never leaves it.
    const uintptr_t start = reinterpret_cast<uintptr_t>(view + offset) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(view + offset + count);
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_READ);
}
