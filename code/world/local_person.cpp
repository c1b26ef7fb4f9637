/*
 * Holds the one shared record of local person and view object, changed through plain setters.
 */
#include "world/local_person.h"

LocalPersonState localperson_State;

void localperson_Reset() { localperson_State = LocalPersonState{}; }

void localperson_SetObject(DCB* object) { localperson_State.object = object; }

void localperson_SetViewObject(DCB* object) { localperson_State.viewObject = object; }

// Both fields are tested because they can name the same object.
void localperson_Forget(const DCB* object) {
    if (localperson_State.viewObject == object) localperson_State.viewObject = nullptr;
    if (localperson_State.object == object) localperson_State.object = nullptr;
}
