// What the server reports to this client for the HUD: the take-over of an object in progress and
// the attack-and-defend game's side flags.
#pragma once

#include <cstdint>

struct DCB;

struct ClientTakeover {
    DCB* object;
    int32_t team;     // the taking team, 1 or 2
    int32_t total;    // ticks; 0 while nothing is taken over
    int32_t elapsed;  // ticks
};
// Fills `out`; 1 while a take-over runs.
int32_t client_GetTakeover(ClientTakeover* out);
// The running game's side flags in attack and defend: bit 0 while team 1 has objectives left to
// take, bit 1 while team 2 has (the score list's team records); 0 in other games or before a list.
uint32_t client_GetSideFlags();
