// The one shared empty function, used wherever a callback slot must hold something. Each slot
// signature of the object class tables has its own overload; the world tick and the other callers
// recognise any of them as "nothing to run" by comparing against the overload of the slot's type.
#pragma once

#include <cstdint>

struct DCB;

void render_NoOp();
// Think, pre-draw and input-frame slots.
void render_NoOp(DCB* object);
// Event slots: the result is ignored by every caller.
int32_t render_NoOp(DCB* object, int32_t event, int32_t param);
// Target-query slots: finds nothing.
int32_t render_NoOp(DCB* object, int32_t unused, int32_t* pose, DCB** target);
