// Feeds arbitrary bytes to the movie decoder as a file (a memory handle, nothing on disk): open, then decode and copy every frame in
// every surface layout.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/diskfile.h"
#include "platform/movie_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PlatMovie* m = plat_MovieOpenFile(plat_FileOpenMemory(data, static_cast<int32_t>(size)));
    if (!m) return 0;
    std::vector<uint8_t> buffer(size_t(m->width) * m->height * 4);
    for (uint32_t n = 0; n < m->frames; ++n) {
        plat_MovieWait(m, n * 40);
        if (plat_MovieDoFrame(m))
            for (uint32_t surface : {3u, 5u, 7u, 8u, 9u, 10u}) {
                const uint32_t pitch = m->width * plat_MovieSurfaceBytes(surface);
                plat_MovieCopyToBuffer(m, buffer.data(), int32_t(pitch), m->height, 0, 0, 0, 0, m->width, m->height,
                                       surface | PLAT_MOVIE_COPY_ALL);
            }
        plat_MovieNextFrame(m);
    }
    plat_MovieClose(m);
    return 0;
}
