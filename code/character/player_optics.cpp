// The local player's optics test (see player_optics.h).
#include "character/player_optics.h"

#include "character/local_player.h"
#include "character/person_state.h"
#include "character/player.h"
#include "terrain/env.h"
#include "weapons/wpnslots.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/local_person.h"

// Each test can only rule optics out; what passes them all is active. The water test allows a
// scope to dip 29491, about 0.45 units in 16.16: with water at 65536, a height of 36045 still
// passes and 36044 fails. It subtracts in 64 bits so that a very low water height cannot wrap.
bool optics_Decide(const OpticsInputs& in) {
    if (!in.player || !in.slot || !in.slot->def || in.slot->state == 4) return false;
    if (in.flags & (PERSON_DEAD | PERSON_AIRBORNE)) return false;
    if (in.cameraMode != 0 && !in.anyCamera) return false;
    // Either of these two motion bits stops a scope but not a sight.
    if ((in.motion & 0x180000u) && !in.sighted) return false;
    if (!in.scoped && !in.sighted) return false;
    // Not while a scope is under water (a sight keeps working).
    if (!in.sighted && (in.flags & PERSON_IN_WATER) && int64_t(in.height) < int64_t(in.waterHeight) - 29491)
        return false;
    return true;
}

bool optics_IsActive() {
    OpticsInputs in{};
    in.player = localperson_State.object != nullptr;
    // Leaves before the reads below, which all go through the person.
    if (!in.player) return false;
    in.slot = localperson_State.object->inventory;
    in.flags = localperson_State.object->flags;
    in.cameraMode = cam_State.mode;
    in.anyCamera = kPlayerOpticsAnyCamera;
    in.motion = localperson_State.object->person_flags;
    in.scoped = player_IsScopedIn();
    in.sighted = player_IsSightedIn() ? 1 : 0;
    in.height = localperson_State.object->pos[2];
    in.waterHeight = env_State.waterHeight;
    return optics_Decide(in);
}
