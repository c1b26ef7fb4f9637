/*
 * Works out where a weapon on an object fires from, and in which direction. It starts with the
 * object's own position record, runs the definition's pose hook, then takes the position of the
 * chosen model point and turns that point's direction into yaw and pitch. Any missing piece leaves
 * the earlier values standing, and both outputs are filled from the same record.
 */
#include "weapons/launch.h"

#include <cmath>

#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "weapons/emplaced.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "world/dcb.h"
#include "world/itemdef.h"

void wpn_GetLaunchPoint(PosRecord* out, int32_t, FixMatrix* matrix, DCB* object, void* block, const ModelPoint* point) {
    PosRecord at{};
    if (object) {
        at = *reinterpret_cast<const PosRecord*>(object->pos);
        // The object's pose hook turns its model's parts before the point is read.
        if (object->def && object->def->second) object->def->second(object);
        const InventorySlot* slot = block ? static_cast<const InventorySlot*>(block) : ord_GetEmplacedWeapon(object);
        const WeaponDef* w = slot ? slot->def : nullptr;
        if (w && w->launchPoint && w->worldModel) {
            const ModelPoint* p = point ? point : model_GetPoint(w->worldModel, w->launchPoint);
            dcb_RefreshMatrix(object);
            FixVec where{}, dir{};
            if (p && model_GetPointPos(&where, &at, &dir, p, w->worldModel)) {
                at.x = where.x, at.y = where.y, at.z = where.z;
                // A zero direction keeps the object's yaw and pitch. Otherwise (0, 1, 0) gives a
                // quarter turn of yaw and level pitch.
                if (dir.x || dir.y || dir.z) {
                    at.yaw = int32_t(math_RadiansToAngle(std::atan2(double(dir.y), double(dir.x))));
                    at.pitch = int32_t(
                        math_RadiansToAngle(std::atan2(double(dir.z), std::hypot(double(dir.x), double(dir.y)))));
                }
            }
        }
    }
    if (out) *out = at;
    if (matrix) math_MatrixFromPosition(matrix, &at);
}
