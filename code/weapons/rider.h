// The view pose of a person riding an object: the camera of the gun or seat it mans
// (ord_GunCamera, weapons/emplaced.h): the person's own eye for a gun with a view model, the gun's
// CAMERA point when it has one, else the ridden object's own place.
#pragma once
#include <cstdint>
struct DCB;
// pose: x, y, z (16.16), yaw, pitch, roll.
void ord_GetRiderViewPose(int32_t pose[6], DCB* person);
