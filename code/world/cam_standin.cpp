/*
 * Holds the view's target and mode as plain globals that cam_SetTarget overwrites together.
 */
#include "world/cam_standin.h"

DCB* cam_Target = nullptr;
int32_t cam_Mode = 0;
int32_t cam_TargetCameraMode = 0;
int32_t cam_Pitch = 0;
int32_t cam_Distance = 0x80000;

void cam_SetTarget(DCB* target, int32_t mode) {
    if (!target) return;
    cam_Target = target;
    cam_Mode = mode;
}
