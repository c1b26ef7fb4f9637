// Ammunition definitions ("ammo.def"): ballistics, damage, kill zones, tracer items, lights and
// per-surface impact effects of every round, grenade, rocket, shell and kill zone, and the routine
// that plays an ammunition's impact effect for a surface.
//
// Definition 0 is the default ammunition: later definitions take their velocity, lifetime and mass
// from it when they give none, its effects table is the default effects table of all ammunitions,
// an index out of range yields it and a name that is not found yields its index.
#pragma once

#include <cstdint>

#include "world/ammo_def.h"

// Reads the file into the table (a count pass, at most 256 records, then the parse pass) and enables
// the tracer items. Returns the reader's result (0 when the whole file was read).
int32_t ammodef_LoadAll(const char* fileName);
// Frees the effects lists and the table; the count becomes 0. Safe when nothing was loaded.
void ammodef_FreeAll();
int32_t ammodef_Count();
// The record; an index out of range yields definition 0 (null when no table is loaded).
AmmoDef* ammodef_Get(int32_t index);
// The first definition with the name in any case; 0 when none.
int32_t ammodef_FindByName(const char* name);
// The last "dirt" entry's sound, or the default table's; null for an index out of range.
SndTrigSet* ammodef_GetDirtSound(int32_t index);
// Preloads the sound set of every effect entry of every definition.
void ammodef_BindSounds();
// The effect an impact of the tag plays: the definition's first entry of that tag, else the default
// table's. A tag outside 0..23 is taken as 4 ("obj").
const AmmoEffect* ammodef_FindImpactEffect(const AmmoDef* def, int32_t tag);
// Plays an impact: sound, particle, scar, light and noise as the flags and the effect ask. Returns
// the tag that was played.
int32_t ammodef_PlayImpact(const AmmoDef* def, int32_t tag, const ImpactInfo* impact);
// The check value peers compare: a CRC-32 over the record's fields in order in little-endian form,
// with every reference and handle (sounds, particle handles, the effects list) written as 0, so that
// the same file gives the same value on every machine.
uint32_t ammodef_GetChecksum(int32_t index);

// The reader's line callbacks and steps (exposed for the fuzz target and the tests).
struct TokenLine;
void ammodef_ResetReader(const char* fileName);
int32_t ammodef_CountLine(const TokenLine* line, int32_t lineNumber);
int32_t ammodef_ParseLine(const TokenLine* line, int32_t lineNumber);
// Makes a table of `count` zeroed records (at most 256) without reading a file.
int ammodef_AllocTable(int32_t count);
AmmoDef* ammodef_NewDef(const char* name);
void ammodef_ApplyDefaults(AmmoDef* def);
void ammodef_BuildEffects(AmmoDef* def);
// The lines the reader logged since the last load began (the first 64 kept; they also go to the
// error log); an index out of range gives "".
int32_t ammodef_MessageCount();
const char* ammodef_Message(int32_t index);
