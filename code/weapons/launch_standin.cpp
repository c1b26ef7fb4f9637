/*
 * Takes the object's own position and angles as the launch point, whatever the weapon slot or
 * model point.
 */
#include "weapons/launch.h"

#include "world/dcb.h"

void wpn_GetLaunchPoint(PosRecord* out, int32_t, FixMatrix* matrix, DCB* object, void*, const ModelPoint*) {
    PosRecord at{};
    if (object) at = {object->pos[0], object->pos[1], object->pos[2], object->yaw, object->pitch, object->roll};
    if (out) *out = at;
    if (matrix) math_MatrixFromPosition(matrix, &at);
}
