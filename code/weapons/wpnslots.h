// Weapon slots and weapon blocks: a slot carries one weapon definition and the state of its
// nine-state machine; a block holds 250 slots, 10 categories of 25 ranks, a weapon living in slot
// category x 25 + rank.
#pragma once

#include <cstdint>

struct DCB;
struct WeaponDef;

constexpr int32_t kBlockSlots = 250;
constexpr int32_t kRanksPerCategory = 25;
constexpr int32_t kScopeRecordSize = 12;
constexpr int32_t kScopeStateSize = kBlockSlots * kScopeRecordSize;  // 3000 bytes

// Phase values of a slot's step; bit 0x80 marks a reload request already sent.
enum : uint8_t {
    kPhaseFree = 0,
    kPhaseEntered = 1,
    kPhaseRunning = 2,
    kPhaseDone = 4,
    kPhaseReplay = 0x40,
    kPhaseReloadSent = 0x80
};

class ParticleSystem;

struct InventorySlot {
    int32_t countdown;   // ticks left in the current step
    int32_t burstCount;  // shots left in a burst
    int32_t zeroAngle;   // angle added for the zero range
    int8_t zeroStep;     // range = step x the weapon's zero step length
    int32_t magnification;
    int32_t switchProgress;      // -900 lowered .. 0 raised; -901 an instant change
    int32_t clip;                // rounds in the own clip; -1 for clipless weapons after loading
    int32_t effect;              // handle of the live effect's definition, 0 none
    int32_t effectState;         // the state whose action started it
    ParticleSystem* liveEffect;  // the live effect that follows the weapon, null none
    int32_t state;
    int32_t requestedState;
    int32_t previousState;
    WeaponDef* def;  // null: an empty slot
    DCB* owner;
    int32_t presetMuzzle[6];  // x, y, z (16.16), yaw, pitch, roll
    uint8_t usePresetMuzzle;
    uint8_t phase;
    uint8_t heat;  // 0..20
    uint8_t speedScale;
    DCB* associated;  // handed to every round fired from the slot
};

struct WeaponBlock {
    InventorySlot slots[kBlockSlots];
};

// One weapon list entry: 60 of them, 40 bytes each {in use; name up to 35 characters; a 4-byte
// reference}. The reference holds the weapon's index (-1 none), little-endian, at offset 36.
constexpr int32_t kWeaponListEntries = 60;
constexpr int32_t kWeaponListEntrySize = 40;
struct WeaponListEntry {
    uint8_t inUse;
    char name[35];
    int32_t weaponIndex;  // written by wpnslots_loadall; -1 none
};

static_assert(sizeof(WeaponListEntry) == kWeaponListEntrySize);

// Clears the slot, stores definition and owner and sets the scope from the definition's defaults.
InventorySlot* wpn_InitSlot(InventorySlot* slot, WeaponDef* def, DCB* owner);
// The definition's slot after wpn_InitSlot, or null when that slot already holds a weapon.
InventorySlot* wpnslots_InitSlotFor(WeaponBlock* block, WeaponDef* def, DCB* owner);
// wpn_InitSlot with no definition on all 250 slots.
void wpnslots_Clear(WeaponBlock* block, DCB* owner);
// The slot of the weapon whose index the picked-up item carries, initialised when empty; null for an
// index that names no weapon.
InventorySlot* wpnslots_AddWeapon(WeaponBlock* block, DCB* owner, const DCB* item);
InventorySlot* wpnslots_FindByDef(const WeaponDef* def, WeaponBlock* block);
// Fills the block from a weapon list (entries' references written); for the local block it then sets
// the local player's alternate slot.
void wpnslots_loadall(WeaponBlock* block, DCB* owner, WeaponListEntry* list);
// The scope settings of all 250 slots to and from a 3000-byte buffer of {i32 zero angle,
// i32 magnification, u8 zero step, 3 spare bytes}, little-endian.
void wpnslots_WriteState(const WeaponBlock* block, uint8_t* buffer);
void wpnslots_ReadState(WeaponBlock* block, const uint8_t* buffer);
// The slot index (category x 25 + rank) of a definition; -1 for none or a definition out of range.
int32_t wpnslots_IndexOf(const WeaponDef* def);

// The lines the block code logged (the last 64 kept); "" out of range.
int32_t wpnslots_MessageCount();
const char* wpnslots_Message(int32_t index);
void wpnslots_ClearMessages();
