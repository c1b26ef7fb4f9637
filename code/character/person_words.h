// Person words the mission script reads of a person (its variables NearMode and NearFire) and the
// local player's location value (its condition "location").
#pragma once

#include <cstdint>

struct DCB;

// The low byte of the person's mode word (`action_state`, the word a fired round reports for its
// shooter); 0 for no person.
int32_t person_ModeByte(const DCB* person);
// The person's firing word, non-zero while it is firing: its firing-pose countdown `shot_steps`
// (a shot through its weapon sets 40, counting down a step at a time), else 1 while its fired flag
// (PERSON_FIRED, set by the AI's shots until its next decision pass) is set; 0 for no person.
int32_t person_FiringWord(const DCB* person);
// The local player's location value: the building value of the building it is in, or the music
// value A of its mission boxes when that is 0 (refreshed every 16 steps by the player update).
int32_t player_LocationNumber();
