// Powerups: items that give the person touching them health, the second meter, ammunition or a
// weapon, then vanish or come back after a while. Their definitions come from "powerup.def".
#pragma once

#include <cstdint>

struct ActionDef;
struct InventorySlot;
struct ItemDef;
struct DCB;
struct TokenLine;

constexpr int32_t kPowerupMaxDefs = 64;
constexpr int32_t kPowerupAmmoClasses = 30;
constexpr int32_t kPowerupEmptyCooldown = 186;  // ticks between two "PUP_EMPTY" sounds

// One definition, fields in file order.
struct PowerupDef {
    char name[32];                      // at most 16 characters read; the rest stays 0
    ActionDef* pickup;                  // the "pickup" block, else the action "powerup_pickup"
    ActionDef* respawn;                 // the "respawn" block, else the action "powerup_respawn"
    int32_t respawnTime;                // seconds; 0 = removed when taken
    int32_t hp;                         // -1 restore to the maximum, above 0 add
    int32_t mana;                       // -1 fill the second meter, other non-zero values add
    int32_t weapon;                     // weapon index; 0 none, -1 ("all") none
    int32_t allAmmo;                    // 1: the toucher's ammunition is restocked
    int32_t ammo[kPowerupAmmoClasses];  // per class; -1 fills; only classes 3..29 are given
    int32_t appearances;                // "max_respawns"; 0 = without limit
};

// The powerup state of an item (its class-state words).
enum : int32_t {
    kPupWordDef = 0,        // table index + 1, 0 = unbound
    kPupWordCountdown = 1,  // -1 present; above 0 taken and counting down
    kPupWordLeft = 2,       // appearances left, -1 without limit
    kPupWordEffect = 3,     // particle effect handle of "particlefx", -1 none
    kPupWordPoint = 4,      // 1-based model point of the effect, 0 none
};

// What a powerup action function receives as its user pointer.
struct PowerupActionArgs {
    ActionDef* action;
    DCB* powerup;
    DCB* other;  // the toucher (pickup) or the object the respawn plays at
};

// Reads the file (once) into the table, counted afresh on every load (at most 64 kept); 0 or the
// reader's error (1 missing file, 2 no memory).
int32_t powerup_AllocDefs(const char* fileName);
// The same over text in memory (writable: line ends are overwritten); used by tests and fuzzing.
int32_t powerup_AllocDefsFromText(char* text, int32_t length);
void powerup_FreeDefs();
// The lines the last load logged (the first 64), oldest first.
int32_t powerup_MessageCount();
const char* powerup_Message(int32_t index);
int32_t powerup_DefCount();
const PowerupDef* powerup_GetDef(int32_t index);
const PowerupDef* powerup_FindDef(const char* name);

// Binds every item in use whose definition is a powerup; an item naming no definition is deleted.
void powerup_BindAll();
void powerup_Bind(DCB* object);
// The bound definition of an item, or null.
const PowerupDef* powerup_DefOf(const DCB* object);
void powerup_Touch(DCB* powerup, DCB* toucher);
// The default action functions (registered by name in the action table): `object` is the powerup;
// the toucher, or the object the respawn plays at, is the one `powerup_Touch` or the think passes
// while it runs the action (none when called from elsewhere). 0.
int32_t powerup_pickup(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t powerup_respawn(ActionDef* action, InventorySlot* slot, DCB* object);
void powerup_Think(DCB* object);
void powerup_StartEffect(DCB* object);
// Makes an item definition a weapon's pickup item: attributes "Movecb" and "Powerup", category 6,
// the powerup think and pickup spawn functions.
void powerup_SetupPickupItem(ItemDef* def);
void powerup_PickupSpawn(DCB* object);
// Save hook of kind "POWERUP": mode 0 restores (binds again keeping the countdown and appearances).
int32_t powerup_SaveHook(DCB* object, uint8_t* snapshot, int32_t mode);
