// Arming and refuelling pads by their item definition (4356) until the pad code keeps its own list.
#include "ai/farp_pad.h"

#include "world/dcb.h"
#include "world/itemdef.h"

bool farp_IsFarpPad(const DCB* object) { return object && object->def && object->def->id == 4356; }
