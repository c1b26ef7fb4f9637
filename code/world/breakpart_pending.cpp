// Stand-in until the destruction code exists: the part's bit is set, nothing plays.
#include "world/breakpart_pending.h"

#include "world/dcb.h"

void dcb_BreakPart(DCB* object, int32_t part, const int32_t*, const int32_t*) {
    if (object && part >= 0 && part < 32) object->broken_parts |= 1u << part;
}
