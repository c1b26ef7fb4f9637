#include "weapons/rider.h"

#include "weapons/emplaced.h"
#include "world/dcb.h"

// The view of a rider is the gun camera: a gunner looks from its gun; anything else ridden gives
// its own pose.
void ord_GetRiderViewPose(int32_t pose[6], DCB* person) {
    PosRecord at{};
    ord_GunCamera(&at, person);
    pose[0] = at.x, pose[1] = at.y, pose[2] = at.z;
    pose[3] = at.yaw, pose[4] = at.pitch, pose[5] = at.roll;
}
