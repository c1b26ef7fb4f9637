// HUD and overlays: what the command line and the player code set of them.
#pragma once

#include <cstdint>

#include "gfx/picture_slot.h"

// The HUD mode word: bit 1 must be set for anything of the HUD to show (3 at start, 0 hidden);
// "/NOHUD" and the menu's background mission set 0.
void hud_SetMode(uint32_t modeBits);
uint32_t hud_GetMode();
// 1 after "/S": the score overlay writes its statistics file once at the end of a game.
extern int32_t ovl_SaveScores;

struct DCB;
struct WeaponDef;
struct InventorySlot;
// The HUD status record, refilled every frame from the local player (organic_FillHudStatus); the
// shown object is where the HUD draws its aim mark (null for none).
struct HudStatus {
    int32_t aiFlag;     // bit 0 of the person's AI word
    int32_t hasTarget;  // a target is shown from the person's own extension
    int32_t aiBit1;
    int32_t roomOffered;
    int32_t magazines, rounds;  // -1 when not shown
    int32_t weaponMode;
    int32_t speed;
    uint8_t stance;  // 0 standing, 1 crouched, 2 prone, 3 guard, 4 riding an armed object
    int16_t zero;
    int32_t health;  // 0..65536 of the maximum
    DCB* person;
    const WeaponDef* weapon;
    int32_t category;
    DCB* shownObject;
    int32_t shownDistance;  // 16.16
    const char* shownName;
    uint8_t cleared;
    uint8_t markerNumber;  // 1-based in the marker list, 0 none
    uint8_t side;
    uint8_t displayByte;
    int32_t lastSeen[3];
    int32_t markerPos[3];
    int32_t clearedWords[3];
    int32_t fireMissions;
    InventorySlot* slot;
};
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
