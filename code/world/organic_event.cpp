/*
 * Turns hit and death events into a person's reaction: animation, knockback, effect, severed parts
 * and, for the player class at zero health, the death request and leaving the seat. Both event
 * handlers share one hit routine, which reads the current hit record instead of a parameter, so an
 * event has to arrive while that record still describes the hit. The player handler reacts first,
 * because its death step takes over the animation chosen there, then records waypoints and
 * advances the step counters.
 */
#include "world/organic_event.h"
#include "world/class_register.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
#include "character/console.h"
#include "engine/text.h"
#include "engine/wsnd.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "weapons/round.h"
#include "world/ammo_def.h"
#include "world/class_fns.h"
#include "world/class_util.h"
#include "world/dcb.h"
#include "world/event_notes.h"
#include "world/hit_info.h"
#include "world/itemdef.h"
#include "world/keylook.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/soundsets.h"
#include "world/world_state.h"

namespace {

constexpr uint32_t kDeathAnimRequested = 0x200;
constexpr uint32_t kKilledByWord = 0x400;
constexpr uint32_t kExtTargetInSight = 0x80;
constexpr int32_t kLeanLeft = 0x5B05B00;
constexpr int32_t kLeanRight = static_cast<int32_t>(0xFA4FA500u);
constexpr int32_t kHitEffectAnim = 242;

bool pureClient() { return server_IsNetworked() && !server_IsHost(); }
bool playerOwned(const DCB* o) { return (o->flags & DCB_PLAYER_SLOT) != 0; }
bool dead(const DCB* o) { return (o->flags & DCB_DESTROYED) != 0; }

// The round of the hit being applied, as an object (position, velocity), or null (a hit without
// a round: a blast, a mission action).
DCB* roundOf(const HitRecord* hit) { return hit && hit->round ? &hit->round->obj : nullptr; }

const AmmoDef* ammoOf(const HitRecord* hit) {
    return hit && hit->round ? class_State.readers.ammoGet(hit->round->ammoIndex) : nullptr;
}

// The effect a hit of the ammunition starts on a person: its own "player" impact entry.
int32_t hitEffect(const AmmoDef* ammo) {
    if (!ammo) return 0;
    for (uint16_t i = 0; ammo->effects && i < ammo->effectCount; ++i)
        if (ammo->effects[i].tag == kTagPlayer) return ammo->effects[i].particle;
    return 0;
}

void leaveSeat(DCB* person, bool ask) {
    DCB* seat = person->riding;
    if (!seat) return;
    if (ask) seat_RequestLeave(person, seat, class_SeatLeaveKind(seat));
    else seat_DoLeave(person, seat, class_SeatLeaveKind(seat));
}

// The severed body: a copy that shows only the parts the hit took off.
void sever(DCB* person, const DCB* round, int32_t kind) {
    // Parts already gone are left out so that they do not reappear on the copy: kind 5 gives
    // 0x10220, and with bit 0x200 already broken only 0x10020 comes off.
    const uint32_t m = class_SeverMask(kind) & ~person->broken_parts;
    person->broken_parts |= m;
    DCB* copy = dcb_CopyToPool(person);
    if (!copy) return;  // no free slot: no severed body
    copy->broken_parts = ~m;
    copy->hit_points = 0;
    // The copy starts with the original's effect and shadow values; clearing them and the mission
    // id keeps two objects from claiming the same ones.
    copy->effect = nullptr;
    copy->shadow_handle = 0;
    copy->mission_id = 0;
    copy->vel[0] += round->vel[0] / 256;
    copy->vel[1] += round->vel[1] / 256;
}

// Steps 1-9 of a hit with the current hit record.
void organicHit(DCB* o) {
    // Runs before the round test, so a blast without a round still alerts the person and its
    // group.
    if (!playerOwned(o)) {
        if (o->person_ext) o->person_ext->alert = 2;
        world_SetGroupStatus2(o->group);
    }
    const HitRecord* info = round_GetHitInfo();
    DCB* round = roundOf(info);
    if (!round) return;
    const uint32_t q = class_HitQuadrant(o, round);
    // Provisional: ammunition with an effect on people replaces it in the last step.
    o->goal_ref = dcb_GetWeaponAnim(o, info->part, static_cast<int32_t>(q), 1);
    const AmmoDef* ammo = ammoOf(info);
    DCB* shooter = info->shooter;
    // Ammunition read from the file holds 0 in both reaction bytes: the call then changes nothing.
    world_ApplyKnockback(o, ammo ? ammo->burn : 0, ammo ? ammo->knockback : 0, round->pos[0], round->pos[1],
                         round->pos[2], shooter);
    const int32_t effect = hitEffect(ammo);
    if (effect) {
        pfx_RemoveObjectEffect(o);
        EffectSpawn r{};
        r.flags = 1;
        r.handle = effect;
        r.owner = o;
        std::memcpy(r.pos, o->pos, sizeof r.pos);
        r.dir[2] = -0x8000;
        o->effect = pfx_Spawn(&r, nullptr);
    }
    if (info->part < 5 && !dead(o)) {
        if (q == 0) o->prev_pos[5] = kLeanLeft;
        if (q == 2) o->prev_pos[5] = kLeanRight;
    }
    world_NoteAttacker(o, ammo, shooter);
    // Only the host severs, and only in the gap between health running out and the destroyed flag
    // being set; players and part 0 are excluded.
    if (class_IsHost() && !playerOwned(o) && info->part > 0 &&
        !(o->def && (o->def->attributes & ITEMATTR_NODISMEMBER)) && o->hit_points <= 0 && !dead(o))
        sever(o, round, info->part);
    // Comes last to override the directional animation; in a fatal hit on the player class the
    // death step then copies 242 into goal_id.
    if (effect) o->goal_ref = kHitEffectAnim;
}

void killedByWord(DCB* o) {
    o->hit_points = 0;
    const HitRecord* info = round_GetHitInfo();
    // Without a round there is no direction to react to: health still drops to zero, but goal_ref
    // and the 0x400 flag stay as they were.
    if (DCB* round = roundOf(info)) {
        o->goal_ref = dcb_GetWeaponAnim(o, info->part, static_cast<int32_t>(class_HitQuadrant(o, round)), 1);
        o->flags |= kKilledByWord;
    }
}

void noteWaypoints(DCB* o) {
    const PersonExt* ext = o->person_ext;
    if (!ext || (o->side != 1 && o->side != 2)) return;
    const int32_t path = ext->order_value1;
    if (path < 0 || path >= kMarkerPaths) return;
    const MarkerPath& mp = world_State.markerPaths[path];
    for (int32_t i = 0; i < mp.count && i < kMarkerPathLength; ++i) {
        const int32_t m = mp.markers[i];
        if (m < 0 || m >= DCB_MARKERS || !dcb_Arrays.markers) continue;
        const DCB& marker = dcb_Arrays.markers[m];
        const int64_t dx = std::llabs(int64_t{o->pos[0]} - marker.pos[0]);
        const int64_t dy = std::llabs(int64_t{o->pos[1]} - marker.pos[1]);
        const int64_t r = marker.radius;
        if (dx > r || dy > r) continue;
        // Estimates distance as the longer side plus half the shorter, which apart from rounding
        // does not fall below the true one. With radius 100, offsets 80 and 60 give 110 and miss,
        // though the true distance is 100.
        if ((dx > dy ? dx + dy / 2 : dy + dx / 2) > r) continue;
        note_AtWaypoint(o->side, o->mission_id, path, i);
    }
}

}  // namespace

int32_t class_SeatLeaveKind(const DCB* ridden) {
    const ItemDef* d = ridden ? ridden->def : nullptr;
    if (d && (d->attributes & ITEMATTR_EWEAP)) return 2;
    if (d && (d->attributes & ITEMATTR_PLAYERCONTROL)) return 1;
    return 0;
}

uint32_t class_HitQuadrant(const DCB* person, const DCB* round) {
    const double radians = std::atan2(static_cast<double>(round->vel[1]), static_cast<double>(round->vel[0]));
    // The factor is 2^32 / 2π, so a full turn fills 32 bits. The step through int64_t lets
    // negative angles wrap and holds +π, which becomes 2^31 and would not fit an int32_t.
    const uint32_t heading = static_cast<uint32_t>(static_cast<int64_t>(radians * 683565275.5764316));
    // The offset centres the quadrants on the yaw. With yaw 0, a round flying along -x has heading
    // 0x80000000, giving 0x1FFFFFFE and quadrant 0; one flying along +x gives 0x9FFFFFFE and
    // quadrant 2.
    return (heading - static_cast<uint32_t>(person->yaw) - 0x60000002u) >> 30;
}

uint32_t class_SeverMask(int32_t kind) {
    // Each entry lists what goes along with the part, following the chain to its end: 5 takes 9
    // and 16, and 9 takes 16.
    static const uint32_t extra[14] = {0,       0x1E67C, 0x1E678, 0x1E670, 0x1E668, 0x10200, 0x8400,
                                       0x20800, 0x41000, 0x10000, 0x8000,  0x20000, 0x40000, 0x4000};
    if (kind <= 0 || kind >= 32) return 0;
    return (1u << kind) | (kind <= 13 ? extra[kind] : 0);
}

int32_t class_organic_event(DCB* o, int32_t event, int32_t) {
    if (!o) return 0;
    if (event == 4) killedByWord(o);
    else if (event == 1) organicHit(o);
    else o->class_state.decide_steps = 62;
    return 0;
}

int32_t class_plyr_event(DCB* o, int32_t event, int32_t) {
    if (!o || dead(o)) return 0;
    if (event == 1) {
        if (!(playerOwned(o) && !roundOf(round_GetHitInfo()))) organicHit(o);
    } else if (event == 4) {
        if (o->def) {
            if (SndTrigSet* set = wpnsnd_Find(o->def->sounddeath)) wsnd_PlayFrom(set, o->pos, o);
        }
        if (class_IsHost()) leaveSeat(o, localperson_State.object != nullptr);
    }
    if (o->hit_points <= 0) {
        // A death without a chosen reaction falls back to part 0, quadrant 0.
        if (o->goal_ref == 0) o->goal_ref = dcb_GetWeaponAnim(o, 0, 0, 1);
        o->flags |= kDeathAnimRequested;
        o->goal_id = o->goal_ref;
        o->orders = 0;
        leaveSeat(o, pureClient() || localperson_State.object != nullptr);
    }
    // Clears bits 0x12018100 and so keeps the 0x200 death request set just above.
    if (event != 1 && event != 3 && event != 4 && event != 5) o->flags &= 0xEDFE7EFFu;
    // A pure client advances the counters twice for each event, here and after the waypoint
    // records (128 steps an event); the host and single play once (64).
    if (pureClient()) class_AdvanceExtCounters(o, 64);
    noteWaypoints(o);
    class_AdvanceExtCounters(o, 64);
    return 0;
}

void class_AdvanceExtCounters(DCB* person, int32_t n) {
    if (!person) return;
    person->class_state.decide_steps = n;
    PersonExt* ext = person->person_ext;
    if (!ext) return;
    for (int32_t& c : ext->step_counters) c += n;
    for (int32_t& c : ext->step_countdowns) c = c - n < 0 ? 0 : c - n;
    if (ext->flags & kExtTargetInSight) {
        // Time in sight counts at three quarters: 64 steps add 48, while out of sight the full 64
        // are added. Each branch resets the other counter, so a regained or lost target starts
        // from zero.
        ext->sight_steps += (n + n / 2) / 2;
        ext->blind_steps = 0;
    } else {
        ext->sight_steps = 0;
        ext->blind_steps += n;
    }
}

int32_t dcb_FindNearestMarker(const DCB* object, int32_t path) {
    if (!object || !object->person_ext || path < 0 || path >= kMarkerPaths || !dcb_Arrays.markers) return 0;
    const MarkerPath& mp = world_State.markerPaths[path];
    int32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (int32_t i = 0; i < mp.count && i < kMarkerPathLength; ++i) {
        const int32_t m = mp.markers[i];
        if (m < 0 || m >= DCB_MARKERS) continue;
        const DCB& marker = dcb_Arrays.markers[m];
        int64_t d = 0;
        for (int a = 0; a < 3; ++a) {
            // Whole units keep the squares small: a difference stays within 2^16, so three squares
            // sum to less than 2^34. Fractions of a unit are lost, and markers that then tie go to
            // the later index.
            const int64_t v = (int64_t{marker.pos[a]} - object->pos[a]) >> 16;
            d += v * v;
        }
        if (d <= bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void class_SetTeamOrderLight(DCB* person, int32_t light) {
    static const char* const chatKeys[4] = {"STRMISC34", "STRMISC35", "STRMISC36", "STRMISC37"};
    static const char* const orderKeys[4] = {"L_NONE", "L_HPHF", "L_HPCM", "L_HP"};
    if (!person || !person->def || person->def->category != 3 || !person->person_ext) return;
    if (playerOwned(person) || person->side != 1 || light < 0 || light > 3) return;
    PersonExt* ext = person->person_ext;
    // A repeated light returns here, so the chat line appears only on a change.
    if (ext->order_light == light) return;
    ext->order_light = light;
    console_AddChatMessage(text_Get("Misc", chatKeys[light]), 0xFF00FF00u, 930);
    std::snprintf(ext->team_order_text, sizeof ext->team_order_text, "%s", text_Get("TeamOrders", orderKeys[light]));
}

void world_CopyVec3(int32_t* destination, const int32_t* source) {
    if (destination && source) std::memcpy(destination, source, 3 * sizeof(int32_t));
}
