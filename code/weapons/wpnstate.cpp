// The weapon state machine.
#include "weapons/wpnstate.h"

#include <algorithm>
#include <cstring>

#include "character/cmd.h"
#include "character/player.h"
#include "client/fire.h"
#include "engine/math.h"
#include "engine/wsnd.h"
#include "gfx/light.h"
#include "particles/pfx.h"
#include "weapons/ammodef.h"
#include "weapons/ammopool.h"
#include "weapons/launch.h"
#include "weapons/profile_settings.h"
#include "weapons/round.h"
#include "weapons/weapondef.h"
#include "weapons/wpnplayer.h"
#include "weapons/wpnslots.h"
#include "world/action.h"
#include "world/bone.h"
#include "world/dcb.h"
#include "world/local_person.h"
#include "world/person_flags.h"
#include "world/services.h"
#include "world/tick.h"

namespace {

// Used when the weapon has no round definition. wpn_std_recoil only tests the kick for zero, so
// this value just means that the view is kicked.
constexpr int32_t kDefaultRecoilKick = 24;
constexpr int32_t kViewKickPitch = -2048;
constexpr int32_t kViewKickLength = 512;
constexpr int32_t kNoiseKindShot = 2;
constexpr int32_t kNoiseTicks = 62;
constexpr int32_t kHeadShotTrigger = 40;
constexpr int32_t kSecondTrigger = 8;

// wpn_Tick indexes this table with the state number, so the order must follow the kState values.
const ActionFn kDefaults[kWeaponStates] = {wpn_std_idle,     wpn_std_emptyidle,  wpn_std_fire,
                                           wpn_std_recoil,   wpn_std_reload,     wpn_std_empty,
                                           wpn_std_switchto, wpn_std_switchfrom, wpn_std_switchrank};

// Folds a null slot and an empty one into one null, so the handlers may use def freely after a
// single test.
InventorySlot* slotOf(InventorySlot* s) { return s && s->def ? s : nullptr; }

// Null for a state without an action as well as for a state out of range; callers have to allow
// for both.
ActionDef* actionOf(const InventorySlot* s) {
    return s->state >= 0 && s->state < kWeaponStates ? s->def->actions[s->state] : nullptr;
}
// A missing action or a negative delay counts as 0, so the countdown is never loaded with a
// negative value.
int32_t startDelay(const ActionDef* a) { return a && a->startDelay > 0 ? a->startDelay : 0; }
int32_t endDelay(const ActionDef* a) { return a && a->endDelay > 0 ? a->endDelay : 0; }

// Strips the reload bit so phases can be compared: 0x84 reads as kPhaseDone.
uint8_t phaseOf(const InventorySlot* s) { return static_cast<uint8_t>(s->phase & ~kPhaseReloadSent); }
bool replay(const InventorySlot* s) { return phaseOf(s) == kPhaseReplay; }
// Keeps the reload bit across phase changes: 0x82 set to kPhaseDone becomes 0x84.
void setPhase(InventorySlot* s, uint8_t phase) {
    if (replay(s)) return;  // a replayed slot stays in replay
    s->phase = static_cast<uint8_t>((s->phase & kPhaseReloadSent) | phase);
}
bool isLocal(const InventorySlot* s) { return s->owner && s->owner == localperson_State.object; }
bool clipWeapon(const InventorySlot* s) { return s->def->clipSize != -1; }

// The clip comes from wpn_GetRoundsTotal, except for a slot without an owner, or whose owner has
// no definition: there it is the slot's own count, or 0 when the weapon has a clipSlot.
int32_t clipRounds(InventorySlot* s, int32_t* pool) {
    int32_t clip = 0, p = 0;
    wpn_GetRoundsTotal(s, s->owner, &p, &clip);
    if (!s->owner || !s->owner->def) clip = s->def->clipSlot ? 0 : s->clip;
    if (pool) *pool = p;
    return clip;
}

void playSound(SndTrigSet* set, const DCB* owner) {
    if (set && owner) wsnd_PlayFrom(set, owner->pos, owner);
}

// The world presentation (the weapon as others see it, with its particles) serves every shooter
// but the local player, the local player manning a gun, and the local player seen from outside
// unless the scope hides the weapon. The first-person weapon draws its own particles.
bool worldPresentation(const InventorySlot* s) {
    if (!isLocal(s) || player_MansGun()) return true;
    return (player_State.viewMode & 1) && (wpnplayer_State.scopeState == 0 || kPlayerSecondViewFlag);
}

// The first run of a state plays its presentation: the action's animation on the local player's
// weapon, the start sound and the control-register swing; the phase becomes 2. Later runs advance
// the local player's weapon animation while the countdown runs.
void present(InventorySlot* s) {
    const uint8_t phase = phaseOf(s);
    // A replayed slot never leaves its phase, so it passes this test on each run and presents
    // again.
    if (phase != kPhaseEntered && phase != kPhaseReplay) {
        if (s->countdown > 0 && isLocal(s) && s->def->animObject) anim_Advance(s->def->animObject);
        return;
    }
    if (ActionDef* a = actionOf(s)) {
        if (isLocal(s) && s->def->animObject && a->animId > 0) anim_Play(s->def->animObject, a->animId);
        action_PlaySoundSet(a, s, s->owner, nullptr);
        action_Queue(a, s, s->owner);
    }
    // The phase moves on even without an action. This happens while the start delay may still be
    // running, so sound and animation lead the main step by that delay.
    setPhase(s, kPhaseRunning);
}

// The release callback of the fire state's effect: the slot forgets it when it ends.
void forgetEffect(ParticleSystem* effect, void* value) {
    auto* s = static_cast<InventorySlot*>(value);
    // An older effect that ends late must not wipe the record of the one now live.
    if (s->liveEffect != effect) return;
    s->liveEffect = nullptr;
    s->effect = 0;
}

// The fire state's particle (the muzzle flash) follows the weapon until it ends, so a slot has at
// most one; a replayed shot spawns it only when the action has one and recoil is requested.
void spawnFireParticle(InventorySlot* s) {
    ActionDef* a = actionOf(s);
    if (!a || s->liveEffect || !s->owner || !worldPresentation(s)) return;
    if (replay(s) && !(a->particle && s->state == kStateFire && s->requestedState == kStateRecoil)) return;
    action_SpawnParticle(a, s, s->owner, forgetEffect);
}

// A live effect moves with the particle point of the action that started it.
void followEffect(InventorySlot* s) {
    if (!s->liveEffect || !s->owner) return;
    // Looks up effectState, not the current state: a flash started in the fire state is usually
    // still alive when the slot has gone on to recoil.
    const ActionDef* a =
        s->effectState >= 0 && s->effectState < kWeaponStates ? s->def->actions[s->effectState] : nullptr;
    EffectSpawn at{};
    action_GetParticlePoint(&at, s->owner, a, s->def);
    pfx_SetPosition(s->liveEffect, at.pos, 0);
}

// True when the countdown has run out and the state's work is still to do. Handlers do that work
// and set kPhaseDone, which makes it happen once per entry; a replayed slot keeps its phase and so
// is due again whenever the countdown is 0.
bool mainStep(const InventorySlot* s) {
    const uint8_t phase = phaseOf(s);
    return s->countdown == 0 && (phase == kPhaseEntered || phase == kPhaseRunning || phase == kPhaseReplay);
}

void finishStep(InventorySlot* s) {
    ActionDef* a = actionOf(s);
    s->countdown = endDelay(a);
    // Has to come before setPhase, since the end sound belongs to a step that was running; a
    // replayed slot skips it.
    if (phaseOf(s) == kPhaseRunning && a) action_PlaySoundSetEnd(a, s, s->owner, nullptr);
    setPhase(s, kPhaseDone);
}

void request(InventorySlot* s, int32_t state) { s->requestedState = state; }

// Idle and empty idle: an empty clip asks for a reload, or for empty idle when none can come.
void idleCommon(InventorySlot* s, int32_t anim, bool reloadAlways) {
    // Idle and empty idle differ in two arguments: the animation, and whether the autoReload
    // setting is ignored. The ammunition is looked at once per entry, in the main step.
    present(s);
    if (!mainStep(s)) return;
    if (isLocal(s) && s->def->animObject) anim_Play(s->def->animObject, anim);
    setPhase(s, kPhaseDone);
    if (clipWeapon(s)) {
        int32_t pool = 0;
        if (clipRounds(s, &pool) <= 0) {
            if (pool > 0 && (reloadAlways || fe_WeaponSettings.autoReload)) {
                // A fire or switch request already waiting is left alone, and the reload bit stops
                // a second request while one is under way.
                if (!(s->phase & kPhaseReloadSent) &&
                    (s->requestedState == kStateIdle || s->requestedState == kStateEmptyIdle))
                    request(s, kStateReload);
            } else {
                request(s, kStateEmptyIdle);
                if (s->def->clipSize == 1 && !isLocal(s)) wpnplayer_State.scopeState = 0;
            }
        }
    }
    action_Null(actionOf(s), s, s->owner);
}

// The preset muzzle comes first, then the launch point of whatever the owner rides, then the
// owner's eye. A slot with neither preset nor owner gives all zeros.
PosRecord muzzleOf(InventorySlot* s) {
    PosRecord m{};
    DCB* o = s->owner;
    if (s->usePresetMuzzle) {
        m = {s->presetMuzzle[0], s->presetMuzzle[1], s->presetMuzzle[2],
             s->presetMuzzle[3], s->presetMuzzle[4], s->presetMuzzle[5]};
    } else if (o && o->riding) {
        wpn_GetLaunchPoint(&m, 0, nullptr, o->riding, nullptr, nullptr);
    } else if (o) {
        // From the eye, where the sights are: the body box is the eye's offset from the feet (with
        // the body's lean), so a round leaves along the line the player aims down.
        m = {static_cast<int32_t>(int64_t(o->pos[0]) + o->body_box[0]),
             static_cast<int32_t>(int64_t(o->pos[1]) + o->body_box[1]),
             static_cast<int32_t>(int64_t(o->pos[2]) + o->body_box[2]),
             o->yaw,
             o->pitch,
             o->roll};
    }
    return m;
}

// The local player's slot becomes the current one.
void makeCurrent(InventorySlot* next) {
    // Both fields must change together, because inventory and weapon_index have to name the same
    // weapon.
    DCB* me = localperson_State.object;
    if (!me || !next) return;
    me->inventory = next;
    me->weapon_index = wpn_GetIndexOfDef(next->def);
}

}  // namespace

WpnState wpn_State{};

// Resets the local block, the pools and the command hooks together; callers of the hooks therefore
// test them for null.
void wpn_Reset() { wpn_State = WpnState{}; }

void wpn_KeepLocalBlock(const WeaponBlock* block) {
    // Passing the local block itself is allowed and copies nothing, as memcpy must not overlap.
    // The copy is shallow: both blocks then point at the same definitions, owners and live
    // effects.
    if (block != &wpn_State.localBlock) std::memcpy(&wpn_State.localBlock, block, sizeof(WeaponBlock));
}

void wpn_SetLocalPool(int32_t ammoClass, int32_t rounds) {
    if (ammoClass >= 0 && ammoClass < kPoolCount) wpn_State.localPools.pools[ammoClass] = rounds;
}

void wpn_QueueNextCommand(int32_t command, int32_t tick, int32_t param) {
    cmd_QueueNext(static_cast<uint32_t>(command), tick, param, 0, 0);
}
// The fire command sits at its own number in the arranged table.
bool wpn_FireCommandHeld() { return cmd_IsBindingHeld(kFireCommand); }

int32_t wpn_SlotAngle(const InventorySlot* slot) { return slot ? slot->zeroAngle : 0; }

// Each shot adds the recoil delays, the current countdown and 4. With recoil delays of 3 and 2 and
// no countdown, a cold weapon goes to 9, then 18, until kHeatMax stops it. The head sound plays
// only when starting from 0.
void wpn_WarmSlot(InventorySlot* s, DCB* shooter) {
    if (!s || !s->def) return;
    if (s->heat == 0 && s->def->headSound) playSound(s->def->headSound, shooter);
    const ActionDef* recoil = s->def->actions[kStateRecoil];
    const int64_t heat = int64_t(s->heat) + startDelay(recoil) + endDelay(recoil) + s->countdown + 4;
    s->heat = static_cast<uint8_t>(std::min<int64_t>(heat, kHeatMax));
}

// Runs one tick: either the countdown drops or a waiting request is taken, and then the state's
// handler runs in any case. A start delay of 2 is loaded on the entry tick and reaches 0 two ticks
// later, when the main step is due; a delay of 0 makes it due on the entry tick itself.
void wpn_Tick(InventorySlot* s) {
    if (!s || !s->def) return;
    followEffect(s);
    ActionDef* a = actionOf(s);
    if (s->countdown > 0) {
        // A request is taken only once the current state has done its work, so a started step is
        // never cut off; until then it waits in requestedState.
        --s->countdown;
    } else if (s->requestedState != s->state && (phaseOf(s) == kPhaseFree || phaseOf(s) == kPhaseDone || replay(s)) &&
               s->requestedState >= 0 && s->requestedState < kWeaponStates) {
        // The switch states are left out, so previousState names the state the weapon should
        // return to after being lowered or raised.
        if (s->state != kStateSwitchTo && s->state != kStateSwitchFrom) s->previousState = s->state;
        s->state = s->requestedState;
        // Idle is the default successor; a handler that wants another state must request it after
        // this point.
        s->requestedState = kStateIdle;
        a = actionOf(s);
        s->countdown = startDelay(a);
        setPhase(s, kPhaseEntered);
        round_State.presetId = kRoundIdGenerate;
    }
    // An action's own function replaces the default handler. The table is read without a range
    // test, which relies on the check of requestedState above.
    ActionFn fn = a && a->fn ? a->fn : kDefaults[s->state];
    fn(a, s, s->owner);
    // The muzzle flashes a shot marks on its shooter show while the shot is fired and recoils.
    if (s->owner && s->state != kStateFire && s->state != kStateRecoil)
        s->owner->flags &= ~(kShotMuzzleFlash1 | kShotMuzzleFlash2);
}

// Only a person's current slot is ticked. One that has been put away stays frozen in its state
// until it becomes current again.
void wpn_TickAll() {
    if (!dcb_Arrays.people) return;
    for (int32_t i = 0; i < dcb_Arrays.peopleCount && i < DCB_PEOPLE; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        if (p->def_index && p->inventory) wpn_Tick(p->inventory);
    }
}

int32_t wpn_std_idle(ActionDef*, InventorySlot* p, DCB*) {
    // Animation 1, with automatic reloading subject to the setting.
    if (InventorySlot* s = slotOf(p)) idleCommon(s, 1, false);
    return 0;
}

int32_t wpn_std_emptyidle(ActionDef*, InventorySlot* p, DCB*) {
    // Animation 2; any rounds left in the pool lead to a reload, whatever the setting says.
    if (InventorySlot* s = slotOf(p)) idleCommon(s, 2, true);
    return 0;
}

int32_t wpn_std_fire(ActionDef*, InventorySlot* p, DCB*) {
    InventorySlot* s = slotOf(p);
    if (!s) return 0;
    // Checked on the entry tick before anything is presented, so a refused shot has no sound or
    // flash. wpn_CheckFire may have requested where to go next; otherwise the idle default from
    // wpn_Tick stands. Phase done and countdown 0 let the next tick act on it.
    if (phaseOf(s) == kPhaseEntered && !wpn_CheckFire(s, s->owner)) {
        const int32_t wanted = s->requestedState;
        s->countdown = 0;
        setPhase(s, kPhaseDone);
        request(s, wanted);
        return 0;
    }
    present(s);
    if (!mainStep(s)) return 0;
    DCB* shooter = s->owner;
    if (shooter) {
        if (s->def->attackAnim == 1) player_SetAnimTrigger(shooter, 0, kHeadShotTrigger);
        if (s->def->attackAnim == 2) player_SetAnimTrigger(shooter, 1, kSecondTrigger);
        const PosRecord muzzle = muzzleOf(s);
        client_FireRound(&muzzle, shooter, nullptr, kFireWeapon, wpn_GetIndexOfDef(s->def), s->speedScale,
                         s->associated);
        // Weapons without a clip are not charged here; only the clip loses a round.
        if (clipWeapon(s)) wpn_TakeClipRound(s, shooter);
        // Gives three shots per burst: the first sets the count to 2, the second to 1, the third
        // to 0. wpn_std_recoil goes back to fire while the count is not 0.
        if (s->def->flags & kWpnBurst) s->burstCount = s->burstCount == 0 ? 2 : s->burstCount - 1;
        request(s, kStateRecoil);
    }
    // Must follow the recoil request above, because a replayed shot shows its flash only when
    // recoil is already requested.
    spawnFireParticle(s);
    ActionDef* a = actionOf(s);
    if (a && a->startSound && shooter) {
        // The noise reaches as far as the start sound is heard; a sound without range makes none.
        const int32_t range = wsnd_GetRange(a->startSound);
        if (range > 0) world_AddNoiseArea(shooter->pos, range, kNoiseKindShot, shooter->side, shooter, kNoiseTicks);
    }
    // Comes before finishStep, which loads the end delay into the countdown; the heat sum would
    // otherwise include it.
    wpn_WarmSlot(s, shooter);
    finishStep(s);
    return 0;
}

// Together with wpn_FireStepEnds this splits the fire state for a caller that launches the round
// itself. It returns 1 when the main step is due, and goes on doing so until wpn_FireStepEnds
// closes the step.
int32_t wpn_FireStepBegins(InventorySlot* p) {
    InventorySlot* s = slotOf(p);
    if (!s || s->state != kStateFire) return 0;
    present(s);
    return mainStep(s) ? 1 : 0;
}

// Does the bookkeeping of a fired step: burst count, recoil request, heat and end delay. Neither
// launching nor taking rounds from the clip happens here.
void wpn_FireStepEnds(InventorySlot* p, int32_t fired, int32_t holdTicks) {
    InventorySlot* s = slotOf(p);
    if (!s || s->state != kStateFire) return;
    // Without a shot the slot only waits holdTicks, a negative value counting as 0; burst count,
    // heat and the waiting request stay as they are.
    if (!fired) {
        s->countdown = std::max(holdTicks, 0);
        setPhase(s, kPhaseDone);
        return;
    }
    if (s->def->flags & kWpnBurst) s->burstCount = s->burstCount == 0 ? 2 : s->burstCount - 1;
    request(s, kStateRecoil);
    wpn_WarmSlot(s, s->owner);
    finishStep(s);
}

int32_t wpn_std_recoil(ActionDef*, InventorySlot* p, DCB*) {
    InventorySlot* s = slotOf(p);
    if (!s) return 0;
    const AmmoDef* ammo = s->def->roundType >= 0 ? ammodef_Get(s->def->roundType) : nullptr;
    const int32_t kick = ammo ? ammo->recoil : kDefaultRecoilKick;
    ActionDef* a = actionOf(s);
    // With both delays 0 the handler runs only once per recoil, on the entry tick, and never sees
    // kPhaseDone. The held trigger must then be looked at in that single run.
    const bool noDelays = !a || (startDelay(a) == 0 && endDelay(a) == 0);
    // While fire is held, an automatic weapon queues its next shot at the very end of the recoil,
    // at countdown 1 or 0. An unfinished burst is excluded since it goes on by itself.
    if ((phaseOf(s) == kPhaseDone || noDelays) && isLocal(s) && (s->def->flags & kWpnAuto) && s->burstCount <= 0 &&
        s->countdown <= 1 && wpn_State.commandHooks.fireHeld && wpn_State.commandHooks.fireHeld()) {
        // An empty clip queues nothing, which leaves the way free for the reload requested below.
        const bool rounds = !clipWeapon(s) || clipRounds(s, nullptr) > 0;
        if (rounds && wpn_State.commandHooks.queueNext)
            wpn_State.commandHooks.queueNext(kFireCommand, round_MissionFrame(), 0);
    }
    present(s);
    if (!mainStep(s)) return 0;
    // The ejected case: not for the local player's own first-person weapon.
    if (a && (!isLocal(s) || player_MansGun() || (a->particle && (player_State.viewMode & 1))))
        action_SpawnParticle(a, s, s->owner, nullptr);
    setPhase(s, kPhaseDone);
    if (isLocal(s) && clipWeapon(s)) {
        int32_t pool = 0;
        if (clipRounds(s, &pool) <= 0) {
            // Recoil goes straight to reload only when the pool covers a full clip. With a clip of
            // 30 at one round per shot, a pool of 12 leads to empty idle, whose handler then asks
            // for the reload because the pool is not empty.
            const int64_t need = int64_t(s->def->clipSize) * s->def->roundsPerShot;
            request(s, pool >= need && fe_WeaponSettings.autoReload ? kStateReload : kStateEmptyIdle);
            // Clearing the countdown skips the recoil's end delay, and the early return skips the
            // view kick.
            s->countdown = 0;
            return 0;
        }
    }
    request(s, s->burstCount != 0 ? kStateFire : kStateIdle);
    if (isLocal(s) && kick != 0) {
        int32_t sine = 0, cosine = 0;
        // One random angle supplies both sideways components, so their combined size stays the
        // same and only the direction varies; the first component is fixed.
        math_SinCos((math_Rand3() & 0xFFFF) << 17, &sine, &cosine);
        wpnplayer_State.viewKick[0] = kViewKickPitch;
        wpnplayer_State.viewKick[1] = static_cast<int32_t>(int64_t(cosine) * kViewKickLength >> 22);
        wpnplayer_State.viewKick[2] = static_cast<int32_t>(int64_t(sine) * kViewKickLength >> 22);
    }
    s->countdown = endDelay(a);
    return 0;
}

int32_t wpn_std_reload(ActionDef*, InventorySlot* p, DCB*) {
    InventorySlot* s = slotOf(p);
    if (!s) return 0;
    // The reload is sent once, on the entry tick. The number sent is the slot's index in its
    // block. No rounds are moved by this handler itself.
    if (phaseOf(s) == kPhaseEntered && !(s->phase & kPhaseReloadSent)) {
        s->phase |= kPhaseReloadSent;
        client_SendReload(s->owner, s->def->category * kRanksPerCategory + s->def->rank);
    }
    present(s);
    if (!mainStep(s)) return 0;
    request(s, kStateIdle);
    finishStep(s);
    // Cleared only after the step has finished; until then the bit keeps idleCommon and
    // wpn_RequestReload from asking again.
    s->phase = static_cast<uint8_t>(s->phase & ~kPhaseReloadSent);
    // A burst cut short by an empty clip must not resume with the new one.
    s->burstCount = 0;
    return 0;
}

// Plays the state's presentation without touching ammunition, then returns to empty idle.
int32_t wpn_std_empty(ActionDef*, InventorySlot* p, DCB*) {
    InventorySlot* s = slotOf(p);
    if (!s) return 0;
    present(s);
    if (!mainStep(s)) return 0;
    request(s, kStateEmptyIdle);
    finishStep(s);
    return 0;
}

// The main step puts the weapon at the bottom and already requests the state to return to. The
// runs that follow, in phase done, raise it step by step.
int32_t wpn_std_switchto(ActionDef*, InventorySlot* p, DCB*) {
    InventorySlot* s = slotOf(p);
    if (!s) return 0;
    present(s);
    ActionDef* a = actionOf(s);
    if (mainStep(s)) {
        s->switchProgress = kSwitchLowered;
        if (isLocal(s)) wpnplayer_State.viewWeaponOffset = s->switchProgress;
        request(s, s->previousState);
        finishStep(s);
        return 0;
    }
    if (phaseOf(s) != kPhaseDone) return 0;
    // A waiting emplaced weapon skips the raising altogether.
    if (isLocal(s) && wpnplayer_State.pendingSlot && wpnplayer_State.pendingSlot->def &&
        (wpnplayer_State.pendingSlot->def->flags & kWpnEmplaced))
        s->switchProgress = kSwitchInstant;
    if (s->switchProgress > 0 || s->switchProgress == kSwitchInstant) {
        // An emplaced weapon is up at once.
        s->switchProgress = 0;
        s->countdown = 0;
    } else {
        s->switchProgress += kSwitchStep;
        // Reloading the countdown on each run holds the slot in this state while the weapon rises,
        // since wpn_Tick changes state only at countdown 0. When the progress has passed 0, the
        // branch above clears the countdown and the next tick leaves.
        s->countdown = endDelay(a);
    }
    if (isLocal(s)) wpnplayer_State.viewWeaponOffset = s->switchProgress;
    return 0;
}

// The mirror of wpn_std_switchto: the main step starts from the raised position, later runs lower
// the weapon, and at the bottom the local player's pending slot takes over.
int32_t wpn_std_switchfrom(ActionDef*, InventorySlot* p, DCB*) {
    InventorySlot* s = slotOf(p);
    if (!s) return 0;
    present(s);
    ActionDef* a = actionOf(s);
    if (mainStep(s)) {
        s->switchProgress = 0;
        if (isLocal(s)) wpnplayer_State.viewWeaponOffset = 0;
        request(s, s->previousState);
        finishStep(s);
        return 0;
    }
    // kSwitchInstant also marks a completed handover, so it is not carried out a second time.
    if (phaseOf(s) != kPhaseDone || s->switchProgress == kSwitchInstant) return 0;
    // kSwitchInstant (-901) lies below kSwitchLowered (-900), so an emplaced weapon passes the
    // next test and hands over in this same run.
    if (isLocal(s) && wpnplayer_State.pendingSlot && (s->def->flags & kWpnEmplaced)) s->switchProgress = kSwitchInstant;
    if (s->switchProgress < kSwitchLowered) {
        s->countdown = 0;
        if (isLocal(s)) {
            InventorySlot* next = wpnplayer_State.pendingSlot;
            // Taken out of the player's state before the new slot runs, because wpn_std_switchto
            // looks at pendingSlot as well.
            wpnplayer_State.pendingSlot = nullptr;
            if (next) {
                makeCurrent(next);
                if (next->state != kStateSwitchTo) {
                    const uint8_t phase = phaseOf(next);
                    // Only a slot between steps can start rising at once; one frozen in the middle
                    // of a step is sent to idle.
                    request(next, phase == kPhaseFree || phase == kPhaseDone ? kStateSwitchTo : kStateIdle);
                }
            }
            // Called for the local player even when no slot was pending.
            player_WeaponChanged();
        }
        s->switchProgress = kSwitchInstant;
        return 0;
    }
    s->switchProgress -= kSwitchStep;
    s->countdown = endDelay(a);
    if (isLocal(s)) wpnplayer_State.viewWeaponOffset = s->switchProgress;
    return 0;
}

// Exchanges two weapons of one category in a single step: nothing is lowered or raised, so both
// slots and the view offset are set to the raised position.
int32_t wpn_std_switchrank(ActionDef*, InventorySlot* p, DCB*) {
    InventorySlot* s = slotOf(p);
    if (!s) return 0;
    present(s);
    if (!mainStep(s)) return 0;
    if (isLocal(s) && wpnplayer_State.pendingSlot) {
        InventorySlot* next = wpnplayer_State.pendingSlot;
        wpnplayer_State.pendingSlot = nullptr;
        makeCurrent(next);
        next->switchProgress = 0;
        s->switchProgress = 0;
        wpnplayer_State.viewWeaponOffset = 0;
        // The scope stays up only if the new weapon has a scope or sights.
        if (next->def && !(next->def->flags & (kWpnScoped | kWpnSighted))) wpnplayer_State.scopeState = 0;
    }
    request(s, kStateIdle);
    finishStep(s);
    return 0;
}

// An automatic weapon in the fire state cannot take a new request yet, so the command goes back to
// the queue through the hook. From empty idle, an automatic weapon returns 0 and others 1, though
// both request the empty state.
int32_t wpn_Trigger(InventorySlot* s, int32_t command, int32_t speedScale) {
    if (!s) return 0;
    s->speedScale = static_cast<uint8_t>(speedScale);
    if (!s->def) return 0;
    if (s->def->flags & kWpnAuto) {
        switch (s->state) {
        case kStateIdle:
        // A request made before recoil's main step is overwritten by it; one made during the end
        // delay stands.
        case kStateRecoil: request(s, kStateFire); return 1;
        case kStateEmptyIdle: request(s, kStateEmpty); return 0;
        case kStateFire:
            if (wpn_State.commandHooks.queueNext)
                wpn_State.commandHooks.queueNext(command, round_MissionFrame(), speedScale);
            return 1;
        default: return 0;
        }
    }
    if (s->state == kStateIdle) {
        request(s, kStateFire);
        return 1;
    }
    if (s->state == kStateEmptyIdle) {
        request(s, kStateEmpty);
        return 1;
    }
    return 0;
}

int32_t wpn_RequestFire(InventorySlot* slot) { return wpn_Trigger(slot, kFireCommand, 0); }

// Names the states in which wpn_Trigger accepts a shot. Empty idle is not among them, as it only
// leads to the empty state.
int32_t wpn_CanTrigger(const InventorySlot* s) {
    if (!s || !s->def) return 0;
    if (s->def->flags & kWpnAuto) return s->state == kStateIdle || s->state == kStateFire || s->state == kStateRecoil;
    return s->state == kStateIdle;
}

void wpn_RequestReload(InventorySlot* s) {
    if (!s || (s->phase & kPhaseReloadSent)) return;
    // A waiting fire or switch request takes precedence over the reload.
    if (s->requestedState == kStateIdle || s->requestedState == kStateEmptyIdle) request(s, kStateReload);
}

// Returns 0 only for no slot or a switch already in progress.
int32_t wpn_RequestSwitchFrom(InventorySlot* s) {
    if (!s || s->state == kStateSwitchFrom) return 0;
    const uint8_t phase = phaseOf(s);
    if (phase == kPhaseFree || phase == kPhaseDone || phase == kPhaseReplay) {
        // Forcing idle before the request makes wpn_Tick record idle as the previous state, and
        // the zero countdown lets the switch start on the next tick.
        s->countdown = s->burstCount = s->switchProgress = s->previousState = 0;
        s->state = kStateIdle;
        request(s, kStateSwitchFrom);
    } else {
        // In the middle of a step the switch itself is not requested, only idle, yet the result is
        // still 1.
        request(s, kStateIdle);
    }
    return 1;
}

void wpn_RequestSwitchRank(InventorySlot* s) {
    if (!s || s->state == kStateSwitchRank) return;
    const uint8_t phase = phaseOf(s);
    if (phase == kPhaseFree || phase == kPhaseDone || phase == kPhaseReplay) {
        s->countdown = 0;
        request(s, kStateSwitchRank);
    } else {
        request(s, kStateIdle);
    }
}

// Returns 1 when the shot may go. On a refusal it may also request the state to go to, so it
// changes the slot and is more than a query.
int32_t wpn_CheckFire(InventorySlot* s, DCB* shooter) {
    if (!s || !s->def) return 0;
    // Only a rising jumper is held back; once the upward speed is gone, the weapon fires in the
    // air. No state is requested, so the slot falls back to idle.
    if (shooter && !(s->def->flags & kWpnOkWhileJumping) && (shooter->flags & PERSON_AIRBORNE) && shooter->vel[2] >= 1)
        return 0;
    if (shooter && (shooter->flags & PERSON_IN_WATER) && world_IsUnderwater(shooter->pos[2]) &&
        !(s->def->flags & kWpnUnderwater)) {
        request(s, kStateEmpty);
        return 0;
    }
    int32_t pool = 0;
    if (clipWeapon(s)) {
        if (clipRounds(s, &pool) > 0) return 1;
        // With rounds in the pool the slot goes through recoil, whose handler, or idle after it,
        // sorts out the reload.
        request(s, pool > 0 ? kStateRecoil : kStateEmptyIdle);
        return 0;
    }
    clipRounds(s, &pool);
    // A negative pool counts as unlimited.
    if (wpn_InfiniteAmmo() || pool < 0) return 1;
    // A weapon using 2 rounds per shot is refused with 1 left.
    if (pool < s->def->roundsPerShot) {
        request(s, kStateEmptyIdle);
        return 0;
    }
    return 1;
}

int32_t wpn_HasAmmo(InventorySlot* s, DCB* owner) {
    if (!s || !s->def) return 0;
    int32_t pool = 0, clip = 0;
    wpn_GetRoundsTotal(s, owner, &pool, &clip);
    // A negative pool counts as ammunition here too, but a remainder smaller than one shot does as
    // well, unlike in wpn_CheckFire.
    return clip > 0 || pool != 0 ? 1 : 0;
}

// Fires a round by ammunition index without any slot, so no clip, heat or state is involved. The
// index test guards only the sound, effect and light, which need the definition.
void wpn_LaunchAmmo(const PosRecord* muzzle, DCB* shooter, int32_t ammoIndex) {
    if (!muzzle) return;
    client_FireRound(muzzle, shooter, nullptr, kFireAmmo, ammoIndex, 0, nullptr);
    if (ammoIndex < 0 || ammoIndex >= ammodef_Count()) return;
    const AmmoDef* ammo = ammodef_Get(ammoIndex);
    const int32_t at[3] = {muzzle->x, muzzle->y, muzzle->z};
    if (ammo->launchSound) wsnd_PlayDistant(ammo->launchSound, at, shooter);
    if (ammo->launchEffect > 0) {
        EffectSpawn e{};
        e.handle = ammo->launchEffect;
        e.owner = shooter;
        std::copy(at, at + 3, e.pos);
        round_Direction(e.dir, muzzle->yaw, muzzle->pitch);
        e.flags = 1;
        pfx_Spawn(&e, nullptr);
    }
    if (ammo->muzzleLightOn && shooter) light_FlashAtObject(shooter, shooter->pos);
}

void wpn_ChangeWeapon(InventorySlot* chosen) {
    if (!chosen || !chosen->def || !localperson_State.object) return;
    InventorySlot* current = localperson_State.object->inventory;
    // Set before the request, since the switch handlers of the current slot read it when they
    // reach the handover.
    wpnplayer_State.pendingSlot = chosen;
    // With nothing to lower, the chosen weapon becomes current at once and only has to rise.
    // pendingSlot is cleared because no handover will consume it.
    if (!current || !current->def) {
        makeCurrent(chosen);
        wpnplayer_State.pendingSlot = nullptr;
        request(chosen, kStateSwitchTo);
        return;
    }
    // Within a category the exchange takes one step; across categories the current weapon is
    // lowered first and the chosen one raised after it.
    if (chosen->def->category == current->def->category) wpn_RequestSwitchRank(current);
    else wpn_RequestSwitchFrom(current);
}
