/*
 * Keeps the module-wide gunship state and gives typed access to what a gunship stores in its own
 * DCB. The per-gunship state is a view onto the raw class state bytes, so nothing is allocated or
 * freed here. The target lock lives in the person extension, where the pointer and its flag bit
 * have to change together.
 */
#include <cstring>

#include "ai/gunship.h"
#include "world/dcb.h"
#include "world/gunship_shake.h"
#include "world/person_flags.h"

GunshipModuleState gunship_State;

// The whole struct is replaced, so hooks and options set earlier are lost and have to be set again
// afterwards.
void gunship_Reset() {
    gunship_State = GunshipModuleState{};
    gunship_shake = 0;
}

void gunship_SetNetHooks(decltype(GunshipHooks::announce) announce, decltype(GunshipHooks::sendDestroyed) sendDestroyed,
                         decltype(GunshipHooks::fireRound) fireRound) {
    gunship_State.hooks.announce = announce;
    gunship_State.hooks.sendDestroyed = sendDestroyed;
    gunship_State.hooks.fireRound = fireRound;
}

void gunship_SetOptions(const GunshipOptions& options) { gunship_State.options = options; }

void gunship_ClearPendingSelfDamage() { gunship_State.pendingSelfDamage = 0; }

GunshipState* gunship_StateOf(DCB* gunship) {
    return gunship ? reinterpret_cast<GunshipState*>(gunship->class_state.raw) : nullptr;
}
const GunshipState* gunship_StateOf(const DCB* gunship) {
    return gunship ? reinterpret_cast<const GunshipState*>(gunship->class_state.raw) : nullptr;
}
DcbLink& gunship_AimObject(DCB* gunship) { return gunship->class_state.refs[CLASSREF_32]; }
DCB* gunship_LockedTarget(const DCB* gunship) {
    const PersonExt* x = gunship ? gunship->person_ext : nullptr;
    return x && (x->flags & EXT_TARGET_LOCK) ? x->target.get() : nullptr;
}
void gunship_SetLockedTarget(DCB* gunship, DCB* target) {
    PersonExt* x = gunship ? gunship->person_ext : nullptr;
    if (!x) return;
    x->target = target;
    if (target) x->flags |= EXT_TARGET_LOCK;
    else x->flags &= ~EXT_TARGET_LOCK;
}
