// Full-screen movies: the intro movies and those the menus play on request.
//
// `movie_Play` blocks: it owns the message pump and the graphics device until the movie ends,
// the player presses Escape or Space, or the program is told to quit. Frames are copied into one
// dynamic texture and drawn over the whole viewport. A movie that is missing or that the decoder
// cannot play shows one black frame and returns at once.
#pragma once

#include <cstdint>

struct PlatMovie;
struct GfxTexture;
class GMaterial;

// The one movie state, cleared at the start and the end of every movie.
struct MovieState {
    PlatMovie* movie;
    GfxTexture* texture;
    GMaterial* material;
    uint32_t format;       // the texture's device format
    uint32_t surfaceType;  // the decoder's layout of that format
    uint32_t bytesPerPixel;
    float textureRect[4];  // left, top, right, bottom texture coordinates
    float screenRect[4];   // x, y, width, height
    int32_t active;
};
extern MovieState movie_State;

// Plays a movie file (a game name, resolved like every data file); 0.
int32_t movie_Play(const char* path);
// Makes the movie texture for the open movie (size, rectangles, format by the device); 1 or 0.
int32_t movie_CreateTexture();
// The device callbacks while a movie plays: release the texture, and make it again.
void movie_OnDeviceLost();
void movie_OnDeviceRestored();
