/*
 * Defines the host player setup as a no-op, so calling it changes nothing.
 */
#include "character/organic.h"
#include "multiplayer/playerlink.h"
#include "multiplayer/server_spawn.h"
#include "world/dcb.h"

void server_InitHostPlayer() {}
