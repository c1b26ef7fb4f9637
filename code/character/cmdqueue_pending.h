// The game-command queue's "next frame" entry, as the weapon state machine uses it.
#pragma once

#include <cstdint>

constexpr int32_t kCmdFire = 149;

// Queues a game command for the next frame.
void cmd_QueueNext(int32_t command, int32_t tick, int32_t param = 0);
// Whether the command is held down this frame (the fire key for automatic weapons).
bool cmd_IsHeld(int32_t command);
