// The weapon state machine: every weapon slot steps through nine states (idle, empty idle, fire,
// recoil, reload, empty, switch to, switch from, switch rank) whose action records give the delays,
// sounds and the function that runs the state. A transition happens only at countdown 0 with the
// phase free, done or replay; a state's main step is its run at countdown 0 with phase 1 or 2.
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "weapons/ammopool.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"

struct ActionDef;
struct DCB;
struct InventorySlot;

constexpr int32_t kFireCommand = 149;
constexpr int32_t kSwitchLowered = -900;
constexpr int32_t kSwitchInstant = -901;
constexpr int32_t kSwitchStep = 30;
constexpr int32_t kHeatMax = 20;

// The state functions: the default action functions of a weapon's actions, bound by name in the
// action table; each steps the slot it is given.
int32_t wpn_std_idle(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t wpn_std_emptyidle(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t wpn_std_fire(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t wpn_std_recoil(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t wpn_std_reload(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t wpn_std_empty(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t wpn_std_switchto(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t wpn_std_switchfrom(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t wpn_std_switchrank(ActionDef* action, InventorySlot* slot, DCB* object);

// One step of the slot's machine; nothing without a slot or definition.
void wpn_Tick(InventorySlot* slot);
// wpn_Tick on the current slot of every person in use that has one.
void wpn_TickAll();
// 1 when the trigger was taken; the speed scale is stored either way.
int32_t wpn_Trigger(InventorySlot* slot, int32_t command, int32_t speedScale);
int32_t wpn_RequestFire(InventorySlot* slot);
int32_t wpn_CanTrigger(const InventorySlot* slot);
void wpn_RequestReload(InventorySlot* slot);
int32_t wpn_RequestSwitchFrom(InventorySlot* slot);
void wpn_RequestSwitchRank(InventorySlot* slot);
int32_t wpn_CheckFire(InventorySlot* slot, DCB* shooter);
// A fire action that launches its own rounds (a vehicle's weapon stations) runs the fire state through
// these two, so one pull fires one round, or one burst as the definition says, and the slot moves on.
// wpn_FireStepBegins plays the state's presentation and gives 1 at the state's main step, the run at
// which a round may leave; on other runs the action does nothing.
int32_t wpn_FireStepBegins(InventorySlot* slot);
// Closes the main step. After a round: a burst steps its count, recoil is requested (whose step asks
// for the next round of a burst, or idle), the slot warms and the countdown becomes the end delay.
// Without a round: the countdown becomes `holdTicks` and the slot goes where already requested (idle,
// or what the fire check asked for).
void wpn_FireStepEnds(InventorySlot* slot, int32_t fired, int32_t holdTicks);
int32_t wpn_HasAmmo(InventorySlot* slot, DCB* owner);
// One round of an ammunition without a slot, with its launch sound, effect and muzzle light.
void wpn_LaunchAmmo(const PosRecord* muzzle, DCB* shooter, int32_t ammoIndex);
// The local player chooses a slot: a weapon of the current category changes rank, another is
// lowered and the chosen one raised.
void wpn_ChangeWeapon(InventorySlot* chosen);
// The slot's zero angle (the elevation of its current zero range).
int32_t wpn_SlotAngle(const InventorySlot* slot);
// A shot warms the slot: the weapon's head sound from the shooter while the slot is cold, then
// heat += the recoil action's two delays + the countdown + 4, at most 20.
void wpn_WarmSlot(InventorySlot* slot, DCB* shooter);

// The command queue as the machine uses it, replaceable by tests and tools: queue a command for the
// next frame, and whether the fire command is still held.
struct WpnCommandHooks {
    void (*queueNext)(int32_t command, int32_t tick, int32_t param);
    bool (*fireHeld)();
};
// The hooks the machine starts with: the player's command queue and the fire command's binding.
void wpn_QueueNextCommand(int32_t command, int32_t tick, int32_t param);
bool wpn_FireCommandHeld();

// What the weapon code keeps for the whole process besides the definition table: the local player's
// slots and rounds, what the definition file and the bound resources set, and the command hooks.
struct WpnState {
    WeaponBlock localBlock{};  // the process's local player block
    PoolSet localPools{};      // the process's own pool set
    // The maximum carry of each ammunition class (index 0 unused), from the definition file; kept for
    // the whole run.
    int32_t maxCarry[kAmmoClassCount] = {};
    SpecialAmmo specialAmmo{};  // bound by wpn_BindResources
    WpnCommandHooks commandHooks{wpn_QueueNextCommand, wpn_FireCommandHeld};
};
extern WpnState wpn_State;
// Puts wpn_State back to its start: empty local block and pools, no carry limits or special
// ammunitions, the default command hooks.
void wpn_Reset();
// Keeps a copy of a block as the local player block (nothing when it already is that block).
void wpn_KeepLocalBlock(const WeaponBlock* block);
// The rounds of one ammunition class (0..kPoolCount-1) in the process's own pool set; another class
// is ignored.
void wpn_SetLocalPool(int32_t ammoClass, int32_t rounds);
