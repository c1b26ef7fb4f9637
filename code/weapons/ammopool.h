// Ammunition pools and clips: where a character's rounds live, and the operations that read, take,
// add and set them with their caps; reloads, clip loading and start rounds.
//
// Which pool serves a character for a class other than 1: the rounds count of the object it rides;
// its own rounds count when it is an armed object; its server player record's pool set when this
// process hosts and one exists; otherwise the local pool set. Class 1 is the character's second meter.
#pragma once

#include <cstdint>

struct DCB;
struct InventorySlot;
struct WeaponBlock;
struct WeaponDef;

constexpr int32_t kPoolCount = 30;      // by ammunition class; index 0 unused
constexpr int32_t kClipSlotCount = 10;  // 1..9 used; 0 is a slot's own clip
constexpr int32_t kClassMana = 1;
constexpr uint32_t kDebugInfiniteAmmo = 0x100;
constexpr uint32_t kItemArmedObject = 0x20;

struct PoolSet {
    int32_t pools[kPoolCount];
    int32_t clipSlots[kClipSlotCount];
};

void wpn_ClearLocalClipSlots();
bool wpn_InfiniteAmmo();

int32_t wpn_GetAmmo(int32_t ammoClass, DCB* character);
int32_t wpn_PeekAmmo(int32_t ammoClass, DCB* character);
void wpn_TakeAmmo(int32_t n, int32_t ammoClass, DCB* character);
void wpn_TakeAmmoRaw(int32_t n, int32_t ammoClass, DCB* character);
int32_t wpn_AddAmmo(int32_t n, int32_t ammoClass, DCB* character);
int32_t wpn_SetAmmo(int32_t n, int32_t ammoClass, DCB* character);
int32_t wpn_SetSlotAmmo(InventorySlot* slot, DCB* character, int32_t n);

int32_t wpn_GetClipSlotRounds(int32_t index, DCB* character);
void wpn_SetClipSlotRounds(int32_t index, DCB* character, int32_t n);

void wpn_TakeClipRound(InventorySlot* slot, DCB* shooter);
int32_t wpn_GetRoundsTotal(InventorySlot* slot, DCB* character, int32_t* pool, int32_t* clip);
// Refills the slot's clip from its pool. The index comes from a peer: outside 0..249 nothing happens
// (returns 0); 1 when a clip weapon was reloaded.
int32_t wpn_ReloadClip(DCB* character, int32_t slotIndex);
void wpnslots_LoadClips(void* unused, WeaponBlock* block, DCB* character);
void wpnslots_EmptyClips(void* unused, WeaponBlock* block, DCB* character);

int32_t wpn_GetStartRounds(const WeaponDef* def, int32_t characterType);
void wpnslots_SumStartAmmo(const WeaponBlock* block, int32_t out[kPoolCount], int32_t characterType);
