/*
 * Appends words in call order; part_word_count is both the count and the next free slot.
 */
#include "world/partwords.h"

#include "world/dcb.h"

int32_t world_AddPartWord(DCB* object, uint32_t word) {
    if (!object || object->part_word_count >= kPartWordsMax) return -1;
    const int32_t slot = object->part_word_count++;
    object->part_words[slot] = word;
    return slot;
}
