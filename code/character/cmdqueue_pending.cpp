// Stand-in until the command queue exists: queued commands are counted, none is held.
#include "character/cmdqueue_pending.h"

int32_t cmd_PendingQueued = 0;

void cmd_QueueNext(int32_t, int32_t, int32_t) { ++cmd_PendingQueued; }
bool cmd_IsHeld(int32_t) { return false; }
