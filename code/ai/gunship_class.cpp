// The gunship's object class: spawn, the periodic decision, the per-step think with its per-frame
// update, the engine sound loops, the landing light, destruction and the pilot's eye point.
//
// The local player's gunship runs the flight model once a frame (every 4th world step) and its
// think applies a quarter of the frame's displacement and rates on each step. Every other gunship
// follows its network target: the target coasts on the last velocity received and the shown
// position closes a sixteenth of the way to it a frame.
#include <cmath>
#include <cstring>

#include "ai/aiveh_draw_link.h"
#include "ai/gunship.h"
#include "ai/gunship_local.h"
#include "ai/gunship_weapons_link.h"
#include "character/cmdact.h"
#include "character/person_state.h"
#include "character/player.h"
#include "engine/ffb.h"
#include "engine/math.h"
#include "engine/sndtrig.h"
#include "engine/wsnd.h"
#include "gfx/light.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "render/objshadow.h"
#include "terrain/env.h"
#include "weapons/round.h"
#include "weapons/round_hit.h"
#include "weapons/weapondef.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/gunship_shake.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/services.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace {

// Counted down once per gunship_FrameUpdate, which runs every 4th world step, so 8 means a
// decision every 32 world steps.
constexpr int32_t kGsDecideSteps = 8;
constexpr int32_t kGsVelocityLimit = 0x10000;  // "below 1.0" for the pad checks

// Bank A wins when both banks hold the name; the result is null when neither does.
SndTrigSet* gsFindSound(const char* name) {
    SndTrigSet* set = sndtrig_FindSet(name, wsnd_BankA());
    return set ? set : sndtrig_FindSet(name, wsnd_BankB());
}

// The object's own scale goes before its definition's; 0 in both builds the matrix unscaled.
void gsMatrixFromPlacement(DCB* g, const PosRecord& at) {
    const int32_t scale = g->scale ? g->scale : (g->def ? g->def->scale : 0);
    if (scale) math_MatrixFromPositionScaled(&g->matrix, &at, scale);
    else math_MatrixFromPosition(&g->matrix, &at);
    g->flags |= DCB_STATIC_MATRIX;
}

// A loop of the engine: the item's sound slot, the loop key, pitch and 16-bit volume.
void gsLoop(DCB* g, int32_t slot, int32_t key, int32_t pitch, int32_t volume, int32_t word, const int32_t* vel) {
    // Noted before the sound set is looked up, so the record is filled even when the item has no
    // sound in this slot. The key must stay within 0..6, the size of both arrays.
    gunship_State.loopPitch[key] = pitch;
    gunship_State.loopVolume[key] = volume;
    SndTrigSet* set = g->def ? g->def->soundloopSets[slot] : nullptr;
    if (!set) return;
    // A negative pitch becomes 0. Clamping the volume before the 16-bit cast matters: 65536 would
    // otherwise wrap to silence.
    wsnd_AddLoopEmitter(g, set, g->pos, key, word, static_cast<uint32_t>(std::max(pitch, 0)),
                        static_cast<uint16_t>(gs_Clamp(volume, 0, 0xFFFF)), vel);
}

// Scales a 16-bit volume by a 0..255 option with rounding. Full volume at option 255 gives (65535
// * 255 + 128) / 256 = 65279, slightly under the input.
int32_t gsScale(int32_t volume, int32_t v) { return (volume * v + 128) / 256; }

// Expects one call a frame, since the velocity is in units per frame. The target moves on first
// and the shown placement then closes in on it, so a gunship without fresh network state keeps
// gliding along its last velocity.
void gsFollowTarget(DCB* g, GunshipState* s) {
    for (int a = 0; a < 3; ++a) {
        s->netTarget[a] = gs_Wrap(static_cast<int64_t>(s->netTarget[a]) + g->vel[a]);
        // The aim point drifts with the same velocity, which keeps its offset from the target
        // position.
        s->aimPoint[a] = gs_Wrap(static_cast<int64_t>(s->aimPoint[a]) + g->vel[a]);
    }
    int32_t* shown[6] = {&g->pos[0], &g->pos[1], &g->pos[2], &g->yaw, &g->pitch, &g->roll};
    for (int a = 0; a < 6; ++a) {
        // Wrapping the difference to 32 bits turns the angles the short way round: from 0x7FFFFFF0
        // to 0x80000010 it is 32, so the step is 2. The division truncates, so a gap under 16
        // units is left as it is.
        const int32_t diff = gs_Wrap(static_cast<int64_t>(s->netTarget[a]) - *shown[a]);
        *shown[a] = gs_Wrap(static_cast<int64_t>(*shown[a]) + diff / 16);
    }
    gsMatrixFromPlacement(g, *dcb_Placement(g));
}

void gsLandingLight(DCB* g, const GunshipState* s) {
    if (!g->light_handle) return;
    light_SetIntensity(g->light_handle, gunship_LandingLight(g));
    // The light hangs 2.25 units (0x24000 in 16.16) below the gunship's position.
    const int32_t at[3] = {g->pos[0], g->pos[1], g->pos[2] - 0x24000};
    light_SetPosition(g->light_handle, at);
    (void)s;
}

// The waypoints of the gunship's route (its person extension's path) whose radius holds it: within
// the radius on both axes and by the fast distance (max + min / 2).
void gsNoteWaypoints(DCB* g) {
    // Height plays no part. A gunship that stays inside a waypoint is reported again at each
    // decision, so the recorder behind the hook has to accept repeats.
    const PersonExt* ext = g->person_ext;
    if (!ext || !gunship_State.hooks.noteWaypoint || (g->side != 1 && g->side != 2)) return;
    const int32_t path = ext->order_value1;
    // The path number comes from an order value, so it is checked against both limits before it
    // indexes the route table.
    if (path < 0 || path >= kMarkerPaths || path >= ORDER_STATION || !dcb_Arrays.markers) return;
    const MarkerPath& route = world_State.markerPaths[path];
    for (int32_t i = 0; i < route.count && i < kMarkerPathLength; ++i) {
        const int32_t m = route.markers[i];
        if (m < 0 || m >= DCB_MARKERS) continue;
        const DCB& marker = dcb_Arrays.markers[m];
        // Widened to 64 bits because two 32-bit coordinates can lie further apart than an int32_t
        // holds.
        const int64_t dx = std::llabs(static_cast<int64_t>(g->pos[0]) - marker.pos[0]);
        const int64_t dy = std::llabs(static_cast<int64_t>(g->pos[1]) - marker.pos[1]);
        const int64_t r = marker.radius;
        // The fast distance never falls short of the true one by more than rounding, so corners
        // are cut, not added: offsets of 3 and 4 units give 4 + 1.5 = 5.5, outside a radius of 5
        // although the exact distance is 5.
        if (dx > r || dy > r || std::max(dx, dy) + std::min(dx, dy) / 2 > r) continue;
        gunship_State.hooks.noteWaypoint(g, path, i);
    }
}

// On a host this does nothing, so callers need not check the network role first.
void gsAnnounce(DCB* g, int32_t kind) {
    if (server_IsClient() && gunship_State.hooks.announce) gunship_State.hooks.announce(g, kind);
}

}  // namespace

// ---- helpers shared by the gunship's files ----

void gs_PlayAt(DCB* g, const char* name, int32_t volume) {
    // The name and the counter are noted before the lookup, so tests see the request even when no
    // bank holds the sound.
    gunship_State.lastSound = name;
    ++gunship_State.soundCalls;
    if (SndTrigSet* set = gsFindSound(name)) wsnd_PlayAtVolume(set, g->pos, volume);
}

void gs_Effect(DCB* g, const char* name, const int32_t at[3]) {
    gunship_State.lastEffect = name;
    ++gunship_State.effectCalls;
    const int32_t handle = pfx_FindEffect(name);
    if (handle > 0) pfx_SpawnAt(g, nullptr, at, handle);
}

void gs_Radio(DCB* g, const char* name) {
    gunship_State.lastRadio = name;
    ++gunship_State.radioCalls;
    if (SndTrigSet* set = gsFindSound(name)) wsnd_QueueRadio(g, set);
}

int32_t gs_Tick() { return world_State.tickCount; }
int32_t gs_WaterLevel() { return env_State.waterHeight; }
bool gs_IsHost() { return server_IsHost() != 0; }
// The floor of 1 covers both a missing definition and one with zero hit points, so the result can
// serve as a divisor.
int32_t gs_FullHitPoints(const DCB* g) { return std::max<int32_t>(g && g->def ? g->def->hp : 1, 1); }

int32_t gs_GearHeight(const DCB* g) {
    // The height is the distance from the model's origin to its lowest point; without a model it
    // is 2.0 units.
    const ModelNode* model = g ? g->model : nullptr;
    if (!model) return 0x20000;
    float lo[3], hi[3];
    model_GetBounds(model, lo, hi);
    // The clamp keeps the 16.16 conversion in range: 16384 * 65536 is 2^30, which still fits an
    // int32_t.
    const float z = std::fabs(std::clamp(lo[2], -16384.0f, 16384.0f));
    return static_cast<int32_t>(z * 65536.0f);
}

bool gs_PilotView() { return cam_State.mode == kCamEye; }
bool gs_CockpitBit() { return (cmdact_State.viewWord & 1) != 0; }
bool gunship_IsLocal(const DCB* g) {
    // The local player's object counts only while no gunship is bound; once localGunship is set,
    // that pointer alone decides.
    return g && (g == gunship_State.localGunship || (localperson_State.object == g && !gunship_State.localGunship));
}

// Recognised by the spawn function in its definition, so any item that spawns through
// gunship_Spawn qualifies, whatever its number.
bool gunship_IsPlayerCraft(const DCB* object) { return object && object->def && object->def->spawn == gunship_Spawn; }

void gunship_BindLocalPlayer(DCB* playerObject) {
    const bool flies = gunship_IsPlayerCraft(playerObject);
    // Must be set before the spawn below, because gunship_Spawn asks gunship_IsLocal to choose the
    // local branch.
    gunship_State.localGunship = flies ? playerObject : nullptr;
    // It was spawned before it became the player's: spawned again as the local one, it takes the
    // mission's loadout, its shadow and the engine start.
    if (flies) gunship_Spawn(playerObject);
}

// ---- damage ----

void gunship_TakeDamage(DCB* g, int32_t amount) {
    // Zero and negative amounts are dropped, so this call cannot heal.
    if (!g || amount <= 0) return;
    if (gs_IsHost()) {
        g->hit_points = static_cast<int16_t>(std::max(g->hit_points - amount, 0));
    } else {
        // A client leaves its own hit points alone and collects the damage. The sum stops at 32767
        // instead of wrapping negative.
        gunship_State.pendingSelfDamage =
            static_cast<int16_t>(std::min<int32_t>(gunship_State.pendingSelfDamage + amount, INT16_MAX));
    }
}

// ---- sound and light ----

int32_t gunship_EnginePitch(const GunshipState* s) {
    // A rotor slower than 4551 angle units a frame counts as standing.
    if (!s || s->rotorSpeed / 4551 == 0) return 0;
    // Level 100 scales to 65536 and returns 63488 after the 0x800 offset. Levels 0 to 3 fall below
    // the offset and return 0; level 4 gives 2621 - 2048 = 573.
    const int32_t scaled = (static_cast<int32_t>(s->enginePitch) * 0x28F5C + 128) >> 8;
    // 67583 is 65535 + 0x800, the point above which the result would pass 0xFFFF.
    if (scaled > 67583) return 0xFFFF;
    return gs_Clamp(scaled - 0x800, 0, 0xFFFF);
}

void gunship_EngineSound(DCB* g) {
    GunshipState* s = gunship_StateOf(g);
    if (!s) return;
    const GunshipCtrlSettings& c = gunship_State.ctrl;
    const GunshipOptions& o = gunship_State.options;
    const bool local = gunship_IsLocal(g);
    const bool pilotView = local && gs_PilotView();
    const int32_t r = gunship_RotorFraction(s);
    const int32_t e = gunship_EnginePitch(s);
    // Cleared first so that loops this pass does not play read -1 instead of keeping values from
    // an earlier pass.
    for (int i = 0; i < 7; ++i) gunship_State.loopVolume[i] = gunship_State.loopPitch[i] = -1;
    // With the engine off, loop 0 is the one engine loop left. Its pitch is the rotor fraction and
    // its volume follows the engine pitch, which is 0 once the rotor stands.
    if (!(s->flags & GS_ENGINE)) {
        gsLoop(g, 0, 0, r, gsScale(e, o.rotorVolume), 15, nullptr);
    } else {
        int32_t medVolume = 0, medPitch = 0, crsVolume = 0, crsPitch = 0;
        // The medium loop's volume is a trapezoid over the rotor fraction. With the built-in
        // settings it rises from 13100 to 19650, stays full up to 39300 and is gone past 58950, so
        // 16375 lies halfway up the rise.
        if (r < c.medFadeInStart || r > c.medFadeOutEnd) medVolume = 0;
        else if (r < c.medFadeInEnd) wsnd_MapRange(&medVolume, r, c.medFadeInStart, c.medFadeInEnd, 0, 0xFFFF);
        else if (r <= c.medFadeOutStart) medVolume = 0xFFFF;
        else wsnd_MapRange(&medVolume, r, c.medFadeOutStart, c.medFadeOutEnd, 0xFFFF, 0);
        wsnd_MapRange(&medPitch, r, c.medPitchStart, c.medPitchEnd, c.medPitchStartP, c.medPitchEndP);
        // By default the cruise loop starts to fade in at 39300, exactly where the medium loop
        // starts to fade out, so the two cross over.
        wsnd_MapRange(&crsVolume, r, c.crsFadeInStart, c.crsFadeInEnd, 0, 0xFFFF);
        wsnd_MapRange(&crsPitch, r, c.crsFadeInStart, c.crsFadeInEnd, c.crsPitchStartP, c.crsPitchEndP);
        const int32_t v = local ? o.rotorVolume : o.effectsVolume;
        if (local) {
            // Slots 2 and 1 carry the cruise and medium loops in the pilot's view, 4 and 3 in the
            // outside view. Key and slot are the same number, so a change of view moves to other
            // loop keys.
            gsLoop(g, pilotView ? 2 : 4, pilotView ? 2 : 4, crsPitch, gsScale(crsVolume, v), 15, nullptr);
            gsLoop(g, pilotView ? 1 : 3, pilotView ? 1 : 3, medPitch, gsScale(medVolume, v), 15, nullptr);
        } else {
            gsLoop(g, 3, 3, crsPitch, gsScale(crsVolume, v), 15, nullptr);
        }
        gsLoop(g, 0, 0, r, gsScale(e, v), 15, nullptr);
    }
    gunship_State.feedback.cannon = 0;
    // cannonTail counts down the frames since the last shot, so the firing loop runs on briefly
    // after the cannon stops.
    if (s->cannonTail > 0) {
        if (pilotView) {
            gsLoop(g, 5, 5, 65536, 0xFFFF, 15, nullptr);
            gunship_State.feedback.cannon = 1;
        } else {
            gsLoop(g, 6, 6, 65536, 0xFFFF, local ? 15 : s->cannonTail, g->vel);
        }
    }
}

float gunship_LandingLight(const DCB* g) {
    const GunshipState* s = gunship_StateOf(g);
    if (!s || (g->flags & (DCB_HELD | DCB_DESTROYED))) return 0.0f;
    // Gear stage C fully down is 0xFFFF, so the brightest value is 65535/65536, just under 1.
    return static_cast<float>(s->gear[2]) / 65536.0f;
}

// ---- the class functions ----

void gunship_Spawn(DCB* g) {
    if (!g) return;
    // The model comes first because gs_GearHeight below measures its bounds.
    dcb_SetupModel(g);
    GunshipState* s = gunship_StateOf(g);
    // Spawning may run twice on one object, the second time from gunship_BindLocalPlayer, so the
    // whole state starts again from zero here. Handles held in the object itself survive, which is
    // why the shadow and light below are created only when absent.
    std::memset(s, 0, sizeof *s);
    gunship_AimObject(g) = nullptr;
    gunship_SetLockedTarget(g, nullptr);
    const bool local = gunship_IsLocal(g);
    // The set holds engine on, gear down and GS_SERVICED, but not GS_LANDED. While GS_SERVICED
    // stays set, gunship_Event gives no quick service.
    s->flags = GS_SPAWN_FLAGS;
    if (!gunship_State.options.altLockType) s->flags &= ~GS_ALT_LOCK;
    gunship_State.pilot.collectiveSteps = 0;
    // The group is assigned before the recount so that the count includes this gunship.
    g->group = 1;
    world_CountGroupMembers();
    g->pitch = 0;
    s->tidyTick = gs_Tick();
    s->flares = 200;
    s->gear[0] = s->gear[1] = s->gear[2] = 0xFFFF;
    s->bay = 0xFFFF;
    s->gearHeight = gs_GearHeight(g);

    if (local) gunship_ApplyLoadout(g);
    gunship_ClearHardpoints(g);
    farp_ResetGunship(g);
    gunship_ClearHardpoints(g);
    // Sent after the hardpoints are settled, so a client announces its final loadout.
    gsAnnounce(g, 2);

    for (int a = 0; a < 3; ++a) g->vel[a] = g->spin[a] = 0;
    gsMatrixFromPlacement(g, *dcb_Placement(g));
    // gunship_ResetMotion copies the placement into the network target. Left at the zeros of the
    // memset, the target would make gsFollowTarget drag the gunship toward the world origin.
    if (!local) {
        PosRecord at{};
        math_AnglesFromMatrix(&at, &g->matrix);
        g->pos[0] = at.x;
        g->pos[1] = at.y;
        g->pos[2] = at.z;
        gunship_ResetMotion(g);
    }
    if (local) {
        gunship_shake = 0;
        gs_PlayAt(g, "ENG_TVRAK_STRT", gunship_State.options.rotorVolume);
        if (g->shadow_handle <= 0) g->shadow_handle = shadow_AddCaster(g, 0);
    }
    if (!g->light_handle) {
        g->light_handle = light_Alloc(g->pos, 0x80000, 0xFFC0C0C0u, 0, 0);
        // Starts dark; gsLandingLight sets the real intensity from the gear on each frame update.
        if (g->light_handle) light_SetIntensity(g->light_handle, 0.0f);
    }
    gunship_InitWeapons(g);
    // Damage from before the spawn must not reach the restored hit points. The health announcement
    // follows the restore for the same reason.
    if (local) gunship_State.pendingSelfDamage = 0;
    dcb_RestoreHitPoints(g);
    s->damage = 0;
    gsAnnounce(g, 3);
    wsnd_QueueRadio(g, WSND_RADIO_CLEAR);
}

int32_t gunship_Event(DCB* g, int32_t event, int32_t param) {
    (void)param;
    if (!g) return 0;
    GunshipState* s = gunship_StateOf(g);
    const bool local = gunship_IsLocal(g);
    if (event == OBJ_EVENT_DESTROYED) {
        gunship_Destroy(g);
        if (local) ffb_Reset();
        return 0;
    }
    if (event == OBJ_EVENT_HIT) {
        // A hit fills the feedback record and does not touch the hit points here.
        if (!local) return 0;
        auto& fb = gunship_State.feedback;
        fb.hit = 1;
        if (const HitRecord* hit = round_GetHitInfo()) {
            // The heading is taken relative to the nose, and the strength is damage times 64, so
            // 50 points give 3200. The 64-bit product is clamped before it is narrowed.
            fb.hitDirection = gs_Wrap(static_cast<int64_t>(hit->position[3]) - g->yaw);
            fb.hitStrength =
                static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(hit->damage) * 64, 0, INT32_MAX));
        }
        return 0;
    }
    // Without a hook the game counts as running. While it is not running, the return below leaves
    // decide_steps expired, so gunship_FrameUpdate asks again on the next frame.
    const bool running = !gunship_State.hooks.gameRunning || gunship_State.hooks.gameRunning();
    if (!running || !local) return 0;
    g->class_state.decide_steps = kGsDecideSteps;
    s->gearHeight = gs_GearHeight(g);
    gunship_ProbeGround(g);
    const bool alive = !(g->flags & DCB_DESTROYED) && g->hit_points > 0;
    // Each axis is tested on its own and must stay under 1.0 unit a frame in both directions.
    const bool still = std::abs(g->vel[0]) < kGsVelocityLimit && std::abs(g->vel[1]) < kGsVelocityLimit &&
                       std::abs(g->vel[2]) < kGsVelocityLimit;
    const bool landedDown = (s->flags & GS_LANDED) && (s->flags & GS_GEAR_DOWN) && still;
    if (alive && !(s->flags & GS_ENGINE) && landedDown) farp_CheckLanded(g, 0);
    // GS_SERVICED limits this to one service per landing; without it, a gunship standing on the
    // pad would be serviced at every decision.
    if (alive && landedDown && !(s->flags & GS_SERVICED) && farp_PadDistance(g) < 0x1800) {
        farp_CheckLanded(g, 1);
        s->flags |= GS_SERVICED;
    }
    // Leaving the ground clears the flag, so the next landing can be serviced again.
    if (!(s->flags & GS_LANDED) && (s->flags & GS_SERVICED)) {
        s->flags &= ~GS_SERVICED;
        farp_MarkPadUsed(g);
    }
    gunship_MissileWarning(g);
    // The upkeep runs for any locked target, even with no announce hook installed; its result
    // decides whether the target is announced.
    if (gunship_LockedTarget(g) && gunship_TargetUpkeep(g) && gunship_State.hooks.announce)
        gunship_State.hooks.announce(g, 1);
    // The lock is read again after the upkeep. Without one, the object under the aim ray is
    // reported.
    DCB* targeted = gunship_LockedTarget(g) ? gunship_LockedTarget(g) : gunship_AimObject(g);
    if (targeted && gunship_State.hooks.noteTargeted) gunship_State.hooks.noteTargeted(g, targeted);
    gsNoteWaypoints(g);
    return 0;
}

void gunship_Move(DCB* g) {
    if (!g) return;
    // The frame update comes before the movement, so the displacement and rates it computes are
    // spread over this step and the next three.
    if ((world_State.stepCount & 3) == 0) gunship_FrameUpdate(g);
    // Other gunships have already been moved by gsFollowTarget inside the frame update.
    if (!gunship_IsLocal(g)) return;
    GunshipState* s = gunship_StateOf(g);
    // Adding 2 before the shift rounds to the nearest quarter. A change of 10 moves 3 a step, 12
    // over the frame, so the four steps need not add up exactly.
    s->viewYaw = static_cast<int16_t>(s->viewYaw + ((s->viewYawChange + 2) >> 2));
    s->viewPitch = static_cast<int16_t>(s->viewPitch + ((s->viewPitchChange + 2) >> 2));
    for (int a = 0; a < 3; ++a)
        g->matrix.m[a][3] = gs_Wrap(static_cast<int64_t>(g->matrix.m[a][3]) + ((s->frameMove[a] + 2LL) >> 2));
    math_MatrixFromAngles(&g->matrix, static_cast<uint32_t>((g->spin[0] + 2LL) >> 2),
                          static_cast<uint32_t>((g->spin[1] + 2LL) >> 2),
                          static_cast<uint32_t>((g->spin[2] + 2LL) >> 2));
    // The matrix carries the local gunship's motion from step to step, and position and angles are
    // read back from it. A position written to pos alone would be overwritten here.
    PosRecord at{};
    math_AnglesFromMatrix(&at, &g->matrix);
    g->pos[0] = at.x;
    g->pos[1] = at.y;
    g->pos[2] = at.z;
    g->yaw = at.yaw;
    g->pitch = at.pitch;
    g->roll = at.roll;
    g->flags |= DCB_STATIC_MATRIX;
    world_UpdateListener();  // the crew hears from where the gunship now is
}

void gunship_FrameUpdate(DCB* g) {
    GunshipState* s = gunship_StateOf(g);
    if (!s) return;
    gunship_UpdateSignatures(g);
    if (gunship_IsLocal(g)) {
        wsnd_QueueRadio(g, nullptr);  // the next queued crew call once the last has had its time
        gunship_FlightModel(g);
        gunship_AnimateParts(g);
        gunship_TickWeapons(g);
        const int32_t fraction = gunship_RotorFraction(s);
        // A handle is requested while the stored one is 0. A negative answer is kept, so it is
        // neither updated nor requested again.
        if (!s->downwash) s->downwash = static_cast<int16_t>(env_AddDownwash(g, 0xC0000, 0xF0000, fraction));
        if (s->downwash > 0) env_UpdateDownwash(s->downwash, g, &g->matrix, 0x1E0000, fraction);
        gunship_State.feedback.rotorFraction = fraction;
    } else if (!(g->flags & DCB_DESTROYED)) {
        gsFollowTarget(g, s);
        gunship_AnimateParts(g);
        // Each firing frame restarts the tail at 10. The countdown below already runs in that
        // frame, so the closing sound comes nine frames after the last firing one.
        if (g->flags & kGunshipFiringFlag) s->cannonTail = 10;
        if (wsnd_IsEnabled() && !(g->flags & DCB_HELD)) gunship_EngineSound(g);
        if (s->cannonTail > 0 && --s->cannonTail == 0) gs_PlayAt(g, "GS_20MMTAIL", 255);
    }
    gsLandingLight(g, s);
    // The countdown runs for the local gunship alone, and gunship_Event restarts it.
    if (gunship_IsLocal(g) && --g->class_state.decide_steps <= 0) gunship_Event(g, OBJ_EVENT_DECIDE, 0);
}

void gunship_Destroy(DCB* g) {
    // The flag set below makes a repeated call harmless: effect, message and death tick happen
    // once.
    if (!g || (g->flags & DCB_DESTROYED)) return;
    const GunshipState* s = gunship_StateOf(g);
    aiveh_DestroyHelicopter(g, (s->flags & GS_LANDED) ? 0 : 1, 0);
    const bool named = g->def && g->def->particledeath[0];
    gs_Effect(g, named ? g->def->particledeath : kGunshipDeathEffect, g->pos);
    dcb_DetachScars(g);
    g->flags |= DCB_DESTROYED | DCB_SHOW_DEAD;
    g->hit_points = 0;
    if (gs_IsHost()) {
        if (gunship_State.hooks.sendDestroyed) gunship_State.hooks.sendDestroyed(g);
        // A death tick that is already set is kept.
        if (!g->death_tick) g->death_tick = gs_Tick();
    }
    farp_CloseMenu(g);
    wing_CloseMenu(g);
    if (gunship_IsLocal(g)) ffb_Reset();
}

void gunship_ResetMotion(DCB* g) {
    GunshipState* s = gunship_StateOf(g);
    if (!s) return;
    for (int a = 0; a < 3; ++a) g->vel[a] = g->spin[a] = s->frameMove[a] = 0;
    const PosRecord* at = dcb_Placement(g);
    // The order must match netTarget: x, y, z, yaw, pitch, roll.
    const int32_t words[6] = {at->x, at->y, at->z, at->yaw, at->pitch, at->roll};
    std::memcpy(s->netTarget, words, sizeof words);
}

// Results go out through the pointers, either of which may be null; the return value is 0 in every
// case.
int32_t gunship_Query(DCB* g, int32_t, int32_t* aimPoint, DCB** target) {
    if (!g) return 0;
    const GunshipState* s = gunship_StateOf(g);
    if (aimPoint) std::memcpy(aimPoint, s->aimPoint, sizeof s->aimPoint);
    if (target) *target = gunship_LockedTarget(g) ? gunship_LockedTarget(g) : gunship_AimObject(g);
    return 0;
}

int32_t gunship_EyePoint(DCB* g, PosRecord* eye) {
    if (!g || !eye) return 0;
    const GunshipState* s = gunship_StateOf(g);
    const ModelNode* model = g->def && g->def->virtualDisplayModel ? g->def->virtualDisplayModel : g->model;
    const int32_t word = cmdact_State.viewWord;
    // Model point 2 is used when view bits 1 and 4 are both set, point 3 otherwise. Without a
    // model the eye stays at the gunship's position.
    const int32_t number = (word & 0x1) && (word & 0x4) ? 2 : 3;
    FixVec at{g->pos[0], g->pos[1], g->pos[2]};
    if (model) model_GetPointPos(&at, dcb_Placement(g), nullptr, model_GetPoint(model, number), model);
    *eye = *dcb_Placement(g);
    eye->x = at.x;
    eye->y = at.y;
    eye->z = at.z;
    // The look angles are left out in the pilot's view with the cockpit bit set, unless free look
    // is on.
    const bool straight = gs_PilotView() && gs_CockpitBit() && !(s->flags & GS_FREE_LOOK);
    if (!straight) {
        // Times 65536 lifts a 16-bit angle to the 32-bit scale: 0x4000, a quarter turn, becomes
        // 0x40000000.
        eye->yaw = gs_Wrap(static_cast<int64_t>(eye->yaw) + static_cast<int64_t>(s->viewYaw) * 65536);
        eye->pitch = gs_Wrap(static_cast<int64_t>(eye->pitch) + static_cast<int64_t>(s->viewPitch) * 65536);
    }
    return 1;
}
