/*
 * Four do-nothing overloads, told apart by parameter lists alone, let one name fill differently
 * typed slots.
 */
#include "ai/ai.h"
#include "world/dcb.h"
#include "world/person_ai_words.h"

int32_t wpn_std_null(DCB*, int32_t, int32_t, int32_t, int32_t) { return 0; }
void wpn_std_null(DCB*) {}
FixMatrix* wpn_std_null(void*, DCB*, int32_t) { return nullptr; }
int32_t wpn_std_null(ActionDef*, InventorySlot*, DCB*) { return 0; }
