// The local player's command signal word and navigation waypoint list as the mission events use
// them: commands set signal bits, an event's conditions consume them, and firing an event completes
// the navigation waypoints bound to it. (Stand-in until the player's navigation list exists: the
// signal word is kept here, the list is empty.)
#pragma once

#include <cstdint>

uint32_t player_GetSignals();
void player_SetSignals(uint32_t signals);
// Entries of the navigation waypoint list: count, the event bound to entry i (0 none), whether it
// is chained to the next, done; the current entry and the step to the next one.
int32_t player_NavCount();
int32_t player_NavBoundEvent(int32_t i);
int32_t player_NavChained(int32_t i);
int32_t player_NavDone(int32_t i);
void player_NavSetDone(int32_t i);
int32_t player_NavCurrent();
void player_NavNext();
