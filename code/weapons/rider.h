// The view pose of a person riding an object.
#pragma once
#include <cstdint>
struct DCB;
// pose: x, y, z (16.16), yaw, pitch, roll.
void ord_GetRiderViewPose(int32_t pose[6], DCB* person);
