// Weapon slots and blocks.
//
// Scope state buffer (wpnslots_WriteState / ReadState): 250 records of 12 bytes, little-endian:
//   i32 zero angle, i32 magnification, u8 zero step, u8 x 3 spare (written 0).
#include "weapons/wpnslots.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>

#include "engine/util.h"
#include "platform/bytes.h"
#include "weapons/weapondef.h"
#include "weapons/wpnplayer.h"
#include "weapons/wpnstate.h"
#include "world/dcb.h"

namespace {

// Oldest message first: index 0 is the oldest one kept, so once the log is full every new message
// shifts the indices down by one.
std::deque<std::string> g_slotMessages;

// Dropping the front before adding keeps the log at 64 messages at most; the text also goes to the
// engine's error log.
void slotLog(const std::string& text) {
    if (g_slotMessages.size() >= 64) g_slotMessages.pop_front();
    g_slotMessages.push_back(text);
    util_ErrLog(text.c_str());
}

}  // namespace

int32_t wpnslots_MessageCount() { return static_cast<int32_t>(g_slotMessages.size()); }
// The pointer leads into the stored string, so it holds only until that message is pushed out by
// newer ones or the log is cleared.
const char* wpnslots_Message(int32_t index) {
    return index >= 0 && index < wpnslots_MessageCount() ? g_slotMessages[static_cast<size_t>(index)].c_str() : "";
}
void wpnslots_ClearMessages() { g_slotMessages.clear(); }

// Category 3, rank 4 gives 3 x 25 + 4 = 79; the highest slot is 9 x 25 + 24 = 249. Without the
// rank limit, rank 25 would land on rank 0 of the next category.
int32_t wpnslots_IndexOf(const WeaponDef* def) {
    if (!def || def->category < 0 || def->category > 9 || def->rank < 0 || def->rank >= kRanksPerCategory) return -1;
    return def->category * kRanksPerCategory + def->rank;
}

InventorySlot* wpn_InitSlot(InventorySlot* slot, WeaponDef* def, DCB* owner) {
    if (!slot) return nullptr;
    *slot = InventorySlot{};
    slot->def = def;
    slot->owner = owner;
    if (def) {
        // A default range of 300 with a step length of 100 gives step 3; a step length of 0 gives
        // step 0 instead of a division by zero. The clamp makes the result fit the int8_t field.
        const int32_t step = def->zeroStepLength != 0 ? def->defaultZeroRange / def->zeroStepLength : 0;
        slot->zeroStep = static_cast<int8_t>(step < -128 ? -128 : step > 127 ? 127 : step);
        slot->magnification = def->maxMagnification;
        if (def->flags & (kWpnScoped | kWpnSighted)) {
            // The range goes to 16.16 in 64 bits, because the product can outgrow 32: 3 x 100 x
            // 65536 = 19660800 still fits, a range of 40000 would not and is held at INT32_MAX.
            // Weapons without scope or sights keep the angle 0 from the reset.
            const int64_t range = int64_t{slot->zeroStep} * def->zeroStepLength * 65536;
            const int32_t r = range > INT32_MAX ? INT32_MAX : range < 0 ? 0 : static_cast<int32_t>(range);
            slot->zeroAngle = wpn_ElevationForRange(def, r, nullptr);
        }
    }
    return slot;
}

InventorySlot* wpnslots_InitSlotFor(WeaponBlock* block, WeaponDef* def, DCB* owner) {
    const int32_t index = wpnslots_IndexOf(def);
    if (!block || index < 0) return nullptr;
    InventorySlot* slot = &block->slots[index];
    // An occupied slot stays untouched, even when it already holds this very definition.
    if (slot->def) return nullptr;
    return wpn_InitSlot(slot, def, owner);
}

void wpnslots_Clear(WeaponBlock* block, DCB* owner) {
    if (!block) return;
    for (InventorySlot& s : block->slots) wpn_InitSlot(&s, nullptr, owner);
}

InventorySlot* wpnslots_AddWeapon(WeaponBlock* block, DCB* owner, const DCB* item) {
    if (!block || !item) return nullptr;
    WeaponDef* def = wpn_GetDef(item->weapon_index);
    const int32_t index = wpnslots_IndexOf(def);
    if (index < 0) return nullptr;
    InventorySlot* slot = &block->slots[index];
    // Only an empty slot is initialised; an occupied one comes back with its scope settings and
    // machine state as they were.
    if (!slot->def) wpn_InitSlot(slot, def, owner);
    return slot;
}

InventorySlot* wpnslots_FindByDef(const WeaponDef* def, WeaponBlock* block) {
    if (!def || !block) return nullptr;
    for (InventorySlot& s : block->slots)
        if (s.def == def) return &s;
    return nullptr;
}

void wpnslots_loadall(WeaponBlock* block, DCB* owner, WeaponListEntry* list) {
    if (!block || !list) return;
    char line[160];
    for (int32_t i = 0; i < kWeaponListEntries; ++i) {
        WeaponListEntry& e = list[i];
        if (!e.inUse) continue;
        char name[36];
        std::memcpy(name, e.name, sizeof e.name);
        name[35] = 0;  // a name filling its field is cut there
        const int32_t index = wpn_FindIndexByName(name);
        // Set before the lookups, so an entry that fails either of them is left at -1. Entries not
        // in use are skipped earlier and keep their old value.
        e.weaponIndex = -1;
        if (index < 0) {
            std::snprintf(line, sizeof line, "wpnslots_loadall: couldn't find wpn index %s", name);
            slotLog(line);
            continue;
        }
        WeaponDef* def = wpn_GetDef(index);
        if (!def) {
            std::snprintf(line, sizeof line, "wpnslots_loadall: couldn't find wpn %s", name);
            slotLog(line);
            continue;
        }
        e.weaponIndex = index;
        InventorySlot* slot = &block->slots[wpnslots_IndexOf(def)];
        // The first entry to claim a slot keeps it. A later one for the same category and rank is
        // only logged, though its weaponIndex has been written.
        if (!slot->def) {
            wpn_InitSlot(slot, def, owner);
        } else {
            std::snprintf(line, sizeof line, "wpnslots_loadall: overloading wpn %s in category %i rank %i, with wpn %s",
                          slot->def->name, static_cast<int>(slot->def->category), static_cast<int>(slot->def->rank),
                          name);
            slotLog(line);
        }
    }
    if (block == &wpn_State.localBlock) {
        wpnplayer_State.alternateSlot = nullptr;
        // The order is the priority: the first of these found in the block wins, and with none of
        // them the alternate slot stays null.
        for (const char* alt : {"WPN_CAR15M203HE", "WPN_M16M203HE", "WPN_MEDPACK"}) {
            InventorySlot* s = wpnslots_FindByDef(wpn_FindDefByName(alt), block);
            if (s) {
                wpnplayer_State.alternateSlot = s;
                break;
            }
        }
    }
}

// The buffer must hold kScopeStateSize bytes. Record i starts at byte i x 12, so slot 79 begins at
// 948; empty slots are written too, which keeps the positions fixed.
void wpnslots_WriteState(const WeaponBlock* block, uint8_t* buffer) {
    if (!block || !buffer) return;
    for (int32_t i = 0; i < kBlockSlots; ++i) {
        uint8_t* p = buffer + i * kScopeRecordSize;
        const InventorySlot& s = block->slots[i];
        put_u32le(p, static_cast<uint32_t>(s.zeroAngle));
        put_u32le(p + 4, static_cast<uint32_t>(s.magnification));
        p[8] = static_cast<uint8_t>(s.zeroStep);
        p[9] = p[10] = p[11] = 0;
    }
}

// Only the three scope fields change, so definitions, owners and machine state must already be in
// place. The step byte is read back as signed: 0xFF becomes -1.
void wpnslots_ReadState(WeaponBlock* block, const uint8_t* buffer) {
    if (!block || !buffer) return;
    for (int32_t i = 0; i < kBlockSlots; ++i) {
        const uint8_t* p = buffer + i * kScopeRecordSize;
        InventorySlot& s = block->slots[i];
        s.zeroAngle = static_cast<int32_t>(get_u32le(p));
        s.magnification = static_cast<int32_t>(get_u32le(p + 4));
        s.zeroStep = static_cast<int8_t>(p[8]);
    }
}
