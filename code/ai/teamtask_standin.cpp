// The team tasks until they exist: no team chooses one and no saved record names one, so a team
// keeps the task it has (none).
#include "ai/team.h"

_AITeamTask* ai_ChooseTeamTask(AITeam* team) { return team ? team->task : nullptr; }

_AITeamTask* ai_CreateTeamTask(const uint8_t*, AITeam*) { return nullptr; }
