// What the animated faces of the graphics layer ask of the object world: an owner's position and
// state, the player's first-person view and the camera's position.
#pragma once

#include <cstdint>

// Set while the local player sees through its own eyes (the player's face is then not drawn).
// Nothing sets it until the camera modes exist.
extern int32_t dcb_FirstPersonView;

// Installs the faces' hook record; called once at start-up.
void world_InstallFaceHooks();
