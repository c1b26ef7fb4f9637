// Small helpers the object classes share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/wsnd.h"
#include "net/netmode.h"
#include "world/dcb.h"

// This process decides for the objects: not networked, or hosting.
inline bool class_IsHost() { return !server_IsClient(); }
// A 64-bit intermediate saturated to 32 bits.
inline int32_t class_Sat(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// The binary angle of atan2(dy, dx).
inline int32_t class_Bearing(int64_t dx, int64_t dy) {
    return int32_t(uint32_t(int64_t(std::atan2(double(dy), double(dx)) * (4294967296.0 / 6.283185307179586))));
}
// An object's own sound set `set` (0 its interrupt sound, 2 its death sound); null when none.
inline SndTrigSet* class_SoundSet(const DCB* o, int32_t set) { return o->def ? o->def->soundSets[set] : nullptr; }
// Plays that sound set from where the object stands; nothing when it has none.
inline void class_PlaySound(const DCB* o, int32_t set) {
    if (SndTrigSet* s = class_SoundSet(o, set)) wsnd_PlayDistant(s, o->pos, o);
}
inline void class_PlayInterrupt(const DCB* o) { class_PlaySound(o, 0); }
