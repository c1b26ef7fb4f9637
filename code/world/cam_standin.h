// The target camera as the view commands use it. (Stand-in until the camera exists: the target
// and mode are kept; pitch and distance are plain words.)
#pragma once

#include <cstdint>

struct DCB;
// Follow the target in a mode (0 eye, 1 chase, 2 fixed, 3 fly-by); null changes nothing.
void cam_SetTarget(DCB* target, int32_t mode);
extern DCB* cam_Target;
extern int32_t cam_Mode;
// 1 while the view runs through the target camera.
extern int32_t cam_TargetCameraMode;
// The chase camera's pitch (angle word) and distance (16.16).
extern int32_t cam_Pitch;
extern int32_t cam_Distance;
