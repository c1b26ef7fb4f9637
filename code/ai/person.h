// The AI's person: what an AI-driven person decides and how it follows its path. The decision
// pass every 16 steps on the host (orders, stations, target choice, aim, then the movement and
// action choice), path following along the navigation graph, planning, stations and attach
// points. The person's think (character/organic.cpp) calls the decision pass, the path step and
// the reset at respawn; the AI's tasks, seats and the graph's loader call the rest.
#pragma once

#include <cstdint>

struct DCB;
struct OrganicUpdate;

// Step 8 of a person's think: the decision pass, ending with the movement and action choice.
void organic_Decide(OrganicUpdate& u);
// Whether a wanted action replaces the playing one at once (1) or waits in `orders` for the end
// of the playing sequence (0).
int32_t organic_StartsNow(int32_t current, int32_t wanted);

// Speed classes: 0 stand, 1 walk, 2 jog, 3 run.
int32_t organic_SpeedClass(int32_t action);
// One path-following decision; may change *action. Returns 1.
int32_t organic_FollowPath(DCB* person, int32_t* action);
// The speed class allowed toward the path's next node or goal; -1 for a dead person.
int32_t organic_PathSpeed(DCB* person, int32_t wanted);
// Plans a move to the goal: mode 0 a path to it, 1 and 2 a path to a firing position on `focus`.
// `hint` is the goal's node or kNavNone. Non-zero when a move is set.
int32_t organic_SetMoveGoal(DCB* person, const int32_t goal[3], int32_t mode, int32_t hint);
// Releases the person's navigation node and clears its navigation fields (no current or previous
// node, path position 0); the graph's loader calls it for every person.
void organic_ResetNavState(DCB* person);
// Back to a fresh start at the current place (respawn, mission actions); `notify` counts the
// respawn in the host's statistics.
void organic_ResetState(DCB* person, int32_t notify);
int32_t organic_TakeStation(DCB* person, DCB* object, int32_t point);
int32_t organic_LeaveStation(DCB* person, DCB* object);
DCB* organic_GetStation(DCB* person);
// Hangs the person on the last "attach" point of the first item with that mission id; 0 detaches.
void organic_AttachToObject(DCB* person, int32_t missionId);
void organic_SetLastKnownPos(DCB* person, const int32_t position[3]);
