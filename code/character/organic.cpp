#include "character/organic.h"

void organic_Spawn(DCB*) {}
void organic_PlayerSpawn(DCB*) {}
int32_t organic_GetTarget(DCB*, int32_t, int32_t*, DCB** target) {
    if (target) *target = nullptr;
    return 0;
}
void organic_ThinkTuned(DCB*) {}
void organic_Think(DCB*) {}
void organic_PlayerThink(DCB*) {}
