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
// The running game's side flags (bit 0, bit 1: which side attacks); 0 when none were sent.
uint32_t client_GetSideFlags();
