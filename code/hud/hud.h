// HUD and overlays: what the command line sets. (Placeholder until the HUD exists.)
#pragma once

#include <cstdint>

// The HUD's element bits; "/NOHUD" sets 0 (no HUD elements).
void hud_SetMode(uint32_t modeBits);
uint32_t hud_GetMode();
// 1 after "/S": the score overlay writes its statistics file once at the end of a game.
extern int32_t ovl_SaveScores;

struct DCB;
// The HUD status record, refilled every frame; the shown object is where the HUD draws its aim
// mark (null for none).
struct HudStatus {
    DCB* shownObject;
};
extern HudStatus hud_Status;
// The HUD's once-a-world-step work (stand-in: nothing to update).
void hud_StepUpdate();

// A HUD picture loaded from a file. (Stand-in until the HUD pictures exist: none is loaded.)
struct HudPicture;
HudPicture* hud_LoadPicture(const char* file);

// Adds a damage-direction marker toward the shooter. (Stand-in until the HUD's markers exist: the
// calls are counted.)
void hud_AddDamageIndicator(DCB* shooter, const int32_t position[3], int32_t kind);
extern int32_t hud_DamageIndicatorCalls;
