// Person words the mission script reads of a person (its variables NearMode and NearFire) and the
// local player's location value (its condition "location").
#pragma once

#include <cstdint>

struct DCB;

// The low byte of the person's mode word (`action_state`, the word a fired round reports for its
// shooter); 0 for no person.
int32_t person_ModeByte(const DCB* person);
// The person's firing word: its firing-pose countdown `shot_steps` (40 steps after a shot, then
// counting down), non-zero while it is firing; 0 for no person.
int32_t person_FiringWord(const DCB* person);
// The local player's location value: the building value of the building it is in, or the music
// value A of its mission boxes when that is 0 (refreshed every 16 steps by the player update).
int32_t player_LocationNumber();
