// The trip test of placed charges that watch a cone in front of them.
#pragma once

#include <cstdint>

struct DCB;

// 1 when a person (in use, not carried or seated, with a definition and a model) or a moving
// vehicle (an item of category 1, not carried and not dead, with a model, speed above 6552; aimed
// 1.0 above its position) on another side than the object -- any side while option bit 0x8000 of
// the game's options is clear -- lies within the fast distance `radius`, within `halfAngle` of the
// object's heading, and can be seen from 0.3 above the object; else 0.
int32_t dcb_TripTest(DCB* object, int32_t radius, int32_t halfAngle);
