// HUD and overlays: what the command line and the player code set of them.
#pragma once

#include <cstdint>

#include "character/hud_status.h"
#include "gfx/picture_slot.h"

// The HUD mode word: bit 1 must be set for anything of the HUD to show (3 at start, 0 hidden);
// "/NOHUD" and the menu's background mission set 0.
void hud_SetMode(uint32_t modeBits);
uint32_t hud_GetMode();
// 1 after "/S": the score overlay writes its statistics file once at the end of a game.
extern int32_t ovl_SaveScores;

extern HudStatus hud_Status;
// Clears and refills the status record from the local player (null: left cleared).
void hud_Draw(DCB* player);
// The HUD's once-a-world-tick work: the AI vehicles' messages, the ageing of the world renderer's
// short-lived effects, and the smoothed health and second meters.
void hud_StepUpdate();

// Loads a ".TGA" or ".PCX" picture into the slot {material, width, height}; 1 when loaded. A
// missing or unreadable file is logged and leaves the slot empty, so it draws as nothing.
int32_t hud_LoadPicture(const char* name, HudPicture* slot);

// Records a damage marker (kind 0 a hit, 1 a near miss, 255 the player's own hit) for one second,
// unless the game's option word turns the direction display off; a full table drops it. The calls
// are counted.
void hud_AddDamageIndicator(DCB* shooter, const int32_t position[3], int32_t kind);
extern int32_t hud_DamageIndicatorCalls;
