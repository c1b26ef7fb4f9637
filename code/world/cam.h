// The target camera: places the view for the eye, chase, fixed and fly-by modes, keeps the
// smoothed velocity change of the local player that the first-person weapon bobs by, and gives
// world sound its listener and trigger mask from the view.
#pragma once

#include <cstdint>

struct DCB;

enum : int32_t { kCamEye = 0, kCamChase = 1, kCamFixed = 2, kCamFlyBy = 3 };

struct CamState {
    int32_t mode;  // any value other than 0, 1 or 3 behaves as fixed
    DCB* target;
    int32_t position[3];  // 16.16, produced by cam_Update
    int32_t yaw, pitch, roll;
    int32_t flyby[3];         // standing point of the fly-by mode
    int32_t flyby_angles[3];  // never set, so 0
    int32_t orbit_yaw;        // added to the target's yaw in chase mode
    int32_t orbit_pitch;
    int32_t distance;  // 16.16 behind the pivot in chase mode

    // Not cleared by cam_Clear: the smoothed target point, the local player's last velocity x 256 and the bob (its smoothed
    // change x 256).
    int32_t smoothPoint[3];
    int32_t lastVelocity[3];
    int32_t bob[3];
};

extern CamState cam_State;
// Restores the start state: the whole record and the smoothing that cam_Clear keeps.
void cam_Reset();

constexpr int32_t kCamDefaultDistance = 0x30000;  // 3.0
constexpr int32_t kCamDefaultOrbitPitch = 0x4000000;
constexpr int32_t kCamDeadDistance = 0xA0000;  // 10.0

void cam_Clear();
// Follows the target in the mode (a null target changes nothing). A new target resets the orbit
// and distance; the same target with another mode keeps them, except that a dead local player's
// chase starts 10.0 away. Sets the sound trigger mask: 2 for the eye, 4 for the others.
void cam_SetTarget(DCB* target, int32_t mode);
// True when the view is the object's own eyes: the camera follows it in the eye mode and no
// scripted camera runs.
bool cam_SeesThroughEyesOf(const DCB* object);
// Where the view stands (16.16): a scripted camera's place while one runs, else the target camera's
// last place; before the camera has a target, the object it belongs to. False when there is none.
bool cam_ViewPosition(int32_t position[3]);
// The default camera back: the local player followed in the current mode from the start orbit
// and distance (what the camera commands turned and zoomed is undone).
void cam_RestoreDefault();
// Once per game step: the bob filter and the quarter-step smoothing.
void cam_SmoothTarget();
// The camera-left (direction < 0) and camera-right (> 0) commands: the orbit turns by 1/256 of a
// turn at once, whenever the command runs, as the tilt and zoom commands change the view at once.
void cam_TurnOrbit(int32_t direction);
// The camera-up (direction < 0) and camera-down (> 0) commands: the orbit's pitch moves by 1/512 of
// a turn, kept between -3/16 and +1/4 of a turn.
void cam_TiltOrbit(int32_t direction);
// The zoom-in (direction < 0) and zoom-out (> 0) commands: the distance moves by 1/64 of itself (at
// least 1/32 unit), kept between 0.5 and 512 units.
void cam_Zoom(int32_t direction);
// The orbit's heading (the death camera turns it with the clock).
void cam_SetOrbitYaw(int32_t yaw);
// Once per rendered frame: position and angles of the view. Without a target or local player
// the camera sits at the origin with zero angles.
void cam_Update();
