/*
 * Turns a hit into velocity, burning and view feedback. world_ApplyKnockback does the main work:
 * it takes the direction from the source point to the object, applies burning first, then branches
 * on the knockback kind. world_SecondaryReaction stores a pending animation and hands its push to
 * that function, while world_NoteAttacker updates what the victim knows. Knockback and noting both
 * write the shared keylook_State, and only for the local player's person.
 */
#include "world/keylook.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/math.h"
#include "net/netmode.h"
#include "world/ammo_def.h"
#include "world/dcb.h"
#include "world/game_info.h"
#include "world/local_person.h"
#include "world/organic_move.h"
#include "world/person_ai_words.h"
#include "world/person_flags.h"

KeylookState keylook_State;

void keylook_Reset() { keylook_State = KeylookState{}; }

namespace {

constexpr int32_t kFacingAway = 0x3FFFFFC0;
constexpr int32_t kRisingLimit = 4096;
constexpr uint32_t kNoFriendlyShake = 0x200;
constexpr int32_t kShakeAmount = 0xA000;
constexpr uint32_t kPendingReaction = 0x400;  // flags: action_state holds a reaction to start

bool manning(const DCB* o) { return o->person_ext && (o->person_ext->flags & EXT_GUARD); }

// Adds (cos, sin) x scale >> 22 to the horizontal velocity.
void pushAlong(DCB* o, int32_t c, int32_t s, int32_t scale) {
    // The 64-bit product keeps the multiplication from overflowing; a c of 1 << 22 would add
    // exactly scale.
    o->vel[0] = static_cast<int32_t>(o->vel[0] + ((int64_t(c) * scale) >> 22));
    o->vel[1] = static_cast<int32_t>(o->vel[1] + ((int64_t(s) * scale) >> 22));
}

}  // namespace

void world_ApplyKnockback(DCB* object, int32_t burn, int32_t kind, int32_t x, int32_t y, int32_t z, DCB* attacker) {
    (void)z;
    if (!object) return;
    const double dx = double(object->pos[0]) - x, dy = double(object->pos[1]) - y;
    // The angle points away from the source. The step through int64 matters because converting a
    // negative double straight to unsigned is undefined.
    const uint32_t a = static_cast<uint32_t>(static_cast<int64_t>(std::atan2(dy, dx) * kRadiansToAngle));
    const int32_t off = static_cast<int32_t>(a - static_cast<uint32_t>(object->yaw));
    // Gives 3 when the yaw lies near the push direction, so the object has its back to the source,
    // and 4 otherwise.
    const int32_t f = std::llabs(int64_t(off)) < kFacingAway ? 3 : 4;
    const bool dead = (object->flags & DCB_DESTROYED) != 0;
    if (burn != 0 && !dead) {
        ai_BurnState(object) = static_cast<uint8_t>(burn);
        // Timer values are 1 for a player slot, 1 or 2 for a same-group attacker, and 36 or 48
        // otherwise.
        if (object->flags & DCB_PLAYER_SLOT) object->timer = 1;
        else if (attacker && attacker->group == object->group) object->timer = f / 2;
        else object->timer = 12 * f;
    }
    int32_t s = 0, c = 0;
    math_SinCosFast(a, &s, &c);
    switch (kind) {
    case kKnockBlast:
        // The upward speed limits stacking: from rest, one blast on a live object adds 5120 and
        // blocks the next until the speed drops below 4096.
        if (object->vel[2] >= kRisingLimit || manning(object)) return;
        object->vel[2] += dead ? 0x0A00 : 0x1400;
        pushAlong(object, c, s, dead ? 0x1200 : 0x2400);
        return;
    case kKnockPush:
        if (std::llabs(int64_t(object->vel[0])) + std::llabs(int64_t(object->vel[1])) >= kRisingLimit ||
            manning(object))
            return;
        pushAlong(object, c, s, dead ? 0x0900 : 0x2400);
        return;
    case kKnockViewShake: {
        if (object != localperson_State.object) return;
        const bool friendly =
            attacker == object || (attacker && attacker->group == object->group && attacker->side == object->side);
        int32_t rate;
        if (friendly) {
            if (server_IsNetworked() && (server_GameInfo.options & kNoFriendlyShake)) return;
            // Gives 352 for f = 3 and 264 for f = 4; the other branch gives 105 for both.
            rate = 32768 / (31 * f);
        } else {
            rate = (8192 * f) / ((310 * f) / 4);
        }
        keylook_State.hitFeedback.flash = 255;
        keylook_State.hitFeedback.shakeAmount = kShakeAmount;
        keylook_State.hitFeedback.shakeRate = rate;
        return;
    }
    case kKnockLightPush:
        if (object->vel[2] >= kRisingLimit || manning(object)) return;
        pushAlong(object, c, s, 0x0400);
        object->vel[2] += 0x0400;
        return;
    default: return;
    }
}

void world_NoteAttacker(DCB* person, const AmmoDef* ammo, DCB* attacker) {
    if (!person) return;
    if (ammo && ammo->knockback == kKnockViewShake && person == localperson_State.object)
        keylook_State.hitFeedback.flash = std::max(keylook_State.hitFeedback.flash, 128);
    // Self-inflicted hits stop here; a null attacker goes on and overwrites the noted one.
    if (attacker == person) return;
    ai_InCover(person) = 1;
    int32_t& alert = ai_AlertPasses(person);
    if (alert < 25) alert += 10;
    ai_NotedAttacker(person) = attacker;
}

void world_SecondaryReaction(DCB* person, int32_t animation, int32_t physics, const int32_t centre[3], DCB* source) {
    if (!person || !centre) return;
    if (animation != 0 && !(person->flags & DCB_DESTROYED)) {
        person->action_state = static_cast<int16_t>(animation);
        person->flags |= kPendingReaction;
    }
    world_ApplyKnockback(person, 0, physics, centre[0], centre[1], centre[2], source);
}
