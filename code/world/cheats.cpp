/*
 * Keeps the cheat bits in one global word, flipped by exclusive-or.
 */
#include "world/cheats.h"

CheatState cheat_State;

void cheat_Reset() { cheat_State = CheatState{}; }
void cheat_Toggle(uint32_t bits) { cheat_State.word ^= bits; }
