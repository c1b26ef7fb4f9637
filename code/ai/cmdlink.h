// What the game commands need of the AI: the refuelling-point and squad-order menus, the squad's
// room order and the seats.
#pragma once

#include <cstdint>

struct DCB;

// The menus' command filters; non-zero when the menu took the command.
int32_t farp_MenuInput(int32_t command, int32_t param1, int32_t param2, int32_t param3, int32_t alternate);
// The squad-order menu: ai/wing.h.
int32_t wing_HandleCommand(int32_t command, int32_t param1, int32_t param2, int32_t param3, int32_t alternate);
int32_t wing_OpenMenu(DCB* object);
void ai_TeamAttackRoom(DCB* player);
// The use action on vehicles and guns: leave the seat, or take the nearest.
void seat_Use(DCB* person);
// A stationed person may leave the vehicle now (its state allows it, or it stands low enough).
bool ai_MayLeaveStation(const DCB* vehicle);
