/*
 * Gives the face code its view of the object world through four callbacks: owner position, owner
 * state bits, the first-person test and the camera position. world_InstallFaceHooks gathers them
 * in one record and passes its address to face_SetWorldHooks.
 */
#include "world/faceowner.h"

#include "gfx/face.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/local_person.h"
#include "world/tick.h"

namespace {

bool ownerPosition(const DCB* owner, int32_t* x, int32_t* y) {
    *x = owner->pos[0];
    *y = owner->pos[1];
    return true;
}

// The bits are independent, so a destroyed object that is also the local player's reports both.
uint32_t ownerState(const DCB* owner) {
    uint32_t state = 0;
    if (owner->flags & DCB_DESTROYED) state |= FACE_OWNER_DEAD;
    if (owner->flags & DCB_HELD) state |= FACE_OWNER_HELD;
    if (owner == localperson_State.object) state |= FACE_OWNER_PLAYER;
    return state;
}

// Whether the local player sees through its own eyes (the player's face is then not drawn).
bool firstPersonView() { return cam_SeesThroughEyesOf(localperson_State.object); }

bool cameraPosition(int32_t* x, int32_t* y) {
    int32_t at[3] = {};
    // When the camera has no position to give, x and y stay unwritten.
    if (!cam_ViewPosition(at)) return false;
    *x = at[0];
    *y = at[1];
    return true;
}

}  // namespace

void world_InstallFaceHooks() {
    const FaceWorldHooks hooks{ownerPosition, ownerState, firstPersonView, cameraPosition};
    face_SetWorldHooks(&hooks);
}
