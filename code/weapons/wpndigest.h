// The weapon state that network play and saves compare: the local pool set with its clip slots,
// and the machine state of every person's current slot.
#pragma once

#include <cstdint>

// Folds little-endian int32 words into the CRC: the 30 pools and 10 clip slots of the local set,
// then for every person in use with a current slot its 1-based index, slot index, state,
// requested state, countdown, phase, burst count, clip, heat and switch progress.
uint32_t wpn_Digest(uint32_t crc);
