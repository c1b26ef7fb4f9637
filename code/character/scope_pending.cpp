/*
 * Answers that the player is never scoped and draws nothing.
 */
#include "character/scope_pending.h"

int32_t player_IsScopedIn() { return 0; }
void player_RenderViewWeapon(float) {}
void player_DrawWeaponOverlays() {}
