/*
 * Both calls are empty, so their order does not matter.
 */
#include "multiplayer/score.h"

void score_LoadTable() {}
void score_FreeTable() {}
