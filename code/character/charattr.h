// Character attributes: one record per player character class (the person's `player_index`,
// numbered from 1), read once at start-up from "charattr.def". A game can switch groups of
// attributes off (one option word from the server); client and server compare a checksum of the
// packed record to find differing files.
//
// Packed record (the checksummed form), 124 bytes, little-endian:
//   0  i32  in use (1 when loaded)
//   4  u8   character number (1..14)
//   5  3    zero
//   8  f32  "STEALTH"        code 2
//  12  f32  "HPBONUS"        code 3
//  16  f32  "MANABONUS"      code 4
//  20  f32  "RECOIL_MUTE"    code 5
//  24  f32  "RELOAD_MUTE"    code 9
//  28  f32  "XHAIR_MUTE"     code 6
//  32  f32  "XHAIRDX_MUTE"   code 8
//  36  f32  "SCOPE_MUTE"     code 7
//  40  i32  "ATTRIBUTES"     code 0 (mask of the words below)
//  44  i32  "JUNGLE_CAMMO"   code 10
//  48  i32  "DESERT_CAMMO"   code 11
//  52  i32  "ARCTIC_CAMMO"   code 12
//  56  i32  "RUN_MODIFIER"   code 13
//  60  64   zero
#pragma once

#include <cstdint>

constexpr int32_t kCharAttrSlots = 16;
constexpr int32_t kCharAttrLoaded = 14;  // sections "CHARACTER1".."CHARACTER14"
constexpr int32_t kCharAttrRecordSize = 124;
constexpr int32_t kCharAttrCodes = 14;

// Attribute codes (the disabled flags and the value accessors use them).
enum : int32_t {
    kAttrMask = 0,
    kAttrStealth = 2,
    kAttrHpBonus = 3,
    kAttrManaBonus = 4,
    kAttrRecoilMute = 5,
    kAttrXhairMute = 6,
    kAttrScopeMute = 7,
    kAttrXhairDxMute = 8,
    kAttrReloadMute = 9,
    kAttrJungleCammo = 10,
    kAttrDesertCammo = 11,
    kAttrArcticCammo = 12,
    kAttrRunModifier = 13,
};

// Bits of the "ATTRIBUTES" mask.
enum : int32_t {
    kAttrAutoScope = 0x1,
    kAttrSpreadBonus = 0x2,
    kAttrKnifeBonus = 0x4,
    kAttrMedic = 0x8,
    kAttrAutoLob = 0x10,
    kAttrWaterGirl = 0x20,
};

struct CharAttr {
    int32_t inUse;
    uint8_t number;
    float stealth, hpBonus, manaBonus, recoilMute, reloadMute, xhairMute, xhairDxMute, scopeMute;
    int32_t mask;
    int32_t cammo[3];  // jungle, desert, arctic
    int32_t runModifier;
};

struct CharAttrState {
    // The 16 slots; slot i belongs to character i + 1. Every accessor addresses slot
    // (character - 1) & 15. Writable for tests that set a class up without a file.
    CharAttr table[kCharAttrSlots] = {};
};
extern CharAttrState charattr_State;
// Restores the start state: every slot empty, every attribute switched on, no message logged.
void charattr_Reset();

// Reads "charattr.def"; false (and the log line) when it cannot be opened.
bool charattr_Load();
// The line the last load logged, "" when none.
const char* charattr_LastMessage();
// The same from any path the file layer opens (tests and fuzzing use memory files).
bool charattr_LoadFile(const char* path);

void charattr_SetDisabledMask(uint32_t option);
uint32_t charattr_GetDisabledMask();
void charattr_SetEnabled(int32_t code, bool enabled);
bool charattr_IsEnabled();
bool charattr_HasFlag(int32_t character, int32_t bit);
int32_t charattr_GetCammo(int32_t character, int32_t code);
bool charattr_GetValue(int32_t character, int32_t code, int32_t* value);
bool charattr_SetValue(int32_t character, int32_t code, float value);
uint32_t charattr_Checksum(int32_t character, uint32_t challenge);
// The packed 124-byte form of a slot's record (what the checksum covers).
void charattr_Pack(const CharAttr& record, uint8_t out[kCharAttrRecordSize]);
