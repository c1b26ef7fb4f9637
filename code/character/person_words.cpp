/*
 * Reduces a person's state to plain integers without changing it.
 */
#include "character/person_words.h"

#include "world/dcb.h"
#include "world/person_flags.h"

int32_t person_ModeByte(const DCB* person) { return person ? person->action_state & 0xFF : 0; }

int32_t person_FiringWord(const DCB* person) {
    if (!person) return 0;
    // The countdown wins over the flag: 12 steps left with the flag set gives 12.
    if (person->shot_steps) return person->shot_steps;
    return (person->flags & PERSON_FIRED) ? 1 : 0;
}
