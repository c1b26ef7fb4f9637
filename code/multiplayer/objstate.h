// Object state that the object world hands to the network game: animated elements (doors) and
// flags. (Stand-in until the multiplayer game exists: nothing is sent.)
#pragma once

#include <cstdint>

struct DCB;

// Host: broadcasts the state of the object's door (1-based number).
void server_SendObjectAnimState(DCB* object, int32_t door);
// Client: reports the state of the object's door to the server; door 0 and numbers above the
// object's door count are ignored.
void client_ReportAnimState(DCB* object, int32_t door);
// Host: tells the clients that the carrier picked up the flag.
void server_FlagPickedUp(DCB* carrier, DCB* flag);
// Host: broadcasts the flag's state (carrier, position).
void server_SendFlagState(DCB* flag);
