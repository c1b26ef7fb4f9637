// The movie decoder for the program's own frame container: uncompressed frames at a fixed rate.
//
// Layout (little-endian):
//   0   4  magic "FRM0"
//   4   4  width in pixels, 1 to 2048
//   8   4  height in pixels, 1 to 2048
//   12  4  frame rate in frames per second, 1 to 240
//   16  4  frame count, at least 1
//   20  ... the frames one after another, each width x height pixels of four bytes (blue, green,
//           red, unused), rows from the top
// The file is exactly 20 + count x width x height x 4 bytes long; any other length, magic or
// field outside its range is not a movie this decoder plays.
#include "platform/movie_codec.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/bytes.h"
#include "platform/diskfile.h"

namespace {

constexpr uint32_t kHeaderBytes = 20, kMaxSide = 2048, kMaxRate = 240;
constexpr uint8_t kFramesMagic[4] = {'F', 'R', 'M', '0'};

struct FrameMovie : PlatMovie {
    int file = -1;
    uint32_t rate = 0;
    uint32_t frameBytes = 0;
    bool clockStarted = false;
    uint32_t startMs = 0;
    uint32_t decoded = 0;               // frame number held in `pixels`, 0 for none
    std::unique_ptr<uint8_t[]> pixels;  // one frame
};

FrameMovie* frameMovie(PlatMovie* movie) { return static_cast<FrameMovie*>(movie); }

// Reads and checks the header against the file's length; false for anything but our container.
bool readHeader(int file, FrameMovie* m) {
    uint8_t head[kHeaderBytes];
    const int64_t size = plat_FileSeek(file, 0, 2);
    if (size < int64_t{kHeaderBytes} || plat_FileSeek(file, 0, 0) != 0 ||
        plat_FileRead(file, head, kHeaderBytes) != int32_t{kHeaderBytes})
        return false;
    ByteReader r(head, sizeof head);
    uint8_t magic[4];
    r.bytes(magic, 4);
    m->width = r.u32();
    m->height = r.u32();
    m->rate = r.u32();
    m->frames = r.u32();
    if (!r.ok() || std::memcmp(magic, kFramesMagic, 4) != 0 || m->width < 1 || m->width > kMaxSide || m->height < 1 ||
        m->height > kMaxSide || m->rate < 1 || m->rate > kMaxRate || m->frames < 1)
        return false;
    m->frameBytes = m->width * m->height * 4;
    return uint64_t(size) == kHeaderBytes + uint64_t{m->frames} * m->frameBytes;
}

// One decoded pixel (bytes blue, green, red) in a surface layout, stored little-endian.
void putPixel(uint32_t surface, const uint8_t* bgr, uint8_t* out) {
    const uint32_t b = bgr[0], g = bgr[1], r = bgr[2];
    switch (surface) {
    case PLAT_MOVIE_SURFACE_32: put_u32le(out, r << 16 | g << 8 | b); break;
    case PLAT_MOVIE_SURFACE_32A: put_u32le(out, 0xFF000000u | r << 16 | g << 8 | b); break;
    case PLAT_MOVIE_SURFACE_4444: put_u16le(out, uint16_t(0xF000u | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4)); break;
    case PLAT_MOVIE_SURFACE_5551: put_u16le(out, uint16_t(0x8000u | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)); break;
    case PLAT_MOVIE_SURFACE_555: put_u16le(out, uint16_t((r >> 3) << 10 | (g >> 3) << 5 | b >> 3)); break;
    default: put_u16le(out, uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3)); break;  // 565
    }
}

}  // namespace

uint32_t plat_MovieSurfaceBytes(uint32_t surfaceType) {
    switch (surfaceType) {
    case PLAT_MOVIE_SURFACE_32:
    case PLAT_MOVIE_SURFACE_32A: return 4;
    case PLAT_MOVIE_SURFACE_4444:
    case PLAT_MOVIE_SURFACE_5551:
    case PLAT_MOVIE_SURFACE_555:
    case PLAT_MOVIE_SURFACE_565: return 2;
    default: return 0;
    }
}

PlatMovie* plat_MovieOpen(const char* path) { return plat_MovieOpenFile(path ? plat_FileOpenRead(path) : -1); }

PlatMovie* plat_MovieOpenFile(int file) {
    if (file < 0) return nullptr;
    auto* m = new (std::nothrow) FrameMovie;
    if (m && readHeader(file, m)) m->pixels.reset(new (std::nothrow) uint8_t[m->frameBytes]);
    if (!m || !m->pixels) {
        delete m;
        plat_FileClose(file);
        return nullptr;
    }
    m->file = file;
    return m;
}

void plat_MovieClose(PlatMovie* movie) {
    if (!movie) return;
    FrameMovie* m = frameMovie(movie);
    plat_FileClose(m->file);
    delete m;
}

bool plat_MovieWait(PlatMovie* movie, uint32_t nowMs) {
    FrameMovie* m = frameMovie(movie);
    if (!m->clockStarted) {
        m->clockStarted = true;
        m->startMs = nowMs;
    }
    const uint64_t due = uint64_t{m->frameNum - 1} * 1000 / m->rate;
    return uint64_t{nowMs - m->startMs} < due;
}

bool plat_MovieDoFrame(PlatMovie* movie) {
    FrameMovie* m = frameMovie(movie);
    if (m->decoded == m->frameNum) return true;
    m->decoded = 0;
    const int64_t at = int64_t{kHeaderBytes} + int64_t{m->frameNum - 1} * m->frameBytes;
    if (plat_FileSeek(m->file, at, 0) != at ||
        plat_FileRead(m->file, m->pixels.get(), int32_t(m->frameBytes)) != int32_t(m->frameBytes))
        return false;
    m->decoded = m->frameNum;
    return true;
}

bool plat_MovieCopyToBuffer(PlatMovie* movie, void* dest, int32_t pitch, uint32_t destHeight, uint32_t destX,
                            uint32_t destY, uint32_t srcX, uint32_t srcY, uint32_t srcWidth, uint32_t srcHeight,
                            uint32_t flags) {
    FrameMovie* m = frameMovie(movie);
    const uint32_t surface = flags & ~PLAT_MOVIE_COPY_ALL, bpp = plat_MovieSurfaceBytes(surface);
    if (!bpp || !m->decoded || !dest || pitch <= 0) return false;
    const uint32_t destWidth = uint32_t(pitch) / bpp;
    // The rectangle, cut to the frame and to the buffer.
    const uint64_t w = std::min({uint64_t{srcWidth}, srcX < m->width ? uint64_t{m->width - srcX} : 0,
                                 destX < destWidth ? uint64_t{destWidth - destX} : 0});
    const uint64_t h = std::min({uint64_t{srcHeight}, srcY < m->height ? uint64_t{m->height - srcY} : 0,
                                 destY < destHeight ? uint64_t{destHeight - destY} : 0});
    auto* out = static_cast<uint8_t*>(dest);
    for (uint64_t y = 0; y < h; ++y) {
        const uint8_t* src = m->pixels.get() + ((srcY + y) * m->width + srcX) * 4;
        uint8_t* row = out + (destY + y) * uint64_t(pitch) + uint64_t{destX} * bpp;
        for (uint64_t x = 0; x < w; ++x) putPixel(surface, src + 4 * x, row + bpp * x);
    }
    return true;
}

void plat_MovieNextFrame(PlatMovie* movie) {
    FrameMovie* m = frameMovie(movie);
    if (m->frameNum < m->frames) ++m->frameNum;
}
