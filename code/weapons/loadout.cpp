// The loadout table and the loadout screens.
//
// Weapon list: names each ended by a zero byte, the list ended by an empty name, at most 600 bytes.
// Limit list: entries of a name, a zero byte and a signed value byte, ended by an empty name.
#include "weapons/loadout.h"

#include <strings.h>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/bytes.h"
#include "engine/scramble.h"
#include "engine/text.h"
#include "engine/util.h"
#include "net/netsvc.h"

// State shared by the menu commands. screen.list points at the list being edited and is no copy,
// so a rebuild writes straight into the buffer that typeList chose.
LoadoutState loadout_State{};

namespace {

// A name's position is its bit in flags: "Scoped" is bit 0 and "grimward", at position 14, is
// 0x4000. Moving or inserting a name shifts the bits and breaks kGrimward.
const char* const kLoadoutFlagNames[] = {"Scoped",  "Sighted",     "Underwater", "AutoLob",        "NoClipsNoDraw",
                                         "Burst",   "NotDropable", "Emplaced",   "Auto",           "norangecheck",
                                         "Primary", "Secondary",   "Vudavo",     "OkWhileJumping", "grimward"};
constexpr uint32_t kGrimward = 0x4000;
const char* const kFixedNames[4] = {"WPN_GRENADEFB", "WPN_GRENADEHE", "WPN_GRENADESM", "WPN_KNIFE"};

// Holds the table and the parser's place in it between lines. The open block fills table[count],
// and count grows only at its "end", so a block that is never ended stays out of lookups.
struct LoadoutReader {
    LoadoutWeapon table[kLoadoutMax];
    int32_t count = 1;
    bool inBlock = false;
    bool inAction = false;
    bool inRun = false;   // the open block belongs to a subclass run
    int32_t runLeft = 0;  // blocks of the run still to come
};
LoadoutReader g_loadout;

bool loadoutSame(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// A menu STRING's text through the front end's hook; "" without one.
const char* loadoutText(const char* name) {
    const char* text = loadout_State.hooks.text ? loadout_State.hooks.text(name) : nullptr;
    return text ? text : "";
}

// The weapon loader's reading of a number, without its line: this reader is silent, and the weapon
// loader has logged any bad number of the same file already.
int32_t toInt(const char* text) {
    const UtilInt n = util_ReadInt(text);
    return n.value;
}

// Index 0 is the "null" record and -1 is a failed lookup, so both are refused here. The
// availability test counts only in single player, where any value but 1 rules the weapon out.
bool allowed(int32_t index, int32_t weaponClass, uint32_t mask, bool checkAvailability) {
    if (index <= 0 || index >= g_loadout.count) return false;
    const LoadoutWeapon& w = g_loadout.table[index];
    if (!w.selectable || !(w.classFilter & mask) || w.weaponClass != weaponClass) return false;
    if (checkAvailability && loadout_State.settings.singlePlayer && loadout_State.settings.availability[index] != 1)
        return false;
    return true;
}

// Any class other than 1 and 2 lands on the accessory choice.
int32_t* choiceOf(int32_t weaponClass) {
    return weaponClass == 1   ? &loadout_State.screen.primary
           : weaponClass == 2 ? &loadout_State.screen.secondary
                              : &loadout_State.screen.accessory;
}

// The records of a weapon's run: the ones right after it, as many as its subclasses, within the table.
int32_t runLength(int32_t index) {
    // With 10 records, a weapon at index 8 that claims 3 subclasses has room for 1, so the run is
    // 1. This keeps the loops over a run inside the filled records.
    const int32_t n = g_loadout.table[index].subclasses;
    const int32_t room = g_loadout.count - 1 - index;
    return n < 0 ? 0 : n > room ? room : n;
}

// Appends a name and its zero byte when it fits with the closing empty name; false when full.
bool append(char* list, size_t& at, const char* name) {
    const size_t n = std::strlen(name);
    // The 2 covers the name's own zero and the list's closing one. With 600 bytes and at = 590, an
    // 8-letter name just fits and leaves at = 599 for the closing zero; 9 letters are refused.
    if (at + n + 2 > static_cast<size_t>(kLoadoutListBytes)) return false;
    std::memcpy(list + at, name, n + 1);
    at += n + 1;
    return true;
}

// Walks the table in the direction of step, wrapping at both ends, until it finds a permitted
// weapon of the class. With 4 records, a step of 1 from index 3 wraps to 0, which allowed refuses,
// and goes on to 1. If nothing else qualifies, the choice stays as it was.
void stepChoice(int32_t weaponClass, int32_t step, bool checkAvailability) {
    int32_t* choice = choiceOf(weaponClass);
    const uint32_t mask = loadout_ClassMask(loadout_State.settings.characterType);
    const int32_t start = *choice < 0 || *choice >= g_loadout.count ? 0 : *choice;
    int32_t at = start;
    for (int32_t i = 0; i < g_loadout.count; ++i) {
        at += step;
        if (at < 0) at = g_loadout.count - 1;
        if (at >= g_loadout.count) at = 0;
        if (at == start) break;
        if (allowed(at, weaponClass, mask, checkAvailability)) {
            *choice = at;
            break;
        }
    }
}

// Only the sign of the integer counts, so one handler serves both the UP and the DN command of a
// class.
int32_t cmdStep(int32_t weaponClass, int32_t integer) {
    if (integer == 0) return 0;
    loadout_Step(weaponClass, integer > 0 ? 1 : -1);
    return 1;
}

int32_t cmdPrimaryUp(LoadoutElement*, int32_t integer, int32_t) { return cmdStep(1, integer); }
int32_t cmdSecondary(LoadoutElement*, int32_t integer, int32_t) { return cmdStep(2, integer); }
int32_t cmdAccessory(LoadoutElement*, int32_t integer, int32_t) { return cmdStep(0, integer); }

void applyAndRefresh() {
    loadout_ApplyList(loadout_State.screen.list);
    loadout_RefreshTexts();
}

// A profile's list wins over the one kept in the settings. Types outside 5 to 12 share slot 0, the
// single-player list.
char* typeList(int32_t type) {
    LoadoutSettings& s = loadout_State.settings;
    const int32_t slot = type >= 5 && type <= 12 ? type : 0;
    if (s.pilotLists[slot]) return s.pilotLists[slot];
    return slot ? s.typeLists[slot] : s.spList;
}

// When the hook reports the movie as played, the game starts at once and the loadout screen is
// left untouched.
int32_t cmdInitSP(LoadoutElement*, int32_t, int32_t) {
    if (loadout_State.hooks.moviePlayed && loadout_State.hooks.moviePlayed()) {
        if (loadout_State.hooks.startNewGame) loadout_State.hooks.startNewGame();
        return 1;
    }
    if (loadout_State.hooks.formatText)
        loadout_State.hooks.formatText("MAX_SAVES_AVAIL", loadout_State.settings.availableSaves);
    loadout_State.screen.list = typeList(0);
    applyAndRefresh();
    return 1;
}

int32_t cmdInitMP(LoadoutElement*, int32_t, int32_t) {
    loadout_State.screen.list = typeList(loadout_State.settings.characterType);
    applyAndRefresh();
    return 1;
}

int32_t cmdShowIcon(LoadoutElement* e, int32_t, int32_t) {
    if (!e) return 0;
    const int32_t choice = e->tag == 'P'   ? loadout_State.screen.primary
                           : e->tag == 'S' ? loadout_State.screen.secondary
                           : e->tag == 'A' ? loadout_State.screen.accessory
                                           : -1;
    // A choice of 0 passes: it shows the icon of record 0, "inull" once the reader has been reset.
    // Only an unknown tag is turned away.
    if (choice < 0) return 0;
    e->picture[0] = 'i';
    str_Copy(e->picture + 1, sizeof e->picture - 1, g_loadout.table[choice].name);
    return 1;
}

// Argument 0 only sets the element's state: 0 in single player with a profile, otherwise 3. Any
// other argument overwrites the current list in place with the mission's default, if there is one,
// and applies the result.
int32_t cmdUseDefault(LoadoutElement* e, int32_t, int32_t argument) {
    if (argument == 0) {
        if (e) e->state = loadout_State.settings.singlePlayer && loadout_State.settings.hasProfile ? 0 : 3;
        return 1;
    }
    if (loadout_State.settings.defaultList[0] && loadout_State.screen.list) {
        std::memcpy(loadout_State.screen.list, loadout_State.settings.defaultList, kLoadoutListBytes);
        loadout_State.screen.list[kLoadoutListBytes - 1] = 0;
        loadout_State.screen.list[kLoadoutListBytes - 2] = 0;
    }
    applyAndRefresh();
    return 1;
}

int32_t cmdChangeCharacter(LoadoutElement*, int32_t, int32_t argument) {
    // The hook runs before the character type is read, so a type it changes already selects the
    // list below.
    if (loadout_State.hooks.changeCharacter) loadout_State.hooks.changeCharacter();
    if (argument != 0) {
        loadout_State.screen.list = typeList(loadout_State.settings.characterType);
        applyAndRefresh();
    }
    return 1;
}

}  // namespace

// Clears the hooks along with the settings and choices, so they must be set again afterwards. The
// weapon table is separate and survives.
void loadout_Reset() { loadout_State = LoadoutState{}; }

void loadout_SetMenuHooks(const LoadoutMenuHooks& hooks) { loadout_State.hooks = hooks; }

// Keeps pointers into the caller's lists, which must outlive their use here. Entry 0 is for single
// player and entries 1 to 4 serve types 5 to 8 and again 9 to 12, so types 6 and 10 both use
// lists[2]. The screen keeps its old list until a command selects one.
void loadout_UseProfile(int32_t characterType, char (*lists)[kLoadoutListBytes]) {
    LoadoutSettings& s = loadout_State.settings;
    s.characterType = characterType;
    s.hasProfile = 1;
    s.pilotLists[0] = lists ? lists[0] : nullptr;
    for (int32_t type = 5; type <= 12; ++type) s.pilotLists[type] = lists ? lists[1 + (type - 5) % 4] : nullptr;
}

void loadout_UseMission(int32_t maxSaves, const char* defaultList, int32_t size) {
    LoadoutSettings& s = loadout_State.settings;
    s.availableSaves = maxSaves;
    std::memset(s.defaultList, 0, sizeof s.defaultList);
    // Whole names only, and always the two zeros that end a list.
    int32_t at = 0;
    while (defaultList && at < size && defaultList[at]) {
        int32_t length = 0;
        while (at + length < size && defaultList[at + length]) ++length;
        // A name cut off by the end of the input, or one that would leave no space for both zeros,
        // ends the copy. The names before it stay, closed by the zeros from the memset.
        if (at + length >= size || at + length + 2 > kLoadoutListBytes) break;
        std::memcpy(s.defaultList + at, defaultList + at, static_cast<size_t>(length));
        at += length + 1;
    }
}

void loadout_CopyToList(const uint8_t (&list)[kLoadoutListBytes]) {
    if (loadout_State.screen.list) std::memcpy(loadout_State.screen.list, list, sizeof list);
}

// Record 0 is a placeholder called "null", so that a choice of 0 can mean no weapon. Real records
// start at 1.
void loadout_ResetReader() {
    for (LoadoutWeapon& w : g_loadout.table) w = LoadoutWeapon{};
    str_Copy(g_loadout.table[0].name, sizeof g_loadout.table[0].name, "null");
    g_loadout.count = 1;
    g_loadout.inBlock = g_loadout.inAction = g_loadout.inRun = false;
    g_loadout.runLeft = 0;
}

// The reset must come first, because the parser appends to the table and carries its block state
// from line to line.
int32_t loadout_LoadWeaponDefs() {
    loadout_ResetReader();
    return util_ReadTextFile("weapon.def", loadout_ParseLine, kScrambleDefinitionSeed);
}

int32_t loadout_Count() { return g_loadout.count; }

const LoadoutWeapon* loadout_Get(int32_t index) {
    return index >= 0 && index < g_loadout.count ? &g_loadout.table[index] : nullptr;
}

// Ignores case, and the first of several equal names wins. A null name gives -1, which allowed
// refuses.
int32_t loadout_FindIndex(const char* name) {
    for (int32_t i = 0; name && i < g_loadout.count; ++i)
        if (loadoutSame(g_loadout.table[i].name, name)) return i;
    return -1;
}

// Handles one line at a time, using the block state left by the line before. Outside a block only
// "weapon" matters; inside an action everything up to its own "end" is skipped, so that "end" does
// not close the weapon.
int32_t loadout_ParseLine(const TokenLine* line, int32_t) {
    if (!line || line->count <= 0) return 0;
    const char* key = line->word[0];
    const char* v = line->word[1];
    if (!g_loadout.inBlock) {
        if (!loadoutSame(key, "weapon")) return 0;
        if (g_loadout.count >= kLoadoutMax) return 1;  // the table is full: stop reading
        LoadoutWeapon& w = g_loadout.table[g_loadout.count];
        w = LoadoutWeapon{};
        str_Copy(w.name, sizeof w.name, v);
        g_loadout.inBlock = true;
        g_loadout.inAction = false;
        g_loadout.inRun = g_loadout.runLeft > 0;
        return 0;
    }
    if (g_loadout.inAction) {
        if (loadoutSame(key, "end")) g_loadout.inAction = false;
        return 0;
    }
    LoadoutWeapon& w = g_loadout.table[g_loadout.count];
    if (loadoutSame(key, "end")) {
        // A weapon with 2 subclasses sets runLeft to 2 at its end. The next two blocks open with
        // inRun set and count it down to 0, and the block after them is an ordinary weapon again.
        if (g_loadout.runLeft > 0) --g_loadout.runLeft;
        else if (w.subclasses > 0) g_loadout.runLeft = w.subclasses;
        // An empty filter fails against every mask, even the all-ones mask of single player, so
        // the weapon can't be chosen.
        if ((w.flags & kGrimward) && !netsvc_State.gateway.idOverridden) w.classFilter = 0;
        ++g_loadout.count;
        g_loadout.inBlock = false;
        return 0;
    }
    if (loadoutSame(key, "flags")) {
        for (uint32_t i = 0; i < sizeof kLoadoutFlagNames / sizeof kLoadoutFlagNames[0]; ++i)
            if (loadoutSame(v, kLoadoutFlagNames[i])) w.flags |= 1u << i;
        return 0;
    }
    if (loadoutSame(key, "action")) {
        g_loadout.inAction = true;
        return 0;
    }
    // Blocks of a run take only their name and flags. The loadout fields below keep their
    // defaults, and the main record speaks for the whole run.
    if (g_loadout.inRun) return 0;
    if (loadoutSame(key, "charfilter")) {
        const char* const classes[4] = {"cqb", "medic", "vudavo", "gunner"};
        // Gives bits 5 to 8, the same bits loadout_ClassMask returns for character types 5 to 8.
        for (uint32_t i = 0; i < 4; ++i)
            if (loadoutSame(v, classes[i])) w.classFilter |= 0x20u << i;
    } else if (loadoutSame(key, "loadout_selectable")) {
        w.selectable = 1;
    } else if (loadoutSame(key, "loadout_subclasses")) {
        w.subclasses = toInt(v);
    } else if (loadoutSame(key, "loadout_menu_textid")) {
        w.menuText = text_Get("WepDes", v);
    } else if (loadoutSame(key, "loadout_menu_ttdesc")) {
        str_Copy(w.tooltipName, sizeof w.tooltipName, v);
    } else if (loadoutSame(key, "weapon_class")) {
        const char* const classes[4] = {"accessory", "primary", "secondary", "grenade"};
        for (int32_t i = 0; i < 4; ++i)
            if (loadoutSame(v, classes[i])) w.weaponClass = i;
    }
    return 0;
}

// Types 9 to 12 share the bits of 5 to 8: type 10 gives 1 << 6, just like type 6. Any other type
// gets 0 outside single player, which permits no weapon.
uint32_t loadout_ClassMask(int32_t type) {
    if (loadout_State.settings.singlePlayer) return 0xFFFFFFFFu;
    if (type >= 5 && type <= 8) return 1u << type;
    if (type >= 9 && type <= 12) return 1u << (type - 4);
    return 0;
}

// Reads the choices back from a list in a fixed order: primary, secondary, accessory. The search
// moves to the next class only after a match, so names that don't fit the class being sought are
// passed over. The list itself is not changed.
void loadout_ApplyList(const char* list) {
    const uint32_t mask = loadout_ClassMask(loadout_State.settings.characterType);
    loadout_State.screen.primary = loadout_State.screen.secondary = loadout_State.screen.accessory = 0;
    const int32_t order[3] = {1, 2, 0};
    int32_t wanted = 0;  // which of the three is being looked for
    size_t at = 0;
    while (list && wanted < 3 && at < static_cast<size_t>(kLoadoutListBytes) && list[at]) {
        const size_t n = strnlen(list + at, kLoadoutListBytes - at);
        if (at + n >= static_cast<size_t>(kLoadoutListBytes)) break;  // an unterminated name
        const int32_t index = loadout_FindIndex(list + at);
        // Availability is not checked for a weapon the list names, only for the substitutes picked
        // below.
        if (allowed(index, order[wanted], mask, false)) *choiceOf(order[wanted++]) = index;
        at += n + 1;
    }
    // A class the list left empty gets the first permitted weapon after record 0, or stays 0 if
    // there is none.
    for (int32_t c : order)
        if (*choiceOf(c) == 0) stepChoice(c, 1, true);
}

// The choice must move first, since both the texts and the list are derived from it.
void loadout_Step(int32_t weaponClass, int32_t step) {
    stepChoice(weaponClass, step, true);
    loadout_RefreshTexts();
    loadout_RebuildList();
}

void loadout_RefreshTexts() {
    LoadoutScreen& screen = loadout_State.screen;
    const int32_t choices[3] = {screen.primary, screen.secondary, screen.accessory};
    for (int i = 0; i < 3; ++i) {
        const LoadoutWeapon* w = loadout_Get(choices[i]);
        screen.names[i] = w && w->menuText ? w->menuText : loadoutText("NONE");
        screen.descriptions[i] = w && w->tooltipName[0] ? loadoutText(w->tooltipName) : "";
    }
}

// Writes each chosen weapon followed by its run, then the fixed names. Once a name doesn't fit,
// room stays false and all later names are dropped, even shorter ones. append always leaves space
// for the closing zero.
void loadout_RebuildList() {
    const LoadoutScreen& screen = loadout_State.screen;
    char* list = screen.list;
    if (!list) return;
    size_t at = 0;
    bool room = true;
    for (int32_t choice : {screen.primary, screen.secondary, screen.accessory}) {
        if (choice <= 0 || choice >= g_loadout.count) continue;
        const int32_t run = runLength(choice);
        for (int32_t i = 0; room && i <= run; ++i) room = append(list, at, g_loadout.table[choice + i].name);
    }
    for (const char* name : kFixedNames)
        if (room) room = append(list, at, name);
    list[at] = 0;
}

// Fills values from source, or with 1 where there is none; source must hold kLoadoutMax entries. A
// non-empty limit list then overrides source for the loaded records, so a weapon it doesn't name
// gets 1 and not its source value.
void loadout_SetLimits(int32_t values[kLoadoutMax], const int32_t* source, const uint8_t* limits, size_t limitBytes) {
    if (!values) return;
    for (int32_t i = 0; i < kLoadoutMax; ++i) values[i] = source ? source[i] : 1;
    const bool useList = limits && limitBytes > 0 && limits[0] != 0;
    if (!useList && !source) return;
    // The value of a main record by the limit list: the entry with its name, else 1.
    auto listValue = [&](const char* name) -> int32_t {
        if (!name[0]) return 1;
        size_t at = 0;
        while (at < limitBytes && limits[at]) {
            const char* entry = reinterpret_cast<const char*>(limits + at);
            const size_t n = strnlen(entry, limitBytes - at);
            if (at + n + 1 >= limitBytes) break;  // no value byte
            // The byte is signed, so 0xFF reads as -1. An entry takes its name plus two bytes: a
            // 4-letter name moves on by 6.
            if (loadoutSame(entry, name)) return static_cast<int8_t>(limits[at + n + 1]);
            at += n + 2;
        }
        return 1;
    };
    // Visits main records only and copies each value over the run. If record 5 has 2 subclasses
    // and the value 3, records 6 and 7 get 3 too, and the loop goes on at 8.
    for (int32_t i = 0; i < g_loadout.count;) {
        const int32_t value = useList ? listValue(g_loadout.table[i].name) : values[i];
        values[i] = value;
        const int32_t run = runLength(i);
        for (int32_t k = 1; k <= run; ++k) values[i + k] = value;
        i += run + 1;
    }
}

// The last field is the integer handed to the handler, and the null name ends the table for
// loadout_RunMenuCommand.
const LoadoutCommand* loadout_MenuCommands() {
    static const LoadoutCommand kCommands[] = {
        {"initLoadoutSP", cmdInitSP, 1},
        {"initLoadoutMP", cmdInitMP, 1},
        {"Primary_UP", cmdPrimaryUp, 1},
        {"Primary_DN", cmdPrimaryUp, -1},
        {"Secondary_UP", cmdSecondary, 1},
        {"Secondary_DN", cmdSecondary, -1},
        {"Accessory_UP", cmdAccessory, 1},
        {"Accessory_DN", cmdAccessory, -1},
        {"ShowIcon", cmdShowIcon, -1},
        {"UseDefaultLoadout", cmdUseDefault, 1},
        {"LOchangecharacter", cmdChangeCharacter, 1},
        {nullptr, nullptr, 0},
    };
    return kCommands;
}

// Matches the name without regard to case and returns the handler's result; an unknown or null
// name gives 0.
int32_t loadout_RunMenuCommand(const char* name, LoadoutElement* element, int32_t argument) {
    if (!name) return 0;
    for (const LoadoutCommand* c = loadout_MenuCommands(); c->name; ++c)
        if (loadoutSame(c->name, name)) return c->fn(element, c->integer, argument);
    return 0;
}
