// The local player's soldier: set-up at mission start, the choice of the weapon in hand (a block of
// 250 slots, slot = category x 25 + rank), the scope and the first-person weapon, the screen effect
// levels after hits, the markers the HUD points at and the waypoints team mates send. The state
// lives in the local-player record (`player_State.local`, character/player.h).
#pragma once

#include <cstdint>

#include "character/player.h"

struct DCB;
struct InventorySlot;
struct PosRecord;
struct ViewMover;
struct WeaponDef;

// WeaponDef flag bits the local player reads.
enum : uint32_t {
    kPlayerWpnScoped = 0x1,
    kPlayerWpnSighted = 0x2,
    kPlayerWpnRange = 0x8,
    kPlayerWpnAmmoCheck = 0x10,
    kPlayerWpnNoDrop = 0x40,
    kPlayerWpnAlwaysDraw = 0x80,
};
// Weapon classes.
enum : int32_t { kWpnClassAccessory = 0, kWpnClassPrimary = 1, kWpnClassSecondary = 2, kWpnClassGrenade = 3 };

// The local player's current inventory slot and its weapon definition (null without a player, a
// slot or a definition).
InventorySlot* player_CurrentSlot();
const WeaponDef* player_CurrentWeaponDef();

// Set-up and weapon selection.
// Sets the local player up at mission start and restart; 1 on success, 0 when no person carries the
// local player's id (the mission start stops).
int32_t player_initPlayer();
// Makes slot `index` current, falling back to the first filled slot of its group, then of the block;
// -1 asks for the first filled slot; the slot taken is remembered as the last selection (its index
// in `player_State.local.currentIndex`). False when the block is empty.
bool player_SelectSlot(int32_t index);
// A weapon key: index = group x 25 (+ rank). Pressing it again steps through the group.
void player_SelectGroup(int32_t index);
// Requests the switch to a filled slot; the weapon state machine completes it.
void player_ApplySlot(InventorySlot* slot);
// Steps to the next (+1) or previous (-1) filled slot, wrapping 249 <-> 0.
void player_CycleSlot(int32_t direction);
// The current slot's zoom level, kept between 2 and the weapon's maximum (stored in *maximum).
int32_t player_GetZoomLevel(int32_t* maximum = nullptr);
void player_RestockWeapons(DCB* person);
bool player_DropWeapon(DCB* person);
bool player_TryDropWeapon(DCB* person);
bool player_PickUpWeapon(DCB* person, DCB* item);
void player_SaveSlots();
bool player_IsReloading();
// The slot block in use and its slot of an index (null outside 0..249 or without a block).
InventorySlot* player_Slot(int32_t index);
// The special slot chosen at loadout (null none) and whether a switch is pending.
InventorySlot* player_SpecialSlot();
bool player_SwitchPending();

// Scope, zero and zoom.
void player_ToggleScope();
int32_t player_IsScopedIn();
int32_t player_IsSightedIn();
void player_AdjustScopeZero(int32_t step);
// The zero step itself (without the optic test): true when the zero changed (and clicked).
bool player_StepZero(InventorySlot* slot, int32_t step);
// Zoom one step in (+1) or out (-1) while an optic is active.
void player_ZoomStep(int32_t direction);
// Moving while scoped lowers the weapon to the hip; stopping raises it again.
void player_ScopeMovement(bool moving);
void player_MoverStart(ViewMover* mover, int32_t steps, const int32_t from[3], const int32_t to[3]);
void player_MoverStep(ViewMover* mover);
void player_ResetScopeMover();
void player_ResetRaiseMover();
void player_StartRaise(bool raise);

// The first-person weapon and its overlays.
void player_DrawViewWeapon();
void player_RenderViewWeapon(float alpha);
bool player_IsViewWeaponVisible(DCB* person);
void player_DrawWeaponOverlays();
// The virtual-screen rectangle (x1, y1, x2, y2) of overlay `index` of the slot's weapon: sized by
// the sight-dot size and moved down by the zero when its flags ask for it.
void player_OverlayRect(const InventorySlot* slot, int32_t index, int32_t rect[4]);
// The eye of a person: a valid given pose is copied; a rider of a "NoCTool" object looks from its
// mounted weapon; else position + body box with the person's angles (pitch + view kick).
void player_GetEyePose(PosRecord* out, DCB* person, const PosRecord* given);
// A new random sway direction of the view (yaw and pitch angle words, up to about 2.8 degrees),
// drawn from the view's own generator; the aim follows it while it is set (player_GetSwayOffsets
// answers false once it was cleared, as at a spawn or when the binoculars come down).
void player_RandomSway();
bool player_GetSwayOffsets(int32_t* yawOffset, int32_t* pitchOffset);
void player_ClearViewState();
// Seeds the view's generator from the mission's seed: one seed, one series of sways.
void player_SeedView(uint32_t seed);
// The profile option that allows optics in camera modes other than the own view; nothing sets it.
constexpr int32_t kPlayerOpticsAnyCamera = 0;

// Once per frame from the mission frame.
void player_Frame();

// Markers and waypoints.
void player_SetCurrentMarker(DCB* object);
// The current marker while it is in the marker list, with its 1-based place there; null (0) when
// it is absent.
DCB* player_CurrentMarker(int32_t* number);
void player_CycleMarker(int32_t direction);
void player_CycleObjective(int32_t direction);
void player_MarkNearestBase();
void player_MarkNearestFlag();
// A waypoint from a team mate (or the player); the new waypoint object, null when none was placed.
DCB* player_AddWaypoint(int32_t x, int32_t y, const char* name, DCB* sender);
void player_ToggleOverlayMenu();

// Lines the local-player code logged (the last 16 kept), oldest first; "" out of range.
const char* player_Message(int32_t index);
void player_ClearMessages();
