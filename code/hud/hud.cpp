#include "hud/hud.h"

#include "character/organic_player.h"

static uint32_t g_mode = 0xFFFFFFFFu;
int32_t ovl_SaveScores = 0;

void hud_SetMode(uint32_t modeBits) { g_mode = modeBits; }
uint32_t hud_GetMode() { return g_mode; }

HudStatus hud_Status = {};

void hud_Draw(DCB* player) {
    hud_Status = HudStatus{};
    if (player) organic_FillHudStatus(&hud_Status, player);
}
void hud_StepUpdate() {}

HudPicture* hud_LoadPicture(const char*) { return nullptr; }

int32_t hud_DamageIndicatorCalls = 0;
void hud_AddDamageIndicator(DCB*, const int32_t*, int32_t) { ++hud_DamageIndicatorCalls; }
