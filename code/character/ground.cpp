/*
 * Finds the floor height under a point offset from an object and records in its parent what holds
 * it up. Without neighbours the height is the terrain's, or 0 inside a building, and the parent
 * stays null; otherwise the world's floor query supplies both.
 */
#include "character/ground.h"

#include "render/trn.h"
#include "world/dcb.h"
#include "world/fall.h"

int32_t organic_FindGround(DCB* object, int32_t dx, int32_t dy, int32_t dz, int32_t, int32_t) {
    if (!object) return 0;
    object->parent = nullptr;
    const int32_t x = static_cast<int32_t>(int64_t(object->pos[0]) + dx);
    const int32_t y = static_cast<int32_t>(int64_t(object->pos[1]) + dy);
    if (object->neighbour_count <= 0 || !object->neighbours)
        return (object->flags & DCB_IN_BUILDING) ? 0 : trn_GetHeightSmooth(x, y);
    const int32_t point[3] = {x, y, static_cast<int32_t>(int64_t(object->pos[2]) + dz)};
    DCB* under = nullptr;
    const int32_t h = world_GetFloorHeight(point, object, &under, (object->flags & DCB_IN_BUILDING) ? 1 : 0);
    object->parent = under;
    return h;
}
