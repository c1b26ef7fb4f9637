// Shared memory through shm_open: the object "/<name>", owner read-write only.
#include "platform/shm.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "platform/bytes.h"

struct PlatShm {
    char path[256];
    void* view;
    size_t size;
};

static bool validName(const char* name) {
    size_t n = name ? std::strlen(name) : 0;
    // The 200-character limit leaves room in the 256-byte path for the leading slash and the
    // terminator.
    return n > 0 && n < 200 && !std::strchr(name, '/');
}

PlatShm* plat_ShmCreate(const char* name, size_t size) {
    if (!validName(name) || size == 0) return nullptr;
    PlatShm* shm = new PlatShm{};
    str_Format(shm->path, sizeof shm->path, "/%s", name);
    shm->size = size;
    int fd = shm_open(shm->path, O_RDWR | O_CREAT, 0600);
    // An existing block is resized too; bytes added by growth read as zero.
    bool ok = fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0;
    void* view = ok ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    // The mapping outlives the descriptor, so it is closed on success and failure alike.
    if (fd >= 0) close(fd);
    if (view == MAP_FAILED) {
        delete shm;
        return nullptr;
    }
    shm->view = view;
    return shm;
}

void* plat_ShmView(PlatShm* shm) { return shm ? shm->view : nullptr; }

void plat_ShmClose(PlatShm* shm) {
    if (!shm) return;
    munmap(shm->view, shm->size);
    // The name goes away at once, but the memory lasts until the last process unmaps it.
    shm_unlink(shm->path);
    delete shm;
}
