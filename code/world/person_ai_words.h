// The person state words that hit reactions and seats touch. They overlay the person's class state
// (people have no other class state there), so they travel with it wherever the class state goes:
// save games and the object copies of the network.
#pragma once

#include <cstdint>

#include "world/dcb.h"

// Alert level in decision passes: one less every 64 steps, raised by attacks.
inline int32_t& ai_AlertPasses(DCB* person) { return person->class_state.words[9]; }
// 1 while the person is in cover; the decision pass clears it after use.
inline uint8_t& ai_InCover(DCB* person) { return person->class_state.raw[40]; }
// Burning animation 1 to 4, 0 not burning.
inline uint8_t& ai_BurnState(DCB* person) { return person->class_state.raw[41]; }
// The last attacker noted by a hit (an object reference saved with the person).
inline DcbLink& ai_NotedAttacker(DCB* person) { return person->class_state.refs[CLASSREF_32]; }
