// The in-game loadout screen: character type, weapons and grenades, sent to the server or applied
// to the local player. Its menu file is "kqvovrly.mnu", opened through fe_OpenIngameMenu with
// wd_Open as its set-up function.
#pragma once

#include <cstdint>

constexpr int32_t kWdWeapons = 60;
// The four candidate lists, by loadout kind.
enum : int32_t { WD_ACCESSORY = 0, WD_PRIMARY = 1, WD_SECONDARY = 2, WD_GRENADE = 3 };

struct WdState {
    int32_t characterType = 0;
    int32_t open = 0;
    uint32_t classMask = 0;
    int32_t lists[4][kWdWeapons] = {};
    int32_t counts[4] = {};
    int32_t chosen[3] = {};  // by kind: accessory, primary, secondary
    int32_t grenadeMax[3] = {}, grenadeCount[3] = {};
    char weaponText[3][32] = {};  // primary, secondary, accessory
    char grenadeLabel[3][32] = {};
    char grenadeCountText[3][8] = {};
    char weaponList[600] = {};  // the packed list built on acceptance
    uint8_t request[10] = {};   // the last loadout request (message 47)
    int32_t requests = 0, localApplies = 0;
    int32_t recordApplies = 0;  // local accepts that rebuilt the server's record of the player
};
extern WdState wd_State;
void wd_Reset();

// The class bits a character type may carry: 1..4 all, 5/9 1, 6/10 2, 7/11 4, 8/12 8, else none.
uint32_t wd_ClassMask(int32_t type);
void wd_Open();
void wd_BuildLists();
// The weapon list of the current choice, packed (names each ended by a zero); its length.
int32_t wd_BuildWeaponList(char* packed, int32_t capacity);
// Message 47's ten bytes for the current choice.
void wd_Request(uint8_t out[10]);

// A local game's accept: rebuilds the server's record of the local player from the packed list and
// the request's grenades, reloads both slot sets and selects the chosen primary weapon. 0 when
// there is no local player or no record of it.
int32_t wd_ApplyLocalRecord(const uint8_t request[10]);
// Menu callbacks: accept (2) and cancel (1) share one; the grenade steppers (1..3, 4 does nothing),
// the weapon steppers (1 primary, 2 secondary, 3 accessory), the character type and the frame check.
int32_t wd_accept(void* element, int32_t value);
int32_t wd_grenade(void* element, int32_t value);
int32_t wd_weapon_change(void* element, int32_t value);
int32_t wd_charactertypechange(void* element, int32_t value);
int32_t render_wep(void* element, int32_t value);
