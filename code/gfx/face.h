// Animated faces as the object world uses them.
// (Stand-in until the animated faces exist: no face slot is ever free and no rig is loaded.)
#pragma once

#include <cstdint>

struct DCB;

// Attaches a face to a person: the handle index | 0x8000, or 0 when no slot is free.
int16_t face_Attach(DCB* object, const char* rig);
void face_Detach(DCB* object);
// Loads a rig once by the graphic name.
void face_FindOrLoadRig(const char* rig);
// Moves the object's face rig with the object (nothing to move yet).
void face_SetPosition(int16_t handle, DCB* object);
