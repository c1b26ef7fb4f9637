// The weapon definition reader's tables: the keys of "weapon.def" with the words each line needs,
// the state names with their default functions, and the names of flags, classes, ammunition classes
// and sight blends.
#include "weapons/weapondef_local.h"

#include <strings.h>
#include <cstring>

#include "engine/keywords.h"
#include "weapons/wpnstate.h"

namespace {

// Indexed by WeaponState, so the order must follow that enum and the functions in kStateFns:
// "reload" is entry 4, which is kStateReload. Each view spans a whole string literal, so its
// data() ends in a zero byte, which strcasecmp and wpn_StateName rely on.
constexpr std::string_view kStateNames[kWeaponStates] = {"idle",  "emptyidle", "fire",       "recoil",    "reload",
                                                         "empty", "switchto",  "switchfrom", "switchrank"};
// Parallel to kStateNames: a state added or moved in one table has to move in the other and in the
// enum, or a state's name would select another state's default function.
const ActionFn kStateFns[kWeaponStates] = {wpn_std_idle,     wpn_std_emptyidle,  wpn_std_fire,
                                           wpn_std_recoil,   wpn_std_reload,     wpn_std_empty,
                                           wpn_std_switchto, wpn_std_switchfrom, wpn_std_switchrank};

// A name's position is its bit number in the weapon flags, so entries can't be reordered without
// changing the flag constants: "Scoped" at 0 gives 0x1, "Burst" at 5 gives 0x20 and "grimward" at
// 14 gives 0x4000.
constexpr std::string_view kFlagNames[] = {"Scoped",  "Sighted",     "Underwater", "AutoLob",        "NoClipsNoDraw",
                                           "Burst",   "NotDropable", "Emplaced",   "Auto",           "norangecheck",
                                           "Primary", "Secondary",   "Vudavo",     "OkWhileJumping", "grimward"};
// The order matches both the entries of classRounds and the bits of classFilter: "gunner" at 3 is
// classRounds[3] and filter bit 8.
constexpr std::string_view kClassNames[4] = {"cqb", "medic", "vudavo", "gunner"};
// The position is the ammoClass number that a weapon stores. Entry 0 stays empty because 0 means
// no class, so the real names run from 1 to 29.
constexpr std::string_view kAmmoClasses[kAmmoClassCount] = {"",
                                                            "CLASS_MANA",
                                                            "CLASS_HP",
                                                            "CLASS_45cal",
                                                            "CLASS_RGRENADE",
                                                            "CLASS_SGSHELL",
                                                            "CLASS_556MM",
                                                            "CLASS_556MMSAW",
                                                            "CLASS_762HPBT",
                                                            "CLASS_9mm",
                                                            "CLASS_GRENADEHE",
                                                            "CLASS_GRENADEFB",
                                                            "CLASS_GRENADESM",
                                                            "CLASS_GRENADECS",
                                                            "CLASS_9MMSMG",
                                                            "CLASS_762MMAUTO",
                                                            "CLASS_50CAL",
                                                            "CLASS_300MAG",
                                                            "CLASS_40MMNADE",
                                                            "CLASS_SATCHEL",
                                                            "CLASS_CLAYMORE",
                                                            "CLASS_AT4",
                                                            "CLASS_POWER1",
                                                            "CLASS_POWER2",
                                                            "CLASS_POWER3",
                                                            "CLASS_POWER4",
                                                            "CLASS_POWER5",
                                                            "CLASS_POWER6",
                                                            "CLASS_POWER7",
                                                            "CLASS_POWER8"};
// The position is the stored weaponClass value, so "grenade" has to stay at 3.
constexpr std::string_view kWeaponClasses[4] = {"accessory", "primary", "secondary", "grenade"};

struct Blend {
    const char* name;
    uint32_t word;
};
// Looked up by name alone, so the order is free as long as the names stay distinct.
const Blend kBlends[] = {{"blend", 0x631},     {"add", 0x632},     {"multiply", 0x608},
                         {"blendat", 0x40631}, {"addat", 0x40632}, {"multiplyat", 0x40638}};

// The position is cast straight to WpnKey, so this list, the enum and kKeyWords must stay in step.
// A new key goes at the same place in all three; otherwise the later words would be read as their
// neighbours. Entry 0 holds the place of K_unknown.
constexpr std::string_view kKeyNames[K_count] = {
    "",
    "pos",
    "tpos",
    "category",
    "rank",
    "statid",
    "clipsize",
    "startrounds",
    "classrounds",
    "charfilter",
    "error_hip",
    "error_up",
    "round_type",
    "special_hold",
    "attack_anim",
    "run_anim",
    "animadm",
    "animcal",
    "flags",
    "clipslot",
    "ammoclass",
    "hudclipgfx",
    "hudrndgfx",
    "targetpitchmax",
    "targetpitchmin",
    "targetyawrange",
    "launchuserpoint",
    "soundfireloop",
    "soundtrailoff",
    "soundhead",
    "renderfov",
    "gfx1",
    "gfx3",
    "gfxhands",
    "gfx1a",
    "gfx1b",
    "gfx1_sa",
    "gfx1_sb",
    "crosshair",
    "hudicon",
    "sights",
    "loadout_menu_icon",
    "loadout_menu_textid",
    "attachtextid",
    "weapon_class",
    "loadout_selectable",
    "loadout_subclasses",
    "scope_max_zero",
    "scope_max_mag",
    "ammoclass_max_carry",
    "weapon",
    "end",
    "action",
};
// The least number of words each key needs (the key included).
const int32_t kKeyWords[K_count] = {
    0,
    1,  // pos
    1,  // tpos
    2,  // category
    2,  // rank
    2,  // statid
    2,  // clipsize
    2,  // startrounds
    3,  // classrounds
    2,  // charfilter
    2,  // error_hip
    2,  // error_up
    2,  // round_type
    2,  // special_hold
    2,  // attack_anim
    2,  // run_anim
    2,  // animadm
    2,  // animcal
    2,  // flags
    2,  // clipslot
    2,  // ammoclass
    4,  // hudclipgfx
    7,  // hudrndgfx
    2,  // targetpitchmax
    2,  // targetpitchmin
    2,  // targetyawrange
    2,  // launchuserpoint
    2,  // soundfireloop
    2,  // soundtrailoff
    2,  // soundhead
    2,  // renderfov
    2,  // gfx1
    2,  // gfx3
    2,  // gfxhands
    2,  // gfx1a
    2,  // gfx1b
    2,  // gfx1_sa
    2,  // gfx1_sb
    2,  // crosshair
    2,  // hudicon
    6,  // sights
    2,  // loadout_menu_icon
    2,  // loadout_menu_textid
    2,  // attachtextid
    2,  // weapon_class
    1,  // loadout_selectable
    2,  // loadout_subclasses
    4,  // scope_max_zero
    2,  // scope_max_mag
    0,  // ammoclass_max_carry
    0,  // weapon
    0,  // end
    0,  // action
};

// The first of names[from..count) equal to `name` without regard to case, or -1. Case folding keeps
// a text's length, so a name of another length is passed over without comparing.
int32_t findNoCase(const char* name, const std::string_view* names, int32_t from, int32_t count) {
    // The name must not be null here; callers that accept null test for it first.
    const size_t n = std::strlen(name);
    // For "RELOAD" among the state names, the length 6 rules out "idle", "emptyidle" and "fire";
    // "recoil" has the right length but differs, and "reload" matches, giving 4.
    for (int32_t i = from; i < count; ++i)
        if (names[i].size() == n && strcasecmp(name, names[i].data()) == 0) return i;
    return -1;
}

}  // namespace

// The keyword table is built on first use, when the run's locale is set.
WpnKey wpn_KeyOf(const char* word) {
    // A function-local static is built once, at the first call, and kept for later lines. Building
    // it at namespace scope would run before main could set the locale.
    static const KeywordTable table(kKeyNames, K_count);
    const int32_t i = table.Find(word);
    // A miss is negative and becomes K_unknown, so the result can always index kKeyWords.
    return i < 0 ? K_unknown : static_cast<WpnKey>(i);
}

// The count includes the key itself: 7 for "hudrndgfx" means the key and six values. K_unknown and
// the words that frame blocks give 0, so they demand nothing. The key isn't range checked, and
// K_count is not a valid argument.
int32_t wpn_KeyWords(WpnKey key) { return kKeyWords[key]; }

// The index found here fits kStateFns and a definition's actions as well, but -1 has to be ruled
// out before it is used that way.
int32_t wpn_StateIndex(const char* name) { return findNoCase(name, kStateNames, 0, kWeaponStates); }

// Requires a state in 0..8; unlike wpn_StateName, it doesn't check.
std::string_view wpn_StateKeyword(int32_t state) { return kStateNames[state]; }

// Has the same 0..8 precondition as wpn_StateKeyword.
ActionFn wpn_StateFn(int32_t state) { return kStateFns[state]; }

// Accepts any number, giving "" outside 0..8, so it can be used on unchecked state values.
const char* wpn_StateName(int32_t state) {
    return state >= 0 && state < kWeaponStates ? kStateNames[state].data() : "";
}

// The search starts at 1 to pass over the reserved empty entry. Null, "" and unknown names all end
// as 0, no class, so a caller can store the result directly.
int32_t wpn_FindAmmoClass(const char* name) {
    const int32_t c = name ? findNoCase(name, kAmmoClasses, 1, kAmmoClassCount) : -1;
    return c < 0 ? 0 : c;
}

// The result is a bit number, not a mask; -1 must be caught before shifting by it.
int32_t wpn_FlagIndex(const char* name) {
    return findNoCase(name, kFlagNames, 0, int32_t(sizeof kFlagNames / sizeof kFlagNames[0]));
}

// One index serves two uses: as it stands for classRounds, and as a shift count for classFilter.
int32_t wpn_CharacterClassIndex(const char* name) { return findNoCase(name, kClassNames, 0, 4); }

int32_t wpn_WeaponClassIndex(const char* name) { return findNoCase(name, kWeaponClasses, 0, 4); }

// Starts from the plain blend and replaces it only on a match, so null and unknown names need no
// branch of their own. The loop runs on after a match, which changes nothing while the names are
// distinct.
uint32_t wpn_SightBlend(const char* name) {
    uint32_t blend = 0x631;
    if (name)
        for (const Blend& b : kBlends)
            if (strcasecmp(name, b.name) == 0) blend = b.word;
    return blend;
}
