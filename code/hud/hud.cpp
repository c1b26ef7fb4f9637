/*
 * Clears hud_Status before each refill, so no earlier player's values linger.
 */
#include "hud/hud.h"

#include "character/organic_player.h"

int32_t ovl_SaveScores = 0;

HudStatus hud_Status = {};

void hud_Draw(DCB* player) {
    hud_Status = HudStatus{};
    if (player) organic_FillHudStatus(&hud_Status, player);
}
