// The client's handlers of the host's messages, by type, ended by an entry with a null name. The
// client's receive path builds its handler index from this table.
#pragma once

#include <cstdint>

#include "net/msg.h"

const MsgHandler* client_HandlerTable();

// 0x0a: the host's game state as the client enters the game. A pure client starts learning every
// gun's links from it (seat_StartLinkScan); a state shorter than its fixed part is refused.
void client_OnGameState(void* context, const uint8_t* payload, int length);
