// The view frustum: a camera turned into the fixed-point view matrix, five camera-space planes,
// the projection constants and a float copy for the float drawing path; and the sphere test that
// culls and projects one bounding sphere against it.
//
// Camera space: x is the depth along the view, y points left (screen x falls as y grows), z up
// (screen y falls as z grows). The signed distance of a point p from a plane is the sum of the
// 64-bit products normal_i x p_i, each shifted right by 22, minus the plane's distance.
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "engine/mathf.h"

// What the renderer and the cinematics fill to set up a view.
struct ViewCamera {
    int32_t tag;
    int32_t x, y, z;  // 16.16
    uint32_t yaw, pitch, roll;
    int32_t viewport_width, viewport_height;
    int32_t left, top, right, bottom;  // inclusive pixel bounds
    int32_t spare[2];
    int32_t fov;  // 16.16 degrees, full horizontal angle
};

struct ViewPlane {
    int32_t normal[3];  // 10.22
    int32_t distance;   // 16.16
};

struct ViewFrustum {
    int32_t tag;
    int32_t position[3];
    uint32_t yaw, pitch, roll;
    int32_t viewport_width, viewport_height;
    int32_t left, top, right, bottom;
    int32_t width, height;
    int32_t fov;
    int32_t focal;  // pixels
    int32_t centre_x, centre_y;
    int32_t centre_x16, centre_y16;                                      // 16.16
    int32_t cos_yaw, sin_yaw, cos_pitch, sin_pitch, cos_roll, sin_roll;  // 10.22
    ViewPlane planes[5];                                                 // near, left, right, top, bottom
    FixMatrix view;                                                      // world to camera
    MatrixF float_matrix;
    float float_planes[5][4];  // normal x, y, z, distance in world space
    int32_t result;
    int32_t projected_radius;  // 16.16 pixels
};

// Result of view_TestSphere when the sphere reaches the eye.
constexpr int32_t kViewSphereAtEye = 62;

void view_SetupFrustum(ViewFrustum* frustum, const ViewCamera* camera);
// The frame's view from a camera: sets up view_State.current from it and marks it valid.
void view_SetCurrent(const ViewCamera* camera);
// 1 when the sphere (camera-space point, 16.16 radius) is outside; else the crossing flags (0
// wholly inside; 2 near, 4 left, 8 right, 0x10 top, 0x20 bottom), or 62 when it reaches the eye.
// A projected sphere's point becomes its screen position (16.16 pixels) and depth.
int32_t view_TestSphere(ViewFrustum* frustum, FixVec* point, int32_t radius);

struct ViewState {
    // The frustum of the view being drawn, and whether one was set up this run (nothing is culled
    // against a frustum that was never set up).
    ViewFrustum current{};
    int32_t currentValid = 0;
    // The camera's shake by the weather: a quake raises it to 32 and nothing lowers it again.
    int32_t weatherShake = 0;
};
extern ViewState view_State;
// Restores the start state of the record: no view set up.
void view_Reset();
void view_SetWeatherShake(int32_t amount);
// Puts a frustum kept earlier back as the view being drawn (the mirrored and the square views
// draw from their own and then restore it).
void view_SetFrustum(const ViewFrustum& frustum);
// view_TestSphere against the view being drawn (its result and projected radius stay in it).
int32_t view_TestCurrent(FixVec* point, int32_t radius);
