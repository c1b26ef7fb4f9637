// The score table the server sends every 311th frame (message 0x11, layout in wire/mpwire.h):
// the in-game players ranked by their score for the game type, highest first, with their deaths, and
// the team part the game type carries.
#pragma once

#include <cstdint>

// Builds the table into dst (at most `capacity` bytes): the bytes written, 0 when nothing fits.
int32_t server_BuildScoreTable(uint8_t* dst, int32_t capacity);
