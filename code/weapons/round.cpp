#include "weapons/round.h"

void round_TickAll() {}
void round_ApplyBlasts() {}
