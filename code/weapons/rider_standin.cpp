#include "weapons/rider_standin.h"

#include "world/dcb.h"

// Until the ridden objects' seats are known, the ridden object's own pose.
void ord_GetRiderViewPose(int32_t pose[6], DCB* person) {
    const DCB* o = person && person->riding ? person->riding : person;
    if (!o) {
        for (int i = 0; i < 6; ++i) pose[i] = 0;
        return;
    }
    pose[0] = o->pos[0], pose[1] = o->pos[1], pose[2] = o->pos[2];
    pose[3] = o->yaw, pose[4] = o->pitch, pose[5] = o->roll;
}
