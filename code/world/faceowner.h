// What the animated faces of the graphics layer ask of the object world: an owner's position and
// state, the player's first-person view and the camera's position.
#pragma once

#include <cstdint>

// Installs the faces' hook record; called once at start-up.
void world_InstallFaceHooks();
