#include "ai/cmdlink.h"

int32_t farp_MenuInput(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t wing_HandleCommand(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
void wing_OpenMenu(DCB*) {}
void ai_TeamAttackRoom(DCB*) {}
void seat_Use(DCB*) {}
bool ai_MayLeaveStation(const DCB*) { return false; }
