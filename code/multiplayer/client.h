// The multiplayer client: what start-up uses of it. (Placeholder until the client exists.)
#pragma once

#include <cstdint>

// The process has a local player (a dedicated server has none).
extern int32_t client_HasLocalPlayer;

// Sets up the client module (handler tables, counters); no session yet.
void client_Start();

struct DCB;
constexpr int kClientSlots = 32;
// The object of each player slot on this client; null when none.
extern DCB* client_SlotObject[kClientSlots];
