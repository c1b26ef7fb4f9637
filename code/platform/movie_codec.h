// The movie decoder: full-screen movies opened, timed, decoded frame by frame and copied into a
// caller's pixel buffer in one of the surface layouts below.
//
// It stands where the closed movie library stood. The program's own frame container (see
// movie_codec_frames.cpp) is what it plays; any other file, including movies in the proprietary
// codec, cannot be opened, and callers skip it as they skip a missing movie. The decoder needs no
// device, so it serves servers and tests unchanged. Movies carry no sound.
#pragma once

#include <cstdint>

// What callers read of an open movie; the decoder keeps the rest.
struct PlatMovie {
    uint32_t width = 0, height = 0;
    uint32_t frames = 0;    // frame count, at least 1
    uint32_t frameNum = 1;  // the current frame, 1 to frames
};

// Surface layouts of the copy (the numbers callers store with the texture format they chose),
// and the flag that asks for every pixel of the rectangle rather than the changed ones only.
enum : uint32_t {
    PLAT_MOVIE_SURFACE_32 = 3,    // X8R8G8B8
    PLAT_MOVIE_SURFACE_32A = 5,   // A8R8G8B8, alpha 255
    PLAT_MOVIE_SURFACE_4444 = 7,  // A4R4G4B4, alpha 15
    PLAT_MOVIE_SURFACE_5551 = 8,  // A1R5G5B5, alpha 1
    PLAT_MOVIE_SURFACE_555 = 9,   // X1R5G5B5
    PLAT_MOVIE_SURFACE_565 = 10,  // R5G6B5
    PLAT_MOVIE_COPY_ALL = 0x80000000u,
};

// Opens a movie file (a host path); none when the file is missing or is not a movie the decoder
// can play, or without memory.
PlatMovie* plat_MovieOpen(const char* path);
// The same on a handle already open for reading (plat_FileOpenRead or plat_FileOpenMemory); the
// movie owns it from now on, and it is closed when the open fails.
PlatMovie* plat_MovieOpenFile(int file);
void plat_MovieClose(PlatMovie* movie);
// True while it is too early to show the current frame. The first call starts the movie's clock;
// frame n is due (n - 1) frame periods after it. `nowMs` is any millisecond clock.
bool plat_MovieWait(PlatMovie* movie, uint32_t nowMs);
// Decodes the current frame; false when its bytes cannot be read.
bool plat_MovieDoFrame(PlatMovie* movie);
// Copies the rectangle (srcX, srcY, srcWidth, srcHeight) of the decoded frame to (destX, destY)
// of a buffer of `destHeight` rows `pitch` bytes apart, in the surface layout of the low bits of
// `flags`. Parts outside the frame or outside the buffer are not copied. False for an unknown
// layout or before a frame was decoded.
bool plat_MovieCopyToBuffer(PlatMovie* movie, void* dest, int32_t pitch, uint32_t destHeight, uint32_t destX,
                            uint32_t destY, uint32_t srcX, uint32_t srcY, uint32_t srcWidth, uint32_t srcHeight,
                            uint32_t flags);
// Moves on to the next frame (the last frame stays current).
void plat_MovieNextFrame(PlatMovie* movie);
// Bytes per pixel of a surface layout; 0 for an unknown one.
uint32_t plat_MovieSurfaceBytes(uint32_t surfaceType);
