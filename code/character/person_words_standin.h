// Person words the mission script reads that the character code does not keep yet.
// (Stand-in until the characters' mode byte, firing word and trigger-box locations exist.)
#pragma once

#include <cstdint>

struct DCB;

// The person's mode byte (stand-in: 0, no mode).
int32_t person_ModeByte(const DCB* person);
// The person's firing word (stand-in: 0, not firing).
int32_t person_FiringWord(const DCB* person);
// The local player's current location number from its trigger boxes (stand-in: 0, no location).
int32_t player_LocationNumber();
