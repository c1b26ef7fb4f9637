// Emplaced guns as the character code uses them. (Stand-in until the emplaced-gun class exists:
// no gun is ever found nearby; releasing a gun only undoes the ride.)
#pragma once

#include <cstdint>

struct DCB;
struct InventorySlot;

// The person leaves the gun: 0 when the gun is null or has no definition; otherwise the person's
// `riding` and the gun's `rider` are cleared and 1 is returned.
int32_t ord_ReleaseEmplaced(DCB* person, DCB* gun);
// The weapon slot of a free emplaced gun within reach that the person is seated on; null when
// none qualifies (always, until the guns exist).
InventorySlot* ord_FindNearbyEmplaced(DCB* person);
