#include "character/person_words.h"

#include "world/dcb.h"

int32_t person_ModeByte(const DCB* person) { return person ? person->action_state & 0xFF : 0; }

int32_t person_FiringWord(const DCB* person) { return person ? person->shot_steps : 0; }
