// The weapon definition reader's tables (weapondef_tables.cpp), shared with the reader
// (weapondef.cpp): the keys of "weapon.def" and the names its values are looked up in. Every
// lookup ignores letter case.
#pragma once

#include <cstdint>
#include <string_view>

#include "weapons/weapondef.h"
#include "world/action.h"

// The keys of a weapon block, then the words that frame the blocks, told apart by the same one lookup.
enum WpnKey : int32_t {
    K_unknown,
    K_pos,
    K_tpos,
    K_category,
    K_rank,
    K_statid,
    K_clipsize,
    K_startrounds,
    K_classrounds,
    K_charfilter,
    K_error_hip,
    K_error_up,
    K_round_type,
    K_special_hold,
    K_attack_anim,
    K_run_anim,
    K_animadm,
    K_animcal,
    K_flags,
    K_clipslot,
    K_ammoclass,
    K_hudclipgfx,
    K_hudrndgfx,
    K_targetpitchmax,
    K_targetpitchmin,
    K_targetyawrange,
    K_launchuserpoint,
    K_soundfireloop,
    K_soundtrailoff,
    K_soundhead,
    K_renderfov,
    K_gfx1,
    K_gfx3,
    K_gfxhands,
    K_gfx1a,
    K_gfx1b,
    K_gfx1_sa,
    K_gfx1_sb,
    K_crosshair,
    K_hudicon,
    K_sights,
    K_loadout_menu_icon,
    K_loadout_menu_textid,
    K_attachtextid,
    K_weapon_class,
    K_loadout_selectable,
    K_loadout_subclasses,
    K_scope_max_zero,
    K_scope_max_mag,
    // The words that frame the blocks, told apart by the same one lookup.
    K_ammoclass_max_carry,
    K_weapon,
    K_end,
    K_action,
    K_count
};

// The key a line's first word names; K_unknown for any other word.
WpnKey wpn_KeyOf(const char* word);
// The least number of words a line of the key needs (the key included).
int32_t wpn_KeyWords(WpnKey key);

// The state a name ("idle" .. "switchrank") names, or -1; a state's name, and its default function.
int32_t wpn_StateIndex(const char* name);
std::string_view wpn_StateKeyword(int32_t state);
ActionFn wpn_StateFn(int32_t state);

// The bit number of a "flags" value, the character class of "classrounds" and "charfilter" and the
// weapon class of "weapon_class" (accessory 0, primary 1, secondary 2, grenade 3); each -1 for none.
int32_t wpn_FlagIndex(const char* name);
int32_t wpn_CharacterClassIndex(const char* name);
int32_t wpn_WeaponClassIndex(const char* name);

// The blend word of a sight line's blend name; null or an unknown name blends plainly (0x631).
uint32_t wpn_SightBlend(const char* name);
