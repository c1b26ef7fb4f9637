// What the frame needs of the networked game: the hosted game's state and the dedicated server's
// status page (server/server_gamestate.h), the client's event lines (its statistics record and chat history,
// client/client_overlays.cpp) and its connection icon (the net-lag icon, client/client.cpp).
#pragma once

#include <cstdint>

#include "server/server_gamestate.h"

void client_DrawEventLines();
void client_DrawConnectionIcon();
