/*
 * Supplies fixed answers, empty drawing calls and plain variables for the player; only
 * player_IsScopedIn looks at real state.
 */
#include "character/player_pending.h"

bool charattr_GetValue(int32_t, int32_t, int32_t*) { return false; }
// False leaves both offsets unwritten, so a caller must test the result before using them.
bool player_GetSwayOffsets(int32_t*, int32_t*) { return false; }
void player_ClearViewState() {}
DCB* player_CurrentMarker(int32_t* number) {
    if (number) *number = 0;
    return nullptr;
}
#include "character/player.h"
#include "character/playerweapon.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "world/dcb.h"

// The scope state counts only while the weapon in hand has kWpnScoped; without a person, slot or
// definition the answer is 0.
int32_t player_IsScopedIn() {
    const InventorySlot* slot = player_Object ? player_Object->inventory : nullptr;
    return slot && slot->def && (slot->def->flags & kWpnScoped) ? player_Weapon.scopeState : 0;
}
void player_DrawViewWeapon() {}
void player_RenderViewWeapon(float) {}
void player_DrawWeaponOverlays() {}
uint8_t player_Binoculars = 0;
int32_t player_NightVision = 0;
void player_DrawBinocularOffsets(int32_t offsets[2]) { offsets[0] = offsets[1] = 0; }
PlayerFlashes player_Flashes = {};
uint32_t player_MotionState = 0;
int32_t player_OpticsAnyCamera = 0;
