// Character movement against objects.
//
// Two probe spheres stand on the mover's axis: the lower at lo + 1/16 above its position with
// half of lo as its pad, the upper reaching toward hi. Each neighbour's volumes push them out; a
// corner (still touching after the first push) averages the two passes horizontally.
#include "world/move.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "engine/math.h"
#include "engine/mission_clock.h"
#include "net/netmode.h"
#include "terrain/env.h"
#include "weapons/powerup.h"
#include "world/class_util.h"
#include "world/dcb.h"
#include "world/events.h"
#include "world/fall.h"
#include "world/game_info.h"
#include "world/game_type.h"
#include "world/ground.h"
#include "world/local_person.h"
#include "world/organic_move.h"
#include "world/person_flags.h"
#include "world/places.h"
#include "world/services.h"
#include "world/tick.h"
#include "world/volume.h"
#include "world/world_state.h"

namespace {

// Pad of both probes for a mover that began the step on a ladder, for one that has just mounted,
// and for another machine's player on the host.
constexpr int32_t kLadderPad = 0x6200;
constexpr int32_t kMinPad = 0x1800;
constexpr int32_t kHeadBumpVelocity = -167;
constexpr int32_t kHeadBumpSlow = 83;
constexpr uint32_t kLadderFacing = 0x2AAAAA80;     // 60 degrees
constexpr uint32_t kBlockedFacing = 0x5B05B00;     // 8 degrees
constexpr uint32_t kBlockedDirection = 0xAAAAAA0;  // 15 degrees
constexpr int64_t kPushDrift = 0x8000;             // how far the keep-apart pushes may carry a mover from its box

// "anim_idle", "anim_idle_2", "anim_idle_look", "anim_idle_2_look", "anim_guard", "anim_guard_attack"
// and "anim_guard_look".
bool idleAction(int32_t action) {
    static constexpr int32_t kIdle[] = {1, 2, 15, 16, 85, 99, 116};
    return std::find(std::begin(kIdle), std::end(kIdle), action) != std::end(kIdle);
}

// Actions during which a person is not pushed apart from others: washing, guarding, dragging and
// being dragged.
bool keptInPlace(int32_t action) {
    static constexpr int32_t kKept[] = {72, 85, 108, 109, 110};
    return std::find(std::begin(kKept), std::end(kKept), action) != std::end(kKept);
}

// Positions from a mission file may lie anywhere: sums are taken in 64 bits and kept in range.
int32_t clamped(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

bool alive(const DCB* p) { return !(p->flags & DCB_DESTROYED) && p->hit_points > 0; }

// Angle words wrap: a - b as the signed turn from b to a.
// The size of the turn from b to a.
uint32_t angleApart(int32_t a, int32_t b) {
    const int32_t t = organic::angleDiff(a, b);
    // Negating as unsigned keeps the half turn defined: INT32_MIN has no positive int32_t, but
    // here it gives 0x80000000.
    return t < 0 ? 0u - static_cast<uint32_t>(t) : static_cast<uint32_t>(t);
}

// Adds a neighbour's push into a pass total: a probe that entered from above is not lifted (and
// loses a smaller sideways push); one that hit an underside makes an airborne mover drop.
void takePush(DCB* m, int32_t push[4], bool seated, int64_t total[3]) {
    // Pushes are subtracted from the total, so a negative push[2] would raise the mover. {100,
    // -200, -400} is dropped whole, as 300 < 400; {300, -200, -400} keeps its sideways part, as
    // 500 is not below 400.
    if (push[2] < 0) {
        if (std::llabs(int64_t(push[0])) + std::llabs(int64_t(push[1])) < std::llabs(int64_t(push[2])))
            push[0] = push[1] = 0;
        push[2] = 0;
    }
    // A mover already falling at 167 or faster is left alone, so a bump never slows a fall. A
    // mostly vertical hit sets the speed outright; a glancing one takes 83 off per push, so from 0
    // three of them give -83, -166 and -249, and a fourth does nothing.
    if (!seated && push[2] > 0 && m->vel[2] > kHeadBumpVelocity && (m->flags & PERSON_AIRBORNE)) {
        if (push[2] > std::abs(push[0]) && push[2] > std::abs(push[1])) m->vel[2] = kHeadBumpVelocity;
        else m->vel[2] -= kHeadBumpSlow;
    }
    for (int a = 0; a < 3; ++a) total[a] -= push[a];
}

// Runs once per neighbour and step, so standing in a hazard keeps costing hit points. The bits add
// up until the mover is dead: with 5 left, light and medium give 4 and then -2, and heavy is
// skipped. The mover is recorded as its own attacker.
void hostTouches(DCB* m, DCB* n, uint32_t touch) {
    const int32_t before = m->hit_points;
    static constexpr struct {
        uint32_t bit;
        int32_t damage;
    } kHazards[] = {{TOUCH_HAZARD_LIGHT, 1}, {TOUCH_HAZARD_MEDIUM, 6}, {TOUCH_HAZARD_HEAVY, 50}};
    for (const auto& h : kHazards)
        if ((touch & h.bit) && m->hit_points > 0) {
            m->hit_points = static_cast<int16_t>(m->hit_points - h.damage);
            m->last_attacker = m;
        }
    // Set just on the step that takes the hit points from above 0 to 0 or less, so a body lying in
    // a hazard is not marked again.
    if (before > 0 && m->hit_points <= 0) m->flags |= MOVER_HAZARD_KILLED;
    const int32_t type = server_GameInfo.gameType;
    // alive() is asked after the damage above, so a mover killed by this neighbour's hazard cannot
    // capture with the same touch.
    if ((touch & TOUCH_CAPTURE) && n->def && (n->def->attributes & ITEMATTR_CHANGETEAM) && !mission_gameover &&
        alive(m) && gametype_HasTeams(type))
        events_TeamTouch(n, m->side, m);
}

// Keeps a mover on the ladder or puts it on one. The caller has cleared PERSON_ON_LADDER and
// passes the old state as onLadder; setting the flag again here is what keeps the mover on, and a
// step without a ladder touch lets it go.
void ladder(DCB* m, bool player, bool onLadder, int32_t pads[2]) {
    const VolumeQueryState& v = world_State.volumeState;
    const int64_t dz = int64_t(v.ladderPoint[2]) - m->pos[2];
    if (onLadder) m->flags |= PERSON_ON_LADDER;
    bool may = true;
    // dz is positive when the ladder point is above the mover. A player must then face within 60
    // degrees of the ladder; with the point below, any facing will do. In both cases the pitch
    // must be positive exactly when the point is higher.
    if (player) may = (dz < 0 || angleApart(m->yaw, v.ladderYaw) <= kLadderFacing) && ((m->pitch > 0) == (dz > 0));
    if (!onLadder && may) {
        m->pos[0] = v.ladderPoint[0];
        m->pos[1] = v.ladderPoint[1];
        // This is the caller's array, so the neighbours still to come and the second pass already
        // use the ladder pads.
        pads[0] = pads[1] = kLadderPad;
        m->flags |= PERSON_ON_LADDER;
        // Mounting from above steps down a whole unit, unless the mover is at or below the water;
        // otherwise it is raised by 0x5000, 5/16 of a unit.
        m->pos[2] = clamped(int64_t(m->pos[2]) + (dz < 0 && m->pos[2] > env_State.waterHeight ? -kFixOne : 0x5000));
    }
    if (!(m->flags & PERSON_ON_LADDER)) return;
    if (player) {
        // Closes a sixteenth of the remaining turn per step: a difference of 1600 gives 1608 / 16
        // = 100. The yaw gets the same step, so the player's own look offset from prev_pos[3]
        // survives.
        const int32_t step = static_cast<int32_t>((int64_t(organic::angleDiff(v.ladderYaw, m->prev_pos[3])) + 8) / 16);
        m->prev_pos[3] = organic::addAngle(m->prev_pos[3], step);
        m->yaw = organic::addAngle(m->yaw, step);
    } else {
        // Anyone but a player is turned to the ladder at once.
        m->look_yaw = m->heading = m->yaw = m->prev_pos[3] = v.ladderYaw;
    }
    // With prev_pos[3] this gives the direction in which world_MoveCharacter leans the lower probe
    // on the next step.
    m->prev_pos[4] = v.ladderPitch;
    int32_t s, c;
    math_SinCos(static_cast<uint32_t>(v.ladderYaw), &s, &c);
    for (int a = 0; a < 2; ++a) {
        const int64_t p = int64_t(m->pos[a]) + ((a == 0 ? c : s) >> 10);  // 1/16 toward the ladder
        // After the nudge, a 64th of the gap to the ladder's axis is closed, rounded by the 32: a
        // gap of 6400 moves the mover by 100.
        m->pos[a] = clamped(p + (int64_t(v.ladderPoint[a]) - p + 32) / 64);
    }
}

// Pushes the mover a quarter of the overlap away from another person standing close enough.
void pushFrom(DCB* m, const DCB* p, int32_t lo) {
    if (!p->def_index) return;
    const int64_t limit = (int64_t(m->radius) + p->radius) * 30 / 100;
    const int64_t dx = int64_t(m->pos[0]) - p->pos[0], dy = int64_t(m->pos[1]) - p->pos[1];
    if (std::llabs(dx) > limit || std::llabs(dy) > limit) return;
    // The mover was lowered by lo before the step, so lo is added back to compare standing
    // heights.
    if (std::llabs(int64_t(p->pos[2]) - m->pos[2] - lo) > limit || !alive(p)) return;
    const int64_t d = math_FastDistance(static_cast<int32_t>(std::llabs(dx)), static_cast<int32_t>(std::llabs(dy)), 0);
    if (d > limit) return;
    // For two people on the same spot atan2(0, 0) is 0, so the mover still gets a direction, along
    // +x.
    const uint32_t angle = math_RadiansToAngle(std::atan2(double(dy), double(dx)));
    int32_t s, c;
    math_SinCosFast(angle, &s, &c);
    const int64_t step = (limit - d) / 4;
    m->pos[0] = clamped(m->pos[0] + step * c / kRotOne);
    m->pos[1] = clamped(m->pos[1] + step * s / kRotOne);
}

void pushApart(DCB* m, int32_t lo) {
    DCB* people = dcb_Arrays.people;
    const int32_t count = dcb_Arrays.peopleCount;
    int32_t kept = 0, widest = 0;
    const PersonPlace* places = world_PeoplePlaces(&kept, &widest);
    int32_t i = 0;
    // The copy is optional: without it i stays 0 and the last loop reads every record.
    if (places) {
        // On the packed copy, against the widest limit any person gets, most people are passed by
        // without reading their records. (A body severed during the loop is missing from the
        // copy; it has no hit points, so pushFrom would pass it by too.)
        const int64_t reach = (int64_t(m->radius) + widest) * 30 / 100;
        int64_t mx = m->pos[0], my = m->pos[1];  // the mover's place, taken again after each push
        const auto visit = [&](int32_t k) {
            const PersonPlace& q = places[k];
            assert(&people[k] == m || !alive(&people[k]) ||
                   (q.used && q.x == people[k].pos[0] && q.y == people[k].pos[1] && q.radius == people[k].radius));
            // The reach test is a square and a little generous; pushFrom repeats the exact tests
            // on the record itself.
            if (!q.used || std::llabs(mx - q.x) > reach || std::llabs(my - q.y) > reach) return;
            if (&people[k] == m) return;
            pushFrom(m, &people[k], lo);
            mx = m->pos[0];
            my = m->pos[1];
        };
        // Only the entries filed near the mover, in slot order, while its pushes keep it within
        // kPushDrift of where it stood: any other entry is then beyond reach. Once it strays
        // further, every later entry is tested.
        const int32_t end = std::max(0, std::min(kept, count));
        const int64_t x0 = mx, y0 = my, box = reach + kPushDrift;
        const PlaceSet near = world_PlacesNear(x0 - box, y0 - box, x0 + box, y0 + box);
        int32_t at = near.next(0);
        for (; at < end; at = near.next(at + 1)) {
            visit(at);
            if (std::llabs(mx - x0) > kPushDrift || std::llabs(my - y0) > kPushDrift) {
                // Steps past the slot just visited, so the loop below does not push the mover from
                // the same person twice.
                ++at;
                break;
            }
        }
        for (; at < end; ++at) visit(at);
        // People past the end of the copy, when it holds fewer than count, are still handled by
        // the loop below.
        i = end;
    }
    // Without the copy every record is read; its place tests need only the record's first words,
    // so most people cost one cache line.
    for (; i < count; ++i)
        if (&people[i] != m) pushFrom(m, &people[i], lo);
}

}  // namespace

int32_t world_MoveCharacter(DCB* m, int32_t lo, int32_t hi) {
    if (!m) return 0;
    // A rider or a guard gets no head bumps and is not pushed apart from other people. A dead
    // rider no longer counts as seated.
    const bool seated =
        (m->riding && m->riding->def && m->hit_points > 0) || (m->person_ext && (m->person_ext->flags & EXT_GUARD));
    const bool player = (m->flags & DCB_PLAYER_SLOT) != 0;
    const bool onLadder = (m->flags & PERSON_ON_LADDER) != 0;
    const bool remote = server_IsNetworked() && server_IsHost() && player && m != localperson_State.object;

    if (!player) {
        // move_contact runs from 0 to 24 for a resting person: at 0 to 12 the step is worked, at
        // 13 to 24 it is skipped, then it starts again. Touching a solid resets it further down,
        // so someone leaning on a wall is worked every step.
        if (std::memcmp(m->pos, m->prev_pos, sizeof m->pos) == 0 || idleAction(m->goal_id)) {
            const uint8_t c = m->move_contact;
            if (c <= 12) {
                m->move_contact = static_cast<uint8_t>(c + 1);
            } else if (m->vel[0] == 0 && m->vel[1] == 0) {
                m->move_contact = c + 1 > 24 ? 0 : static_cast<uint8_t>(c + 1);
                // Takes back the vertical part of the caller's step so the sleeper does not sink.
                // Returning here leaves the flags and the published contact as they were; 0
                // reports it as on the ground.
                m->pos[2] = clamped(int64_t(m->pos[2]) - m->vel[2]);
                m->vel[2] = 0;
                return 0;
            }
        } else {
            m->move_contact = 0;
        }
    }

    // The place after the caller's step but before any push; the blocked test at the end compares
    // against it.
    const int32_t entry[2] = {m->pos[0], m->pos[1]};
    // These three describe the current step alone: the touches below set them again, and whatever
    // is no longer touched lapses.
    m->flags &= ~(uint32_t{DCB_IN_BUILDING} | PERSON_ON_LADDER | MOVER_ZONE_A);
    if (m == localperson_State.object) dcb_State.indoorFlags = 0;
    world_ResetVolumeState();
    world_State.moverIsPlayer = player ? 1 : 0;
    bool contact = false;

    if (m->neighbour_count > 0 && m->neighbours) {
        int32_t rUp = ((hi - lo) >> 1) + (lo >> 4);
        int32_t rLow = lo >> 1;
        // A short body gets a larger upper probe. With lo 0x8000 and hi 0xC000, rUp is 0x2800 and
        // the limit 0xE000 - 0x5000 = 0x9000, so rUp becomes 0x9000 and rLow 0x3000. With hi
        // 0x18000, rUp is 0x8800 and stays.
        const int32_t limit = std::max(0xE000 - 2 * rUp, 0x1000);
        if (rUp < limit) {
            rUp = limit;
            rLow -= 0x1000;
        }
        if (m->floor_word != 0) {
            int32_t s, c;
            math_SinCosFast(static_cast<uint32_t>(m->floor_word), &s, &c);
            // Widens the upper probe by 3/8 of the body's height times the sine of the angle: a
            // height of 0x10000 at sine 1/2 adds 0x3000.
            rUp += static_cast<int32_t>(std::llabs(((int64_t(s) * (int64_t(hi) - lo)) >> 22) * 3 / 8));
        }
        int32_t pads[2];
        if (onLadder || remote) {
            pads[0] = pads[1] = kLadderPad;
        } else {
            pads[0] = std::max(rLow, kMinPad);
            pads[1] = std::max(rUp, kMinPad);
        }
        const int64_t base = int64_t(m->pos[2]) + lo + 0x1000;
        // Taking lo >> 4 off again puts the upper centre half of hi - lo above the lower one,
        // unless rUp was replaced or widened above.
        int32_t probes[2][4] = {{m->pos[0], m->pos[1], clamped(base), 0},
                                {m->pos[0], m->pos[1], clamped(base + rUp - (lo >> 4)), 0}};
        // On a ladder the lower probe's 1/16 offset points along the stored yaw and pitch instead
        // of straight up; at pitch 0 it is the usual place.
        if (onLadder) {
            int32_t sy, cy, sp, cp;
            math_SinCos(static_cast<uint32_t>(m->prev_pos[3]), &sy, &cy);
            math_SinCos(static_cast<uint32_t>(m->prev_pos[4]), &sp, &cp);
            probes[0][0] = clamped(m->pos[0] + ((int64_t(cy) * sp) >> 32));
            probes[0][1] = clamped(m->pos[1] + ((int64_t(sy) * sp) >> 32));
            probes[0][2] = clamped(int64_t(m->pos[2]) + lo + (cp >> 10));
        }
        const int32_t mode = (remote ? int32_t(MOVER_REMOTE_ON_HOST) : 0) + (player ? int32_t(MOVER_PLAYER) : 0) +
                             (onLadder ? int32_t(MOVER_ON_LADDER) : 0);
        const bool host = class_IsHost();

        int64_t total1[3] = {0, 0, 0};
        for (int32_t i = 0; i < m->neighbour_count; ++i) {
            DCB* n = m->neighbours[i];
            if (!n) continue;
            int32_t push[4];
            uint32_t touch = 0;
            if (world_CollideVolumes(probes, pads, 2, n, push, &touch, mode)) {
                const uint32_t attributes = n->def ? n->def->attributes : 0;
                // Powerups and ITEMATTR_MOVECB objects react to the touch but do not push, so they
                // neither stop the mover nor count as contact.
                if (attributes & ITEMATTR_POWERUP) {
                    if (player) powerup_Touch(n, m);
                } else if (attributes & ITEMATTR_MOVECB) {
                    world_FlagTouch(m, n);
                } else {
                    takePush(m, push, seated, total1);
                    contact = true;
                }
            }
            // Outside the push test because touch bits matter even where nothing pushes. Damage
            // comes before the ladder and zone checks.
            if (host) hostTouches(m, n, touch);
            if ((touch & TOUCH_LADDER) && !(m->flags & DCB_DESTROYED) &&
                (onLadder || player || (m->person_ext && (m->person_ext->flags & EXT_LADDER_LINK))))
                ladder(m, player, onLadder, pads);
            if (touch & TOUCH_ZONE_A) m->flags |= MOVER_ZONE_A;
            if (touch & TOUCH_INTERIOR) {
                if (m == localperson_State.object) {
                    // The local person's flags are gathered over all neighbours, so one interior
                    // volume is enough whatever the others report.
                    dcb_State.indoorFlags |= world_State.volumeState.flags;
                    if (dcb_State.indoorFlags & 2) m->flags |= DCB_IN_BUILDING;
                } else if (world_State.volumeState.flags & 2) {
                    m->flags |= DCB_IN_BUILDING;
                }
            }
            if ((touch & TOUCH_PART) && n->event) n->event(n, OBJ_EVENT_TOUCHED, 0);
        }

        bool corner = false;
        int64_t total2[3] = {0, 0, 0};
        // The second pass tests from where the first would put the mover sideways; the probes'
        // height is left alone.
        if (contact) {
            for (auto& p : probes) {
                p[0] = clamped(p[0] + total1[0]);
                p[1] = clamped(p[1] + total1[1]);
            }
            for (int32_t i = 0; i < m->neighbour_count; ++i) {
                DCB* n = m->neighbours[i];
                // Powerups and flags had their turn in the first pass, and the touch bits found
                // here are dropped, so hazards and captures are not counted twice.
                if (!n || (n->def && (n->def->attributes & (ITEMATTR_POWERUP | ITEMATTR_MOVECB)))) continue;
                int32_t push[4];
                uint32_t touch = 0;
                if (world_CollideVolumes(probes, pads, 2, n, push, &touch, mode)) {
                    takePush(m, push, seated, total2);
                    corner = true;
                }
            }
        }
        // Between two walls the full pushes would throw the mover from one to the other: totals of
        // 400 and then -200 move it by 100. A climber takes the first pass alone.
        if (corner && !(m->flags & PERSON_ON_LADDER)) {
            m->pos[0] = clamped(m->pos[0] + (total1[0] + total2[0]) / 2);
            m->pos[1] = clamped(m->pos[1] + (total1[1] + total2[1]) / 2);
        } else {
            m->pos[0] = clamped(m->pos[0] + total1[0]);
            m->pos[1] = clamped(m->pos[1] + total1[1]);
        }
        // Height comes from the first pass alone, though a head bump in the second can still
        // change vel[2].
        m->pos[2] = clamped(m->pos[2] + total1[2]);
        std::memcpy(m->volume_hits, world_State.volumeState.hits, sizeof m->volume_hits);

        if (contact) {
            m->move_contact = 0;
            // Entry minus final place points against the net push, into the obstacle. Someone
            // heading along +x and pushed back by 0x800 gets direction 0, which matches the
            // heading, and sidestep counts one more blocked step.
            const int64_t ex = int64_t(entry[0]) - m->pos[0], ey = int64_t(entry[1]) - m->pos[1];
            const int32_t heading = m->heading;
            if (ex + ey != 0 && angleApart(heading, m->prev_pos[3]) <= kBlockedFacing) {
                const int32_t direction = static_cast<int32_t>(math_RadiansToAngle(std::atan2(double(ey), double(ex))));
                if (angleApart(direction, heading) <= kBlockedDirection) ++m->sidestep;
            }
        }
    }

    world_State.moveContact = contact ? 1 : 0;
    // People are kept apart only on steps without solid contact, so this shove is not added to a
    // push out of a wall.
    if (!contact && alive(m) && !seated && !keptInPlace(m->goal_id)) pushApart(m, lo);

    const int32_t z = m->pos[2];
    // The search starts from the height with lo added back, rounded up to a sixteenth: 0x12345
    // with lo 0x8000 gives 0x1A345, then 0x1B000. The real height is restored before the result is
    // taken.
    m->pos[2] = clamped((int64_t(z) + lo + 0xFFF) & ~int64_t(0xFFF));
    const int32_t ground = organic_FindGround(m, 0, 0, 0, 0x1000, 1);
    m->pos[2] = z;
    return clamped(int64_t(z) - ground);
}

void world_FlagTouch(DCB* person, DCB* object) {
    if (!class_IsHost() || !person || !object || (person->flags & DCB_DESTROYED)) return;
    if (!(person->person_flags & (0x80000u | 0x100000u))) return;
    const bool player = (person->flags & DCB_PLAYER_SLOT) != 0;
    // Comes before the flag rules: a player with free hands just picks up a takeable object, and
    // no flag event is raised here.
    if (player && !person->carried && object->def && (object->def->attributes & ITEMATTR_TAKEABLE)) {
        dcb_PickUpIfFree(person, object);
        return;
    }
    if (!player || !object->def) return;
    const auto take = [&] {
        if (person->carried) return;
        dcb_PickUpIfFree(person, object);
        events_FlagTaken(person, object);
        person->spawn_protection = 0;
    };
    const int32_t side = person->side;
    const int32_t id = object->def->id;
    if (id == kFlagSide1 || id == kFlagSide2) {
        // A player touching the flag of their own side sends it back; anyone else takes it.
        if (side == (id == kFlagSide1 ? 1 : 2)) {
            // Saved before dcb_SyncPosition, since the event needs the place where the flag was
            // lying.
            const int32_t before[3] = {object->pos[0], object->pos[1], object->pos[2]};
            if (dcb_SyncPosition(object)) events_FlagReturned(person, object, before);
        } else {
            take();
        }
        return;
    }
    if (id == kFlagNeutral) {
        take();
        return;
    }
    // Bases: the side that scores there and the flags it may bring.
    bool scores = false;
    DCB* carried = person->carried;
    // 0 stands for no usable flag: nothing carried, or a carried object without a definition.
    const int32_t flag = carried && carried->def ? carried->def->id : 0;
    switch (id) {
    case kFlagBaseSide1:
        // In GAMETYPE_FLAGMATCH this one base serves every side; the other bases insist on their
        // own.
        scores = (side == 1 || server_GameInfo.gameType == GAMETYPE_FLAGMATCH) &&
                 (flag == kFlagSide2 || flag == kFlagNeutral);
        break;
    case kFlagBaseSide2: scores = side == 2 && (flag == kFlagSide1 || flag == kFlagNeutral); break;
    case kFlagBaseSide3: scores = side == 3 && flag == kFlagNeutral; break;
    case kFlagBaseSide4: scores = side == 4 && flag == kFlagNeutral; break;
    default: return;
    }
    // At a base, a carried object that has lost its definition is unlinked from both ends and
    // scores nothing.
    if (carried && !carried->def) {
        carried->rider = nullptr;
        person->carried = nullptr;
        return;
    }
    if (scores) events_FlagCaptured(person, carried);
}
