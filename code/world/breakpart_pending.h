// Breaking one sub-part of an object, as the round hits and blasts use it.
#pragma once

#include <cstdint>

struct DCB;

// Marks the sub-part broken (its bit in the broken-part mask) and plays its break sound.
void dcb_BreakPart(DCB* object, int32_t part, const int32_t direction[3], const int32_t point[3]);
