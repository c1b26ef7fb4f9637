// The person updates as the object class tables bind them. (Stand-in until the character
// updates exist: a person does nothing, finds no target and sees nothing.)
#pragma once

#include <cstdint>

struct DCB;
struct PosRecord;

void organic_Spawn(DCB* person);
void organic_PlayerSpawn(DCB* person);
int32_t organic_GetTarget(DCB* person, int32_t unused, int32_t* pose, DCB** target);
void organic_ThinkTuned(DCB* person);
void organic_Think(DCB* person);
void organic_PlayerThink(DCB* person);
