#include "platform/diskfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

int plat_FileCreate(const char* path) {
    return path ? ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
}

int32_t plat_FileRead(int handle, void* buffer, int32_t count) {
    if (count < 0 || (count > 0 && !buffer)) return -1;
    char* dst = static_cast<char*>(buffer);
    int32_t done = 0;
    while (done < count) {
        ssize_t n = ::read(handle, dst + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done > 0 ? done : -1;
        if (n == 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t plat_FileWrite(int handle, const void* buffer, int32_t count) {
    if (count < 0 || (count > 0 && !buffer)) return -1;
    const char* src = static_cast<const char*>(buffer);
    int32_t done = 0;
    while (done < count) {
        ssize_t n = ::write(handle, src + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done > 0 ? done : -1;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int64_t plat_FileSeek(int handle, int64_t offset, int origin) {
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    off_t pos = ::lseek(handle, static_cast<off_t>(offset), whence[origin]);
    return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

int plat_FileClose(int handle) { return ::close(handle) == 0 ? 0 : -1; }
