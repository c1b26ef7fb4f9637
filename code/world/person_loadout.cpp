/*
 * Keeps weapon selections in a table parallel to the person extension block, finding a row from
 * the extension's position there. The bytes belong to the extension slot, not the person, so they
 * outlast a change of owner unless cleared.
 */
#include "world/person_loadout.h"

#include <cstring>

#include "world/dcb.h"

namespace {
uint8_t g_personWeaponSelection[DCB_PERSON_EXTS][kPersonWeaponSelection] = {};

int32_t personLoadoutSlot(const PersonExt* ext) {
    // The range check comes first because the subtraction is valid only within one array.
    if (!ext || ext < dcb_State.personExts || ext >= dcb_State.personExts + DCB_PERSON_EXTS) return -1;
    return static_cast<int32_t>(ext - dcb_State.personExts);
}
}  // namespace

uint8_t* dcb_WeaponSelection(const DCB* person) {
    const int32_t slot = personLoadoutSlot(person ? person->person_ext : nullptr);
    return slot < 0 ? nullptr : g_personWeaponSelection[slot];
}

void dcb_ClearWeaponSelection(const PersonExt* ext) {
    const int32_t slot = personLoadoutSlot(ext);
    if (slot >= 0) std::memset(g_personWeaponSelection[slot], 0, kPersonWeaponSelection);
}

void dcb_ClearWeaponSelections() { std::memset(g_personWeaponSelection, 0, sizeof g_personWeaponSelection); }
