// Recordings: the playback and capture state the main loop reads.
// (Placeholder until recordings exist.)
#pragma once

#include <cstdint>

// Non-zero while a recorded game plays back.
extern int32_t rec_Playing;
// Capture flags; bit value 2 writes every presented picture during playback.
extern int32_t rec_CaptureFlags;
