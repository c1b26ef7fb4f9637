// Reading a generator's state without drawing from it: the fired-round relay hands on the seed a
// round's spread was drawn from.
#pragma once

#include <cstdint>

// Generator 3's state as it stands (the seed the next draw starts from).
uint32_t math_Rand3Seed();
