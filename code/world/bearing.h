// Where a point lies as seen from a placement: the bearing record the target scan and the seekers
// use.
#pragma once

#include <cstdint>

struct FixMatrix;

// Words of the bearing record.
enum : int {
    BEARING_HORIZONTAL = 0,  // horizontal distance, whole units (16.16 with zero fraction)
    BEARING_DISTANCE = 2,    // 3D distance, whole units
    BEARING_YAW = 3,         // yaw offset (angle word)
    BEARING_ELEVATION = 4,   // elevation (angle word)
    BEARING_WORDS = 6,       // words 1 and 5 are left unset
};

// Fills the record with the point as seen from the matrix (its forward axis is yaw 0, its up axis
// elevation 90 degrees). Distances are rounded to whole units.
void ord_TargetBearing(int32_t bearing[BEARING_WORDS], const FixMatrix* matrix, const int32_t point[3]);
// The record's 3D distance alone (the same value), for a quick range test before the angles.
int32_t ord_TargetDistance(const FixMatrix* matrix, const int32_t point[3]);
