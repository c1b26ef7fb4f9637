// What the frame draws into one face of the environment cube.
// (Placeholder until the frame structure exists: the face is only cleared.)
#pragma once

#include <cstdint>

#include "engine/mathf.h"

// The environment cube's face callback: the scene around the eye as the face sees it (view matrix,
// face 0..5, edge). The placeholder clears the face to opaque black at the far depth.
void mission_DrawEnvCubeFace(const MatrixF* view, int32_t face, int32_t edge);
