/*
 * Runs guns that a person can sit at, from spawning through aiming and firing heat to destruction.
 * Each gun's weapon slot lies in a side array at the gun's index in the items array, and its small
 * state overlays the raw class state. The event step derives the aim offsets from the user's
 * angles, the think step limits them, and the pose step hands them to the model's control
 * registers before points are measured. Taking and leaving a seat must keep the person's riding
 * link and the gun's rider link in step.
 */
#include "weapons/emplaced.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
#include "character/local_player.h"
#include "engine/wsnd.h"
#include "gfx/ctrlreg.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "mission/cine.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "weapons/ammopool.h"
#include "weapons/rider.h"
#include "weapons/round.h"
#include "weapons/round_hit.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/cam.h"
#include "world/class_fns.h"
#include "world/class_util.h"
#include "world/dcb.h"
#include "world/events.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/person_flags.h"
#include "world/services.h"
#include "world/tick.h"
#include "world/world_state.h"

static_assert(sizeof(GunState) <= 32, "the gun words stay clear of the class references");

namespace {

// Entry i belongs to item i. The entries outlive the objects, so ord_GunSpawn clears one before it
// is used.
InventorySlot g_slots[DCB_ITEMS];

constexpr int32_t kSpinTicks = 60;
// Three units in 16.16 fixed point.
constexpr int32_t kUseReach = 3 * 0x10000;
constexpr int32_t kReleaseStepTicks = 7;

// The embedded slot of an object of the items array; null for any other object.
InventorySlot* gunSlot(const DCB* gun) {
    if (!gun || !dcb_Arrays.items) return nullptr;
    const int64_t i = gun - dcb_Arrays.items;
    // The range test turns away objects that live in another array, such as persons.
    return i >= 0 && i < DCB_ITEMS ? &g_slots[i] : nullptr;
}

bool armed(const DCB* o) { return o && o->def && (o->def->attributes & kItemArmedObject); }
const WeaponDef* weaponOf(DCB* gun) {
    const InventorySlot* s = gunSlot(gun);
    return s ? s->def : nullptr;
}
// Tests the person's half of the link; the rider field alone does not show that the person still
// sits there.
bool seatedAt(const DCB* user, const DCB* gun) { return user && user->riding == gun; }

// The rider and its class reference are two copies of one link, so changes go through here to keep
// them equal.
void setUser(DCB* gun, DCB* user) {
    gun->rider = user;
    gun->class_state.refs[CLASSREF_84] = user;
}

// Relies on the position and the angles lying one after the other in the object, in PosRecord's
// order.
const PosRecord* placement(const DCB* o) { return reinterpret_cast<const PosRecord*>(o->pos); }

void copyPrevious(DCB* gun) { std::memcpy(gun->prev_pos, placement(gun), sizeof(PosRecord)); }

// The place of a point of a model placed at `at`, with its part's orientation: position and
// angles of the point's matrix.
bool pointPose(PosRecord* out, const PosRecord* at, const ModelPoint* point, const ModelNode* model) {
    // On failure the output is left untouched, so callers can keep or choose a fallback.
    MatrixF m;
    if (!point || !model || !model_GetPointMatrix(&m, at, point, model)) return false;
    FixMatrix f;
    math_D3DToFixMatrix(&f, &m);
    FixVec where{};
    model_GetPointPos(&where, at, nullptr, point, model);
    math_AnglesFromMatrix(out, &f);
    // Written after the angles, so the measured position replaces whatever the angle conversion
    // left in these fields.
    out->x = where.x, out->y = where.y, out->z = where.z;
    return true;
}

void deathShow(DCB* gun) {
    if (!gun->def) return;
    if (SndTrigSet* s = gun->def->soundSets[2]) wsnd_PlayDistant(s, gun->pos, gun);
    if (gun->def->particledeath[0])
        pfx_SpawnOnObject(gun, nullptr, gun->pos[0], gun->pos[1], gun->pos[2], gun->def->particledeath);
}

void stamp(DCB* gun) {
    // Keeps the first tick, so a second death report does not move the time of death.
    if (!gun->death_tick) gun->death_tick = world_State.tickCount;
}

}  // namespace

GunState* ord_GunState(DCB* gun) { return reinterpret_cast<GunState*>(gun->class_state.raw); }

// Every item has a slot in the array, but just armed ones are given out.
InventorySlot* ord_GetEmplacedWeapon(DCB* object) { return armed(object) ? gunSlot(object) : nullptr; }

// Returns true when the angle was changed: 50 with limits 40 and -40 becomes 40. Callers write the
// angle back just in that case.
bool ord_ClampAngle(int32_t* angle, int32_t maximum, int32_t minimum) {
    const int32_t was = *angle;
    if (*angle > maximum) *angle = maximum;
    if (*angle < minimum) *angle = minimum;
    return *angle != was;
}

void ord_GunSpawn(DCB* gun) {
    if (!gun) return;
    *ord_GunState(gun) = GunState{};
    gun->inventory = nullptr;
    gun->ammo_kind = 0;
    InventorySlot* slot = gunSlot(gun);
    if (slot) *slot = InventorySlot{};
    const int32_t index = gun->def && gun->def->primary_weapon[0] ? wpn_FindIndexByName(gun->def->primary_weapon) : -1;
    // Index 0 counts as no weapon, the same as a name that is not found; the gun then keeps an
    // empty slot and no rounds.
    WeaponDef* w = index > 0 ? wpn_GetDef(index) : nullptr;
    if (w) {
        GunState* s = ord_GunState(gun);
        gun->weapon_index = index;
        s->roundType = w->roundType;
        if (slot) {
            wpn_InitSlot(slot, w, nullptr);
            // Set after wpn_InitSlot, so that its initial values do not replace these two.
            slot->zeroStep = -1;
            slot->magnification = w->maxMagnification;
        }
        // The start rounds are also the cap the ammunition code uses for guns, so a new gun is
        // full.
        gun->ammo_kind = w->startRounds;
        // Point numbers are kept in a byte and clamped to 0..255. The code below reads number 0 as
        // no such point.
        s->cameraPoint =
            uint8_t(std::clamp(model_PointNumber(gun->model, model_FindPoint(gun->model, "CAMERA")), 0, 255));
        s->usegunPoint =
            uint8_t(std::clamp(model_PointNumber(gun->model, model_FindPoint(gun->model, "USEGUN")), 0, 255));
    }
    // A mounted gun learns its mount point and thinks once at once, so it stands on its parent
    // from the start and not at its spawn place.
    if (gun->parent) {
        const ItemDef* pd = gun->parent->def;
        if (pd && gun->subweapon_slot < kItemAddWeaps)
            ord_GunState(gun)->mountPoint = pd->addeweapPointNumbers[gun->subweapon_slot];
        ord_GunThink(gun);
    }
}

void ord_GunThink(DCB* gun) {
    if (!gun) return;
    GunState* s = ord_GunState(gun);
    if (DCB* parent = gun->parent) {
        const ModelPoint* mount = s->mountPoint ? model_GetPoint(parent->model, s->mountPoint) : nullptr;
        if (mount && parent->model) {
            // The parent's matrix has to be current before the mount is measured, or the gun would
            // trail behind the parent.
            dcb_RefreshMatrix(parent);
            // Must precede the new pose, since it saves the gun's current placement as the
            // previous one.
            copyPrevious(gun);
            PosRecord at{};
            if (pointPose(&at, placement(parent), mount, parent->model)) {
                // One copy fills position and angles together, the reverse of what placement
                // reads.
                std::memcpy(gun->pos, &at, sizeof at);
                math_MatrixFromPosition(&gun->matrix, &at);
            }
        } else {
            // Without a usable mount the gun simply shares the parent's placement, previous
            // position and matrix.
            std::memcpy(gun->pos, parent->pos, sizeof gun->pos);
            gun->yaw = parent->yaw, gun->pitch = parent->pitch, gun->roll = parent->roll;
            std::memcpy(gun->prev_pos, parent->prev_pos, sizeof gun->prev_pos);
            gun->matrix = parent->matrix;
        }
        gun->flags |= DCB_STATIC_MATRIX;
    }
    InventorySlot* slot = gunSlot(gun);
    const WeaponDef* w = slot ? slot->def : nullptr;
    DCB* user = gun->rider;
    if (w && seatedAt(user, gun)) {
        // Moving the 16 stored bits to the top restores the sign: 0xE000 becomes -0x20000000,
        // which can then be compared with a negative minimum.
        int32_t yaw = int32_t(uint32_t(s->yawOffset) << 16);
        if (ord_ClampAngle(&yaw, w->targetYawMax, w->targetYawMin)) {
            s->yawOffset = uint16_t(uint32_t(yaw) >> 16);
            // Inverts the yaw formula of ord_GunEvent, so the user is turned back to the limit
            // along with the gun. Unsigned arithmetic lets angles wrap without signed overflow.
            user->yaw = int32_t(uint32_t(gun->yaw) - uint32_t(yaw));
        }
        int32_t pitch = int32_t(uint32_t(s->pitchOffset) << 16);
        if (ord_ClampAngle(&pitch, w->targetPitchMax, w->targetPitchMin)) {
            s->pitchOffset = uint16_t(uint32_t(pitch) >> 16);
            user->pitch = int32_t(uint32_t(gun->pitch) - uint32_t(pitch));
        }
    }
    if (!slot) return;
    if (w && slot->heat && w->fireLoopSound)
        wsnd_AddLoopEmitter(gun, w->fireLoopSound, gun->pos, 0, slot->heat, 0x10000, 0xFFFF, gun->vel);
    if (slot->heat) {
        // Renewed on each tick with heat left, so the run-down starts when the heat is gone. The
        // trail-off sound plays once, on the tick the heat reaches 0.
        s->spinCountdown = kSpinTicks;
        if (--slot->heat == 0 && w && w->trailOffSound) wsnd_PlayDistant(w->trailOffSound, gun->pos, gun);
    }
    if (s->spinCountdown) {
        --s->spinCountdown;
        // A hot gun turns by 32 * 59 = 1888 per tick; afterwards the step shrinks by 32 each tick
        // until it stops. The angle wraps at 16 bits.
        if (s->spinCountdown > 0) s->spin = uint16_t(s->spin + 32 * s->spinCountdown);
    }
}

int32_t ord_GunEvent(DCB* gun, int32_t event, int32_t) {
    if (!gun) return 0;
    int32_t& countdown = gun->class_state.decide_steps;
    // Bit 0x8 marks a destruction already dealt with, so the code below reports and shows it once.
    if (gun->flags & 0x8) {
        countdown = 992;
        return 0;
    }
    DCB* user = gun->rider;
    if (user) {
        GunState* s = ord_GunState(gun);
        // Keeps the upper 16 bits of the difference: a gun yaw of 0x40000000 and a user yaw of
        // 0x30000000 give 0x1000.
        s->yawOffset = uint16_t((uint32_t(gun->yaw) - uint32_t(user->yaw)) >> 16);
        s->pitchOffset = uint16_t((uint32_t(gun->pitch) - uint32_t(user->prev_pos[5]) - uint32_t(user->pitch)) >> 16);
        countdown = 1;
    }
    if (class_IsHost()) {
        // Bit 0x4 was set elsewhere before this step saw it. The user is put out and the
        // destruction reported with the part that was hit, but the death sound and particles below
        // are skipped.
        if (gun->flags & 0x4) {
            if (user) seat_DoLeave(user, gun, 2);
            const HitRecord* hit = round_GetHitInfo();
            events_Destroyed(gun, hit ? hit->part : 0);
            gun->flags |= 0x8;
            stamp(gun);
            countdown = 31;
            return 0;
        }
        if (gun->hit_points > 0) return 0;
        if (seatedAt(user, gun)) seat_RequestLeave(user, gun, 2);
        dcb_DetachScars(gun);
        gun->flags |= 0xC;
        countdown = 31;
        stamp(gun);
        events_DestroyedBy(gun->last_attacker, gun);
    } else {
        // A client does not judge hit points; it waits for event 4, then sets the same flags and
        // shows the death without reporting it.
        if (event != 4) return 0;
        gun->flags |= 0xC;
        stamp(gun);
        countdown = 992;
        dcb_DetachScars(gun);
    }
    deathShow(gun);
    return 0;
}

// The registers are shared by name and keep the last gun's values, so this must run for a gun
// right before its points are measured or it is drawn.
void ord_GunPose(DCB* gun) {
    if (!gun) return;
    const GunState* s = ord_GunState(gun);
    model_SetCtrlReg(model_CtrlRegIndex("EWEAP_GUNYAW"), s->yawOffset);
    model_SetCtrlReg(model_CtrlRegIndex("EWEAP_GUNPITCH"), s->pitchOffset);
    model_SetCtrlReg(model_CtrlRegIndex("WEAP_SPIN"), s->spin);
}

void ord_GunDraw(RenderModel* rm, void* arg, DCB* gun, int32_t lod) {
    if (!rm || !gun) return;
    // The local gunner in first person sees the weapon's view model instead.
    const WeaponDef* w = weaponOf(gun);
    const bool firstPerson =
        cam_State.mode == 0 && cam_State.target == localperson_State.object && !cine_IsCameraActive();
    // Both halves of the seat link must agree, and a gun whose weapon has no view model is drawn
    // even for its own gunner.
    if (localperson_State.object && gun->rider == localperson_State.object && seatedAt(localperson_State.object, gun) &&
        firstPerson && w && w->viewModel)
        return;
    // The generic draw runs the pose hook (ord_GunPose), the frame selection, the gun's matrix on
    // every part and the broken parts of a gun without a husk.
    objdraw_GenericDraw(rm, arg, gun, lod);
}

bool ord_UseEmplaced(DCB* person, DCB* gun, int32_t force) {
    if (!person || !gun) return false;
    // Force skips both the host test and the occupancy test. Otherwise the host grants the seat if
    // it is free or already held by this person.
    const bool allowed = force || (class_IsHost() && (!gun->rider || gun->rider == person));
    if (!allowed) return false;
    InventorySlot* slot = gunSlot(gun);
    if (person == localperson_State.object && person->inventory && slot) {
        if (person->inventory != slot) {
            // Remembers the slot the player held, for ord_ReleaseEmplaced to restore. The test
            // above prevents a repeated call from overwriting it with the gun's own slot.
            gun->inventory = person->inventory;
            player_ApplySlot(slot);
        }
    }
    person->flags &= ~PERSON_AIRBORNE;
    person->riding = gun;
    setUser(gun, person);
    if (slot) slot->owner = person;
    return true;
}

int32_t ord_ReleaseEmplaced(DCB* person, DCB* gun) {
    if (!gun || !gun->def) return 0;
    InventorySlot* slot = gunSlot(gun);
    // A running countdown is set to 7 ticks whatever was left; an idle one stays at 0.
    if (slot && slot->countdown) slot->countdown = kReleaseStepTicks;
    if (person && person->def_index && person->def && gun->def->netstate) {
        if (person == localperson_State.object && seatedAt(person, gun)) {
            if (gun->inventory && gun->inventory != slot) player_ApplySlot(gun->inventory);
            // If the gun's slot is still in hand, for instance because none was remembered, the
            // player's own weapon is looked up in the local block instead.
            if (person->inventory == slot && slot) {
                WeaponDef* own = wpn_GetDef(person->weapon_index);
                InventorySlot* back = own ? wpnslots_FindByDef(own, &wpn_State.localBlock) : nullptr;
                if (back) player_ApplySlot(back);
            }
        }
        gun->inventory = nullptr;
    }
    // Each link is cleared just when it points at the other side, so a person already at another
    // gun, or a gun already taken by someone else, keeps its link.
    if (person && person->riding == gun) person->riding = nullptr;
    if (gun->rider == person) setUser(gun, nullptr);
    return 1;
}

// More than a search: the nearest usable gun is also taken, with the person placed and both links
// set. Returns its slot, or null when none is in reach.
InventorySlot* ord_FindNearbyEmplaced(DCB* person) {
    if (!person || !person->neighbours) return nullptr;
    DCB* best = nullptr;
    int64_t bestDistance = 0;
    for (int32_t i = 0; i < person->neighbour_count; ++i) {
        DCB* gun = person->neighbours[i];
        // Skips objects that are not armed, guns held by someone else and destroyed ones; a gun
        // this person already holds stays eligible.
        if (!armed(gun) || (gun->rider && gun->rider != person) || (gun->flags & 0x4)) continue;
        const ModelPoint* use = model_GetPoint(gun->model, ord_GunState(gun)->usegunPoint);
        if (!ord_GunState(gun)->usegunPoint || !use) continue;
        FixVec at{};
        model_GetPointPos(&at, placement(gun), nullptr, use, gun->model);
        const int64_t d[3] = {int64_t(at.x) - person->pos[0], int64_t(at.y) - person->pos[1],
                              int64_t(at.z) - person->pos[2]};
        // A cheap box test before the root. A point 2.5 units off on two axes passes it but lies
        // about 3.54 away and is dropped by the distance test below.
        if (std::llabs(d[0]) > kUseReach || std::llabs(d[1]) > kUseReach || std::llabs(d[2]) > kUseReach) continue;
        const int64_t distance = int64_t(std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]));
        if (distance > kUseReach) continue;
        // At equal distance the later neighbour wins.
        if (!best || distance <= bestDistance) best = gun, bestDistance = distance;
    }
    if (!best) return nullptr;
    seat_RequestEnter(person, best, 2, ord_GunState(best)->usegunPoint);
    ord_PlaceGunner(person, best);
    person->riding = best;
    setUser(best, person);
    InventorySlot* slot = gunSlot(best);
    if (slot) slot->owner = person;
    return slot;
}

void ord_PlaceGunner(DCB* person, DCB* gun) {
    if (!person || (person->flags & 0x4) || !gun || !gun->model) return;
    const ModelPoint* use = model_GetPoint(gun->model, ord_GunState(gun)->usegunPoint);
    if (ord_GunState(gun)->usegunPoint && use) {
        // The pose comes first so that a use point on a turning part is measured at the gun's
        // present aim.
        ord_GunPose(gun);
        PosRecord at{};
        if (pointPose(&at, placement(gun), use, gun->model)) {
            // Position and roll come from the point; yaw and pitch stay the person's own, because
            // the gun's aim is derived from them.
            person->pos[0] = at.x, person->pos[1] = at.y, person->pos[2] = at.z;
            person->roll = at.roll;
        }
        return;
    }
    // Without a use point the gunner stands at the gun's own place (the model's base).
    std::memcpy(person->pos, gun->pos, sizeof person->pos);
}

void ord_GunCamera(PosRecord* out, DCB* person) {
    if (!out) return;
    DCB* gun = person ? person->riding : nullptr;
    if (!gun) {
        *out = person ? *placement(person) : PosRecord{};
        return;
    }
    if (!armed(gun)) {
        *out = *placement(gun);
        return;
    }
    ord_GunPose(gun);
    const WeaponDef* w = weaponOf(gun);
    // With a view model the view is the gunner's own: the person's placement moved by the first
    // three body_box values, with the same extra pitch that ord_GunEvent counts into the aim.
    if (!gun->model || (w && w->viewModel)) {
        *out = *placement(person);
        for (int k = 0; k < 3; ++k) (&out->x)[k] = int32_t(uint32_t((&out->x)[k]) + uint32_t(person->body_box[k]));
        out->pitch = int32_t(uint32_t(out->pitch) + uint32_t(person->prev_pos[5]));
        return;
    }
    const GunState* s = ord_GunState(gun);
    const ModelPoint* camera = s->cameraPoint ? model_GetPoint(gun->model, s->cameraPoint) : nullptr;
    // A gun without a usable camera point is viewed from its own placement.
    if (!camera || !pointPose(out, placement(gun), camera, gun->model)) *out = *placement(gun);
}

// Flattens the camera into six words: x, y, z, yaw, pitch, roll.
void ord_GetRiderViewPose(int32_t pose[6], DCB* person) {
    PosRecord at{};
    ord_GunCamera(&at, person);
    pose[0] = at.x, pose[1] = at.y, pose[2] = at.z;
    pose[3] = at.yaw, pose[4] = at.pitch, pose[5] = at.roll;
}

void ord_RemoveLinkedGuns(DCB* object) {
    if (!object || !object->link_group) return;
    for (int32_t i = 0; dcb_Arrays.items && i < dcb_Arrays.itemCount; ++i) {
        DCB* o = &dcb_Arrays.items[i];
        // Passes over the object itself, free entries, other groups and items that are not armed.
        if (o == object || !o->def_index || o->link_group != object->link_group || !armed(o)) continue;
        dcb_Delete(o);
    }
    // Cleared after the loop, which compares against it; a second call then returns at once.
    object->link_group = 0;
}
