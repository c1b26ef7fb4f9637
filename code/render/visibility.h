// The world pass's per-frame visibility words: one 32-bit word per object number; bit n set when
// part n of that object (a building's interior volume) was seen this frame.
// (Stand-in until the world pass exists: every part of every object counts as seen.)
#pragma once

#include <cstdint>

uint32_t render_VisibilityWord(int32_t objectNumber);
