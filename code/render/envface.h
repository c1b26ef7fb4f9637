// What the frame draws into one face of the environment cube: terrain, sky and sun as seen from the
// cube's centre along the face (90 degrees), darkened. Defined with the frame (frame.cpp).
#pragma once

#include <cstdint>

#include "engine/mathf.h"

// The environment cube's face callback: the face's view matrix (render space), face 0..5 and
// edge in pixels. Without a usable scene the face keeps what the cube holds.
void mission_DrawEnvCubeFace(const MatrixF* view, int32_t face, int32_t edge);
