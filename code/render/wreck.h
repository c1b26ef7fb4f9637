// How far a wreck has burnt out, for the class code that starts a wreck's death effects as it
// burns (world/class_scenery.cpp).
#pragma once
struct DCB;
// The burn progress 0 to 1 of a destroyed object: the overall destruction fader of
// render_UpdateDestroyFaders (world_pass.h), clamped; 0 while the object's destruction delay runs.
// Like that call it leaves the object's destruction faders set for the world pass.
float render_WreckBurnFraction(DCB* object);
