/*
 * Forwards two game command calls to the team and vehicle AI.
 */
#include "ai/cmdlink.h"

#include "ai/aiveh.h"
#include "ai/team.h"

void ai_TeamAttackRoom(DCB*) { ai_TeamAttackRoom(); }
bool ai_MayLeaveStation(const DCB* vehicle) { return vehicle && !aiveh_IsAirborne(const_cast<DCB*>(vehicle)); }
