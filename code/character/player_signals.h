// The local player's command signal word and navigation waypoint list as the mission events use
// them: commands set signal bits, an event's conditions consume them, and firing an event completes
// the navigation waypoints bound to it. The list is the local player's marker list (entries 1 to
// count of player_State.local.markers, the current marker its current entry); each entry also
// keeps the event bound to it, whether it completes together with the next, and whether it is done
// (player_State.nav). Whoever fills the marker list binds the entries (player_NavBind).
#pragma once

#include <cstdint>

uint32_t player_GetSignals();
void player_SetSignals(uint32_t signals);
// Entries of the navigation waypoint list, 0-based: count, the event bound to entry i (0 none),
// whether it is chained to the next, done. An index outside the list reads 0 and writes nothing.
int32_t player_NavCount();
int32_t player_NavBoundEvent(int32_t i);
int32_t player_NavChained(int32_t i);
int32_t player_NavDone(int32_t i);
void player_NavSetDone(int32_t i);
// Binds entry i to an event number (16 bits, 0 none) and to the next entry (chained non-zero);
// clears its done flag.
void player_NavBind(int32_t i, int32_t event, int32_t chained);
// The current entry (0 when the current marker is not listed) and the step to the next listed
// entry, wrapping around (player_NextWaypoint with direction 1).
int32_t player_NavCurrent();
void player_NavNext();
// Makes the next (direction 1) or previous (-1) listed entry the current marker, wrapping around.
void player_NextWaypoint(int32_t direction);
