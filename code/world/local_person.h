// The local player's person and the object the view rides: facts of the world that every game
// folder reads (who the listener is, whose eye draws the scene, whether a player takes part at
// all). The player's set-up names the person; freeing an object forgets it here; a restored save
// brings the view object back.
#pragma once

struct DCB;

struct LocalPersonState {
    DCB* object = nullptr;      // the local player's person, null when there is none
    DCB* viewObject = nullptr;  // the object the view is attached to (the object it rides), null when none
};
extern LocalPersonState localperson_State;

// Restores the start state: no person, no view object.
void localperson_Reset();
// Names the local player's person (null: there is none).
void localperson_SetObject(DCB* object);
// Names the object the view is attached to (null: the view is the person's own).
void localperson_SetViewObject(DCB* object);
// Forgets the object wherever the record names it (the object's slot is being freed).
void localperson_Forget(const DCB* object);
