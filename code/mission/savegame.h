// The saved-game header values the running mission keeps up to date. (Stand-in until the saved
// games exist: the header's elapsed-time field is kept here, read back as written; nothing goes to
// disk.)
#pragma once

#include <cstdint>

// The elapsed-time field of the saved-game header: world steps since the mission started.
void save_SetElapsedSteps(int32_t steps);
int32_t save_ElapsedSteps();
