// The weapons' part of a full mission start, in the order mission start runs it: "ammo.def", the
// weapon table and "weapon.def", sound preloading, resource binding and zero tables.
#pragma once

#include <cstdint>

// Loads and binds the definitions; the result of reading "weapon.def" (0 when read whole). `line`
// (when given, 64 bytes) receives the check line mission start logs.
int32_t wpn_MissionLoad(char* line);
