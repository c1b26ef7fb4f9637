// The render core's three cube maps: the environment cube that reflects the world around the
// player (system-texture slot 17), the small sky-and-sun lobe cube of specular highlights (slot
// 18) and the normalisation cube (slot 16). Made at mission start (and by the front end's 3D
// view), refilled after a device reset, freed at mission end.
#pragma once

#include <cstdint>

#include "gfx/r3d.h"
#include "gfx/target.h"

// The cubes are r3d_State.envCube, skyLobeCube and normCube.

// Makes the three cubes (any old ones are freed first); they are filled only where the render
// core's capabilities have hardware transform and lighting and cube maps, and are left black
// otherwise.
void r3d_CreateEnvCubes();
// After a device reset: refills the normalisation and sky-lobe cubes and forgets the device's
// vertex-blend mode.
void r3d_RestoreEnvCubes();
// Frees the cubes that exist; a second call does nothing.
void r3d_FreeEnvCubes();
// With `draw`: renders the next face of the environment cube from the eye (render axes) through
// it, six calls for the whole cube. Without: fills the cube from its five lobes again.
void r3d_RenderEnvCube(float eyeX, float eyeY, float eyeZ, GEnvCube::FaceDraw draw);
// Multiplies what is drawn in the width x height view by 0x60 / 0xFF (one quad of 0xFF606060
// blended destination x source), then sets the blend factors back to source alpha and its inverse.
void r3d_DarkenView(int32_t width, int32_t height);
// Puts the cubes into system-texture slots 16, 17 and 18 (none for a cube that does not exist).
void r3d_PlaceEnvCubes();
