/*
 * Answers 0 to each query without looking at the person, so null is accepted.
 */
#include "character/person_words_standin.h"

int32_t person_ModeByte(const DCB*) { return 0; }
int32_t person_FiringWord(const DCB*) { return 0; }
int32_t player_LocationNumber() { return 0; }
