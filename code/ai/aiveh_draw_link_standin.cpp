// Until the AI vehicle wrecks and weapon names exist: no wreck is started (the caller has already
// marked the object destroyed) and no weapon is known. (Ropes, rotors, gear and the turret aim are
// the movement's: aiveh_move.cpp.)
#include "ai/aiveh_draw_link.h"

int32_t aiveh_DestroyHelicopter(DCB*, int32_t, int32_t) { return 0; }
bool aiveh_HeloWeaponIs(const DCB*, const char*) { return false; }
