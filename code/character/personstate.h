// The person state words that the world's movement code shares with the character updates, kept
// in the person area of the object record. (Until the character updates lay out their own state:
// these are the only users of those words.)
#pragma once

#include <cstdint>

#include "world/dcb.h"

// Wanted facing and wanted head/weapon yaw (angle words).
inline int32_t& person_Heading(DCB* p) { return p->person_state[0]; }
inline int32_t& person_LookYaw(DCB* p) { return p->person_state[1]; }
// Steps of spawn protection left.
inline int32_t& person_SpawnProtection(DCB* p) { return p->person_state[2]; }
// Blocked counter (a byte) and the mover's contact byte (the idle counter of the movement code).
inline uint8_t person_Sidestep(const DCB* p) { return static_cast<uint8_t>(p->person_words[0]); }
inline void person_SetSidestep(DCB* p, uint8_t v) { p->person_words[0] = v; }
inline uint8_t person_Contact(const DCB* p) { return static_cast<uint8_t>(p->person_words[1]); }
inline void person_SetContact(DCB* p, uint8_t v) { p->person_words[1] = v; }
