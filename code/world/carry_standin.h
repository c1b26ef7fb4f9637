// Carrying what the flag rules need. (Stand-in until the object services exist: a pick-up only
// links carrier and item, and no carried position is ever resynchronised.)
#pragma once

#include <cstdint>

struct DCB;

// The carrier takes the item when it has a definition, nobody carries it, and this process is not
// a networked client.
void dcb_PickUpIfFree(DCB* carrier, DCB* item);
// 1 when the item was put back at its synchronised place.
int32_t dcb_SyncPosition(DCB* item);
