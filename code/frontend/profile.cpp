/*
 * Keeps the pilot records in memory, loads and saves them as one fixed-size file, and hands the
 * chosen pilot's settings to the controls, gunship settings and weapon code. Every read ends in
 * profile_ReadBuffer, which takes the file's records or builds defaults, then selects the pilot of
 * cfg_Settings.player_index and publishes it. Both ways of filling a record start from
 * keymap_State.defaults, so that table must be ready before a read. Weapon lists are packed as
 * zero-terminated names closed by an empty name.
 */
#include "frontend/profile.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/file.h"
#include "engine/input.h"
#include "engine/text.h"
#include "engine/util.h"
#include "frontend/cfg.h"
#include "frontend/controls.h"
#include "frontend/fe_frame.h"
#include "frontend/menu.h"
#include "frontend/pilot_settings.h"
#include "platform/diskfile.h"
#include "weapons/loadout.h"
#include "weapons/profile_settings.h"

ProfileState profile_State;
// Follows cfg_Settings.player_index once profile_SelectCurrent has brought that index into range.
int32_t profile_Current = 0;
WeaponListEntry profile_WeaponList[kWeaponListEntries];

void profile_Reset() { profile_State = ProfileState{}; }

namespace {

const char kProfileMagic[4] = {'F', 'P', 'B', 'C'};
const char kProfileVersion[4] = {'0', '1', '3', '3'};
const char kProfileTrailer[8] = {'f', 's', 'a', 'S', 'y', 'A', 'o', 'f'};

// The row is the list number: 0 serves single play, 1 to 4 the networked classes. A null ends each
// row, so nine columns leave room for eight names.
const char* const kProfileDefaultLoadouts[5][9] = {
    {"WPN_CAR15AUTO", "WPN_CAR15", "WPN_colt45", "WPN_AT4", "WPN_GRENADEFB", "WPN_GRENADEHE", "WPN_GRENADESM",
     "WPN_KNIFE", nullptr},
    {"WPN_CAR15AUTO", "WPN_colt45", "WPN_SATCHEL_CHARGE", "WPN_SATCHEL_DETONATOR", "WPN_GRENADEFB", "WPN_GRENADEHE",
     "WPN_GRENADESM", "WPN_KNIFE", nullptr},
    {"WPN_CAR15AUTO", "WPN_colt45", "WPN_GRENADEFB", "WPN_GRENADEHE", "WPN_GRENADESM", "WPN_KNIFE", "WPN_MEDPACK",
     nullptr},
    {"WPN_M21", "WPN_M9Beretta", "WPN_CLAYMORE", "WPN_GRENADEFB", "WPN_GRENADEHE", "WPN_GRENADESM", "WPN_KNIFE",
     nullptr},
    {"WPN_M60", "WPN_RemmingtonSG", "WPN_AT4", "WPN_GRENADEFB", "WPN_GRENADEHE", "WPN_GRENADESM", "WPN_KNIFE", nullptr},
};

// Cuts the text to cap - 1 characters and always ends it; a null source gives an empty string, and
// a cap of 0 writes nothing.
void profileCopy(char* dst, size_t cap, const char* src) {
    if (!cap) return;
    size_t n = 0;
    for (; src && src[n] && n + 1 < cap; ++n) dst[n] = src[n];
    dst[n] = 0;
}

void profileLoadoutDefaults(PilotRecord* r) {
    for (int32_t list = 0; list < 5; ++list) profile_CopyBuiltInLoadout(list, r->loadouts[list], kPilotLoadoutSize);
}

// Bounded strings of a record read from a file: every text ends inside its field.
void profileTerminate(PilotRecord* r) {
    r->name[sizeof r->name - 1] = 0;
    for (auto& m : r->macros) m[sizeof m - 1] = 0;
    for (auto& list : r->loadouts) {
        // A packed list ends with an empty name, so two zeros are needed: one closes a name that
        // runs to the field's end, the other closes the list.
        list[kPilotLoadoutSize - 1] = 0;
        list[kPilotLoadoutSize - 2] = 0;
    }
}

// Returns 0 before touching any pilot when the size, magic or version differs, and
// profile_ReadBuffer then builds the defaults.
int32_t profileFiveRecordsFrom(const uint8_t* data, size_t size) {
    if (size != kProfileFileSize) {
        util_ErrLog("kqvplr.sav: wrong size, the default pilots are kept");
        return 0;
    }
    if (std::memcmp(data, kProfileMagic, 4) != 0 || std::memcmp(data + 4, kProfileVersion, 4) != 0) return 0;
    uint32_t flags = 0;
    std::memcpy(&flags, data + 8, 4);
    profile_State.pilotSetup = flags & 1u;
    for (int32_t i = 0; i < kPilotCount; ++i) {
        PilotRecord& r = profile_State.pilots[i];
        // Records follow a 16-byte header as raw memory images, so the order and size of
        // PilotRecord's fields are part of the file format.
        std::memcpy(&r, data + 16 + size_t(i) * sizeof(PilotRecord), sizeof r);
        profileTerminate(&r);
        // Starts from the current default table and lays the player's stored keys over it. Stored
        // commands that no longer exist drop out, and new ones arrive with their default keys.
        KeyBinding merged[kKeyBindings];
        std::memcpy(merged, keymap_State.defaults, sizeof merged);
        profile_MergeKeyBindings(merged, keymap_State.defaultCount, r.bindings, r.bindingCount);
        std::memcpy(r.bindings, merged, sizeof merged);
        r.bindingCount = keymap_State.defaultCount;
    }
    return 1;
}

void profileDefaultsAll() {
    for (int32_t i = 0; i < kPilotCount; ++i) {
        PilotRecord& r = profile_State.pilots[i];
        profile_SetDefaults(&r);
        // The name is set after profile_SetDefaults, which clears the whole record.
        profileCopy(r.name, sizeof r.name, profile_MenuText("Menu", i == 0 ? "CS_DEFAULTNAME" : "CS_NONAME"));
    }
}

}  // namespace

const char* profile_MenuText(const char* section, const char* key) {
    static char missing[80];
    if (const TextEntry* e = menu_State.stringBank ? text_Find(menu_State.stringBank, section, key) : nullptr)
        if (e->text && e->text[0]) return e->text;
    const char* text = text_Get(section, key);
    if (text[0]) return text;
    std::snprintf(missing, sizeof missing, "??%.60s??", key);
    return missing;
}

// Zeroes the record first, so every field not set below is 0 and the name is empty until the
// caller fills it.
void profile_SetDefaults(PilotRecord* r) {
    if (!r) return;
    std::memset(r, 0, sizeof *r);
    const int32_t count = keymap_State.defaultCount < 0              ? 0
                          : keymap_State.defaultCount > kKeyBindings ? kKeyBindings
                                                                     : keymap_State.defaultCount;
    std::memcpy(r->bindings, keymap_State.defaults, sizeof r->bindings);
    r->bindingCount = count;
    std::memcpy(r->version, kProfileVersion, 4);
    r->characterClass = 5;
    r->play_intro = -1;
    r->play_credits = 1;
    r->mouse_on = 1;
    r->mouse_sensitivity = 128;
    // The axis and hat defaults follow the joystick selected at this moment, while joystick_on
    // itself stays 0 from the clearing above.
    const InputSelection& joy = input_State.selected;
    r->throttle_on = joy.usable && joy.slider ? 1 : 0;
    r->rudder_on = joy.usable && joy.rudder ? 1 : 0;
    r->hat_switch_on = joy.usable ? 1 : 0;
    r->constantOne = 1;
    r->constant127 = 127;
    r->gpsIcons = 1;
    r->view_mode = 1;
    r->targeting_device = 1;
    r->control_scheme = 1;
    r->fantail_mixed = 1;
    r->slip_control_on = 1;
    r->cyclic_limited = 1;
    r->autoReload = 1;
    for (int32_t i = 0; i < 10; ++i) {
        char key[8] = "MACRO_0";
        // Position 6 is the digit of "MACRO_0", so i = 3 looks up "MACRO_3".
        key[6] = char('0' + i);
        profileCopy(r->macros[i], sizeof r->macros[i], profile_MenuText("Macros", key));
    }
    profileLoadoutDefaults(r);
}

// Overlays stored key choices on the default table in place. An entry matches when its command is
// equal and its description agrees apart from letter case. Returns the number of stored entries
// applied; when two match the same default, both count and the later one's keys stay.
int32_t profile_MergeKeyBindings(KeyBinding* defaults, int32_t defaultCount, const KeyBinding* stored,
                                 int32_t storedCount) {
    if (!defaults || !stored) return 0;
    defaultCount = defaultCount < 0 ? 0 : defaultCount > kKeyBindings ? kKeyBindings : defaultCount;
    // A stored count beyond the table is read as the table.
    storedCount = storedCount < 0 ? 0 : storedCount > kKeyBindings ? kKeyBindings : storedCount;
    // The default list ordered by (command, position): the entries of one command are found by a
    // binary search and tried in list order, so the first entry of the list that matches wins.
    struct Slot {
        int16_t command;
        int16_t position;
    } order[kKeyBindings];
    for (int32_t d = 0; d < defaultCount; ++d) order[d] = {defaults[d].command, int16_t(d)};
    // std::sort does not keep equal items in order, so the position breaks ties. Defaults with
    // commands 7, 3, 7 become (3,1), (7,0), (7,2), and a stored 7 tries default 0 before default
    // 2.
    std::sort(order, order + defaultCount, [](const Slot& x, const Slot& y) {
        return x.command != y.command ? x.command < y.command : x.position < y.position;
    });
    int32_t merged = 0;
    for (int32_t s = 0; s < storedCount; ++s) {
        const KeyBinding& in = stored[s];
        if (in.index < 0 || in.index >= kKeyCommandRecords) continue;
        // A description may fill its field with no closing zero, so it is compared through a copy
        // one byte longer.
        char name[sizeof in.description + 1];
        std::memcpy(name, in.description, sizeof in.description);
        name[sizeof in.description] = 0;
        // For an unknown command this lands on a larger command or on the end, and the loop below
        // does not run.
        const Slot* slot = std::lower_bound(order, order + defaultCount, in.command,
                                            [](const Slot& x, int16_t command) { return x.command < command; });
        for (; slot < order + defaultCount && slot->command == in.command; ++slot) {
            KeyBinding& out = defaults[slot->position];
            char dname[sizeof out.description + 1];
            std::memcpy(dname, out.description, sizeof out.description);
            dname[sizeof out.description] = 0;
            if (strcasecmp(dname, name) != 0) continue;
            // The player's choices: key, modifier key, both mouse and both joystick buttons. The
            // flags stay the default's, so a changed command table keeps its meaning.
            out.key = in.key;
            out.modKey = in.modKey;
            out.mouse = in.mouse;
            out.modMouse = in.modMouse;
            out.joy = in.joy;
            out.modJoy = in.modJoy;
            ++merged;
            break;
        }
    }
    return merged;
}

bool profile_ReadBuffer(const uint8_t* data, size_t size) {
    const int32_t keep = cfg_Settings.player_index;
    cfg_Settings.player_index = 0;
    // Cleared up front so that a rejected file leaves the flag at 0.
    profile_State.pilotSetup = 0;
    // A file of this version overwrites every byte of the five default records (its bindings are
    // merged into the default list), so the defaults are built only when it does not.
    const bool ok = data && profileFiveRecordsFrom(data, size);
    if (!ok) profileDefaultsAll();
    // The index must be back before profile_SelectCurrent runs, or pilot 0 would be selected
    // whatever the settings say.
    cfg_Settings.player_index = keep;
    profile_SelectCurrent();
    return ok;
}

bool profile_ReadFrom(const char* path) {
    // The extra byte exposes a file that is too long: it reads as kProfileFileSize + 1 bytes and
    // fails the exact size test instead of passing as a cut-off copy.
    static uint8_t bytes[kProfileFileSize + 1];
    size_t size = 0;
    bool opened = false;
    if (path && file_ExistsOnDisk(path)) {
        if (std::FILE* f = std::fopen(path, "rb")) {
            opened = true;
            size = std::fread(bytes, 1, sizeof bytes, f);
            std::fclose(f);
        }
    }
    // A file that could not be opened is passed as null, which builds the defaults without logging
    // a wrong size.
    return profile_ReadBuffer(opened ? bytes : nullptr, size);
}

void profile_Read() { profile_ReadFrom("kqvplr.sav"); }

// The buffer must hold the 16 header bytes, all pilot records and the 8 trailer bytes. The layout
// has to stay in step with the offsets profileFiveRecordsFrom reads.
void profile_Format(uint8_t* out) {
    std::memcpy(out, kProfileMagic, 4);
    std::memcpy(out + 4, kProfileVersion, 4);
    const uint32_t flags = profile_State.pilotSetup ? 1u : 0u;
    std::memcpy(out + 8, &flags, 4);
    std::memset(out + 12, 0, 4);
    std::memcpy(out + 16, profile_State.pilots, sizeof profile_State.pilots);
    std::memcpy(out + 16 + sizeof profile_State.pilots, kProfileTrailer, 8);
}

bool profile_WriteTo(const char* path) {
    static uint8_t bytes[kProfileFileSize];
    if (!path) return false;
    profile_Format(bytes);
    // The old file is replaced only by a whole new one; only its owner may read it.
    if (plat_FileWriteWhole(path, bytes, sizeof bytes, 0600)) return true;
    util_ErrLog("kqvplr.sav: the file cannot be written");
    return false;
}

void profile_Write() { profile_WriteTo("kqvplr.sav"); }

void profile_SelectCurrent() {
    // Taken by reference, so an index out of range is also corrected to 0 in the settings
    // themselves.
    int32_t& index = cfg_Settings.player_index;
    if (index < 0 || index >= kPilotCount) index = 0;
    profile_Current = index;
    profile_State.current = &profile_State.pilots[index];
    profile_Publish();
}

// Most values are copied, so a change to the record takes effect only after another call. The
// gunship fields stop in fepilot_State until fe_ApplyPilotSettings passes them on.
void profile_Publish() {
    const PilotRecord* p = profile_State.current;
    if (!p) return;
    fe_Controls.mouseEnabled = p->mouse_on ? 1 : 0;
    fe_Controls.invertMouse = p->flip_mouse;
    fe_Controls.joyEnabled = p->joystick_on;
    fe_Controls.joyThirdAxis = p->throttle_on;
    fe_Controls.joyFourthAxis = p->rudder_on;
    fe_Controls.joyHat = p->hat_switch_on;
    std::memcpy(fe_ChatMacros, p->macros, sizeof fe_ChatMacros);
    FePilotSettings& s = fepilot_State.settings;
    s.slipControl = p->slip_control_on;
    s.limitCyclic = p->cyclic_limited;
    s.rotorDamage = p->rotor_damage_on;
    s.difficulty = p->game_difficulty;
    weaponprofile_SetCharacter(p->face, p->characterClass);
    static_assert(kPilotLoadoutSize == kLoadoutListBytes, "the screens edit the pilot's lists in place");
    // Goes through profile_State.current because p is const and the loadout screens write into
    // these lists.
    loadout_UseProfile(p->characterClass, profile_State.current->loadouts);
    weaponprofile_SetAutoReload(p->autoReload);
    // The pilot's view: 0 and 1 look through the player's eyes (with two weapon views), 2 follows
    // him in the chase camera. A respawned player gets this camera back.
    profile_CameraMode = p->view_mode == 2 ? 1 : 0;
}

// Splits a packed list into table entries, stopping at an empty name, at listSize or when the
// table is full. For "WPN_M21", "WPN_KNIFE" and an empty name, the entries start at 0 and 8, and
// the zero at 18 ends the loop.
void profile_UnpackWeaponNames(WeaponListEntry* table, const char* list, int32_t listSize) {
    if (!table) return;
    // Clearing first leaves unused entries with inUse 0, so a null list gives an empty table.
    std::memset(table, 0, sizeof(WeaponListEntry) * kWeaponListEntries);
    if (!list) return;
    int32_t at = 0;
    for (int32_t n = 0; n < kWeaponListEntries && at < listSize && list[at]; ++n) {
        int32_t len = 0;
        while (at + len < listSize && list[at + len]) ++len;
        table[n].inUse = 1;
        // At most 32 bytes of a name are kept, while the step below still passes its full length
        // to reach the next one.
        std::memcpy(table[n].name, list + at, size_t(len < 32 ? len : 32));
        at += len + 1;
    }
}

// Copies the shared list as it stands; hosting relies on fe_ApplySessionOptions having filled it
// earlier.
void profile_UnpackWeaponNames(WeaponListEntry* out) {
    if (out) std::memcpy(out, profile_WeaponList, sizeof profile_WeaponList);
}

// An invalid list number, a null buffer or a size below 2 leaves the output untouched.
void profile_CopyBuiltInLoadout(int32_t list, char* out, int32_t size) {
    if (list < 0 || list >= 5 || !out || size < 2) return;
    std::memset(out, 0, static_cast<size_t>(size));
    size_t at = 0;
    for (const char* const* name = kProfileDefaultLoadouts[list]; *name; ++name) {
        const size_t len = std::strlen(*name);
        // Stops at the first name that does not fit, so no name is cut. With size 20, list 3
        // stores "WPN_M21" (0 + 7 + 2 = 9) and stops at "WPN_M9Beretta" (8 + 13 + 2 = 23).
        if (at + len + 2 > static_cast<size_t>(size)) break;  // room for the name, its zero and the end
        std::memcpy(out + at, *name, len + 1);
        at += len + 1;
    }
}
