// What the local player sees of their own soldier: the scope and raise movers of the first-person
// weapon, zero and zoom, the screen effect levels after hits, the markers and waypoints, and the
// per-frame upkeep of all of these.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "character/cmd_game.h"
#include "character/cmdact.h"
#include "character/combat.h"
#include "character/console.h"
#include "character/local_player.h"
#include "character/organic.h"
#include "character/person_state.h"
#include "character/player.h"
#include "character/player_optics.h"
#include "character/player_route.h"
#include "character/player_signals.h"
#include "engine/bytes.h"
#include "engine/math.h"
#include "engine/mission_clock.h"
#include "engine/wsnd.h"
#include "frontend/controls.h"
#include "gfx/face.h"
#include "hud/hud.h"
#include "mission/session.h"
#include "net/netmode.h"
#include "terrain/trn.h"
#include "weapons/launch.h"
#include "weapons/weapondef.h"
#include "weapons/wpnplayer.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/action.h"
#include "world/dcb.h"
#include "world/game_info.h"
#include "world/game_type.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace {

// Both counts are mover steps, and player_Frame makes one step per call, so scoping takes 15
// frames and raising or lowering 31.
constexpr int32_t kScopeSteps = 15;
constexpr int32_t kRaiseSteps = 31;
// The end of a lowering and the start of a raise. It must not be all zeros, because
// player_MoverStart refuses such a point.
constexpr int32_t kLoweredPoint[3] = {-100, -20, -300};
constexpr int32_t kWaypointItemId = 6089;
constexpr uint32_t kAimFlag = 0x8000000;
constexpr uint32_t kNoCTool = ITEMATTR_NOTOOL;
constexpr int32_t kPainGesture = 6;
constexpr int32_t kPainFrames = 10;

// Mover offsets are measured from this point, so a weapon resting here has an offset of zero.
const int32_t* hipPoint(const WeaponDef* w) { return w->currentViewPos; }
const int32_t* scopePoint(const WeaponDef* w) { return w->targetViewPos; }

bool allZero(const int32_t v[3]) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }

// Decays a level by `step` a frame; at or below `floor` it becomes 0.
void decayLevel(int32_t& level, int32_t step, int32_t floor) { level = level <= floor ? 0 : level - step; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Movers

void player_MoverStart(ViewMover* m, int32_t steps, const int32_t from[3], const int32_t to[3]) {
    // An all-zero point counts as not given. A refused start leaves the mover as it was, including
    // a movement that is still running.
    if (!m || allZero(to) || steps <= 0) return;
    if (allZero(from)) return;
    for (int32_t i = 0; i < 3; ++i) {
        m->target[i] = to[i];
        // The change is from minus to, and player_MoverStep subtracts it: from 30 to 0 in 15 steps
        // it is 2, giving 28, 26 and so on down to 0.
        m->change[i] = static_cast<float>(from[i] - to[i]) / static_cast<float>(steps);
        m->current[i] = static_cast<float>(from[i]);
    }
    // With equal points every change is 0. The mover still becomes active and finishes on its
    // first step, so the completion work in player_Frame is done all the same.
    m->active = true;
}

void player_MoverStep(ViewMover* m) {
    if (!m) return;
    const WeaponDef* w = m->owner ? m->owner->def : nullptr;
    // Without an owner's weapon there is no hip point to measure from, so the mover just ends.
    // stepMover treats this as a finish too.
    if (!w || (m->change[0] == 0 && m->change[1] == 0 && m->change[2] == 0)) {
        m->active = false;
        return;
    }
    for (int32_t i = 0; i < 3; ++i) {
        if (m->change[i] == 0) continue;
        m->current[i] -= m->change[i];
        const float left = m->current[i] - static_cast<float>(m->target[i]);
        // When less than one step is left, the axis is set exactly on its target and stopped,
        // which removes rounding error. The comparison is strict: with a change of 2 and 2 left,
        // one more step is made, so 30 to 0 takes the full 15 steps.
        if (std::abs(m->change[i]) > std::abs(left)) {
            m->current[i] = static_cast<float>(m->target[i]);
            m->change[i] = 0;
        }
    }
    // The offset is the distance from the hip point in 1/256 units: a hip value of 10 and a
    // current value of 12.5 give 640.
    for (int32_t i = 0; i < 3; ++i)
        player_State.local.moverOffset[i] =
            static_cast<int32_t>((m->current[i] - static_cast<float>(hipPoint(w)[i])) * 256.0f);
    // Arrived: the mover is done on the step it reaches its target.
    if (m->change[0] == 0 && m->change[1] == 0 && m->change[2] == 0) m->active = false;
}

// Stops any scope movement and drops its completion callback, so a callback left from before
// cannot run after the reset.
void player_ResetScopeMover() {
    player_State.local.scopeMover = player_State.local.scopeMoverSaved;
    player_State.local.scopingTarget = false;
    wpnplayer_SetScopeState(0);
    player_State.local.atHip = true;
    player_State.local.scopedSlot = nullptr;
    player_State.local.scopeDone = nullptr;
}

void player_ResetRaiseMover() {
    player_State.local.raiseMover = player_State.local.raiseMoverSaved;
    player_State.local.raiseDone = nullptr;
}

void player_StartRaise(bool raise) {
    InventorySlot* s = player_CurrentSlot();
    ViewMover& m = player_State.local.raiseMover;
    m.owner = s;
    // 0 while raising and 1 while lowering. It is set before the weapon test, so it changes even
    // with empty hands.
    player_State.local.raiseState = !raise;
    const WeaponDef* w = s ? s->def : nullptr;
    if (!w) return;
    // A weapon with the always-draw flag comes up in a single step. Lowering takes the full count
    // for every weapon and starts from viewPos, not from the hip point.
    if (raise) player_MoverStart(&m, (w->flags & kPlayerWpnAlwaysDraw) ? 1 : kRaiseSteps, kLoweredPoint, hipPoint(w));
    else player_MoverStart(&m, kRaiseSteps, w->viewPos, kLoweredPoint);
}

// ---------------------------------------------------------------------------------------------
// Scope, zero, zoom

namespace {
// Starts the scope mover toward the eye (in) or the hip (out).
void moveScope(bool in, int32_t steps) {
    const WeaponDef* w = player_CurrentWeaponDef();
    if (!w) return;
    // The owner must be set, because player_MoverStep stops a mover whose owner has no weapon.
    player_State.local.scopeMover.owner = player_CurrentSlot();
    if (in) player_MoverStart(&player_State.local.scopeMover, steps, hipPoint(w), scopePoint(w));
    else player_MoverStart(&player_State.local.scopeMover, steps, scopePoint(w), hipPoint(w));
}
}  // namespace

// Works only for weapons with a scope or sights and ignores the key while the scope mover runs, so
// one movement ends before the next begins.
void player_ToggleScope() {
    const WeaponDef* w = player_CurrentWeaponDef();
    if (!w || !(w->flags & (kPlayerWpnScoped | kPlayerWpnSighted)) || player_State.local.scopeMover.active) return;
    if (wpnplayer_State.scopeState) {
        // If player_ScopeMovement has already brought the weapon to the hip, one step is enough.
        // The scope state drops to 0 at once when scoping out.
        moveScope(false, player_State.local.atHip ? 1 : kScopeSteps);
        player_State.local.scopingTarget = false;
        wpnplayer_SetScopeState(0);
        player_State.local.atHip = true;
    } else {
        // The scope state is not set here: player_Frame sets it to 1 when the mover finishes,
        // going by scopingTarget. Until then the weapon does not count as scoped in.
        player_State.local.scopingTarget = true;
        moveScope(true, kScopeSteps);
        player_State.local.atHip = false;
    }
}

int32_t player_IsScopedIn() {
    const WeaponDef* w = player_CurrentWeaponDef();
    return w && (w->flags & kPlayerWpnScoped) ? wpnplayer_State.scopeState : 0;
}

// The counterpart of player_IsScopedIn for weapons with the sighted flag. Both read the same scope
// state and differ only in the weapon flag they ask for.
int32_t player_IsSightedIn() {
    const WeaponDef* w = player_CurrentWeaponDef();
    return w && (w->flags & kPlayerWpnSighted) ? wpnplayer_State.scopeState : 0;
}

void player_AdjustScopeZero(int32_t d) {
    if (optics_IsActive()) player_StepZero(player_CurrentSlot(), d);
}

// Moves the zero by d steps, aims the weapon again and turns the player's pitch to match. Returns
// false, without a click, when the step does not change or the weapon has no zero steps.
bool player_StepZero(InventorySlot* s, int32_t d) {
    const WeaponDef* w = s ? s->def : nullptr;
    if (!w || w->maxZeroStep == 0 || !localperson_State.object) return false;
    // Step -1 is the automatic zero. It can be reached outside network games or when the game's
    // option allows it; otherwise 0 is the lowest step.
    const bool automatic = !server_IsNetworked() || (server_GameInfo.options & 0x10000);
    int32_t zero = s->zeroStep + d;
    if (zero > w->maxZeroStep) zero = w->maxZeroStep;
    if (zero < (automatic ? -1 : 0)) zero = automatic ? -1 : 0;
    if (zero == s->zeroStep) return false;
    s->zeroStep = static_cast<int8_t>(zero);
    wsnd_Play2D(player_State.local.zeroClick);
    const int32_t before = s->zeroAngle;
    // The range is in 16.16 and computed in 64 bits: a step length of 100 at step 3 gives 300
    // units, or 19660800. From 32768 units on it would not fit into 32 bits, hence the upper
    // limit.
    int64_t range = int64_t{w->zeroStepLength} * zero * 65536;
    if (range > INT32_MAX) range = INT32_MAX;
    if (range < 0) range = 0;
    s->zeroAngle = zero < 0 ? 0 : wpn_ElevationForRange(w, static_cast<int32_t>(range), nullptr);
    DCB* me = localperson_State.object;
    // Only the difference between the new and the old angle is added, so stepping up and back
    // returns the pitch to where it was. Unsigned arithmetic lets the angle wrap round.
    me->pitch = static_cast<int32_t>(static_cast<uint32_t>(me->pitch) + static_cast<uint32_t>(s->zeroAngle - before));
    return true;
}

void player_ZoomStep(int32_t direction) {
    InventorySlot* s = player_CurrentSlot();
    if (!optics_IsActive() || !s || !s->def || direction == 0) return;
    const int32_t max = s->def->maxMagnification;
    const int32_t level = s->magnification;
    int32_t next;
    // Steps of 2, held between 2 and the maximum: with a maximum of 9, going up from 8 gives 9,
    // and going down from 5 gives 3 and then 2.
    if (direction > 0) next = level + 2 < max ? level + 2 : max;
    else next = level >= 4 ? (level - 2 < max ? level - 2 : max) : 2;
    // At either end the level stays the same and no click is played.
    if (next == level) return;
    s->magnification = next;
    wsnd_Play2D(player_State.local.zoomClick);
}

// Takes a scoped weapon from the eye while the player moves and brings it back when they stop. A
// call during a running movement is ignored, so the caller has to repeat it.
void player_ScopeMovement(bool moving) {
    const WeaponDef* w = player_CurrentWeaponDef();
    if (!w || !(w->flags & kPlayerWpnScoped) || player_State.local.scopeMover.active) return;
    // scopeState and scopingTarget are left alone here. When this mover finishes, player_Frame
    // therefore sets the state to 1 again, and the second branch can tell that the weapon should
    // return to the eye.
    if (moving && wpnplayer_State.scopeState && !player_State.local.atHip) {
        moveScope(false, kScopeSteps);
        player_State.local.atHip = true;
    } else if (!moving && wpnplayer_State.scopeState && player_State.local.atHip) {
        moveScope(true, kScopeSteps);
        player_State.local.atHip = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Eye, sway, damage

void player_GetEyePose(PosRecord* out, DCB* p, const PosRecord* given) {
    if (!out) return;
    // A given pose is used as it is, before the person is looked at, so p may then be null.
    if (given) {
        *out = *given;
        return;
    }
    *out = PosRecord{};
    if (!p) return;
    // Someone riding an object with this attribute looks from that object's launch point instead
    // of from their own body.
    if (p->riding && p->riding->def && (p->riding->def->attributes & kNoCTool)) {
        wpn_GetLaunchPoint(out, 0, nullptr, p->riding, nullptr, nullptr);
        return;
    }
    *out = {static_cast<int32_t>(int64_t{p->pos[0]} + p->body_box[0]),
            static_cast<int32_t>(int64_t{p->pos[1]} + p->body_box[1]),
            static_cast<int32_t>(int64_t{p->pos[2]} + p->body_box[2]),
            p->yaw,
            static_cast<int32_t>(static_cast<uint32_t>(p->pitch) + static_cast<uint32_t>(person_KickPitch(p))),
            p->roll};
}

namespace {
// Set apart from the world generators' mission seeds, so the view's series is not one of theirs.
constexpr uint32_t kViewSeed = 0x6A09E667u;
}  // namespace

// The same seed gives the same series of sway directions again.
void player_SeedView(uint32_t seed) { player_State.viewRandom = seed ^ kViewSeed; }

// A random direction (a 16-bit random angle) as its 10.22 sine and cosine times 8.
void player_RandomSway() {
    // Moving the 16 bits to the top half spreads them over the whole 32-bit circle: 0x4000 becomes
    // 0x40000000, a quarter turn.
    const uint32_t angle = (math_RandStep(&player_State.viewRandom) & 0xFFFF) << 16;
    int32_t sine = 0, cosine = 0;
    math_SinCos(angle, &sine, &cosine);
    player_State.local.sway[0] = sine * 8;
    player_State.local.sway[1] = cosine * 8;
}

bool player_GetSwayOffsets(int32_t* yawOffset, int32_t* pitchOffset) {
    // Two zeros are the only mark for no sway. A random direction cannot look like that, as sine
    // and cosine are never both zero. The outputs are not written in that case.
    if (player_State.local.sway[0] == 0 && player_State.local.sway[1] == 0) return false;
    *yawOffset = player_State.local.sway[0];
    *pitchOffset = player_State.local.sway[1];
    return true;
}

void player_ClearViewState() { player_State.local.sway[0] = player_State.local.sway[1] = 0; }

void player_FlashDamage(const DCB* source, const int32_t position[3]) {
    // Hits add up but stop at 255: three in quick succession give 120, 240 and 255. player_Frame
    // takes off 2 a frame, so a single hit fades in 60 frames.
    player_State.local.redFlash = player_State.local.redFlash + 120 > 255 ? 255 : player_State.local.redFlash + 120;
    player_State.local.shake = player_State.local.shake + 10 > 255 ? 255 : player_State.local.shake + 10;
    // The last argument is 255 only for damage the player did to themselves; an unknown source
    // counts as someone else.
    hud_AddDamageIndicator(const_cast<DCB*>(source), position, source && source == localperson_State.object ? 255 : 0);
    ++player_State.combatRecord.flashes;
    // The face shows pain for a while.
    if (FaceAttachment* face = localperson_State.object ? face_Get(localperson_State.object->face_handle) : nullptr) {
        face->queued = kPainGesture;
        face->queuedCount = kPainFrames;
    }
}

// ---------------------------------------------------------------------------------------------
// Markers

void player_SetCurrentMarker(DCB* object) {
    const DCB* me = localperson_State.object;
    // A player of another side is refused and the old marker stays. Null is accepted and clears
    // the current marker.
    if (object && (object->flags & DCB_PLAYER_SLOT) && me && object->side != me->side) return;
    player_State.local.markers[0] = object;
}

namespace {
// Places count from 1, since entry 0 holds the current marker. 0 means null or not listed.
int32_t markerPosition(const DCB* m) {
    for (int32_t i = 1; m && i <= player_State.local.markerCount; ++i)
        if (player_State.local.markers[i] == m) return i;
    return 0;
}

bool hasItem(const DCB* m) { return m && m->def; }

// Steps from the current marker's position in direction d to the next entry that `accept` takes;
// null when none does.
template <typename Accept>
DCB* stepMarker(int32_t d, Accept accept) {
    const int32_t n = player_State.local.markerCount;
    if (n < 1) return nullptr;
    int32_t at = markerPosition(player_State.local.markers[0]);
    // Tries each listed entry at most once, the current one last: with four entries at place 4,
    // going forward tries 1, 2, 3, 4. From an unlisted marker, forward starts at the first entry
    // and backward at the last.
    for (int32_t k = 0; k < n; ++k) {
        at = d > 0 ? (at >= n ? 1 : at + 1) : (at <= 1 ? n : at - 1);
        if (accept(player_State.local.markers[at])) return player_State.local.markers[at];
    }
    return nullptr;
}
}  // namespace

DCB* player_CurrentMarker(int32_t* number) {
    // Entry 0 may hold an object that is not in the list, for example one set by
    // player_SetRouteTarget; then the number is 0 and the answer null.
    DCB* current = player_State.local.markers[0];
    *number = markerPosition(current);
    return *number ? current : nullptr;
}

void player_CycleMarker(int32_t d) {
    if (player_State.local.markerCount < 2 || d == 0) return;
    bool any = false;
    for (int32_t i = 1; i <= player_State.local.markerCount; ++i) any = any || hasItem(player_State.local.markers[i]);
    // When no listed marker has an item any more, the whole list is dropped.
    if (!any) {
        player_State.local.markerCount = 0;
        player_State.local.markers[0] = nullptr;
        return;
    }
    const int32_t type = server_GameInfo.gameType;
    const bool objectiveGame =
        server_IsNetworked() && (type == GAMETYPE_SEARCH_AND_DESTROY || type == GAMETYPE_ATTACK_AND_DEFEND);
    DCB* next = stepMarker(d, [&](DCB* m) {
        if (!hasItem(m)) return false;
        // An objective with no hit points left is passed over the first time and remembered in
        // lastSteppedMarker; when the search meets that same one again, it is accepted.
        if (objectiveGame && (m->def->attributes & ITEMATTR_SND) && m->hit_points <= 0 &&
            m != player_State.local.lastSteppedMarker) {
            player_State.local.lastSteppedMarker = m;
            return false;
        }
        return true;
    });
    if (next) player_State.local.markers[0] = next;
}

int32_t player_ListMissionWaypoints() {
    LocalPlayer& l = player_State.local;
    l.markerCount = 0;
    l.markers[0] = nullptr;
    // The old bindings belong to the old list entries by index, so they must go together with the
    // list.
    for (PlayerState::NavEntry& e : player_State.nav) e = {};
    constexpr int32_t kCapacity = kPlayerMarkerEntries - 1;
    int32_t n = 0;
    // One entry less than the array holds, because entry 0 is kept for the current marker. Further
    // waypoints are left out.
    for (int32_t i = 0; dcb_Arrays.markers && i < dcb_Arrays.markerCount && n < kCapacity; ++i) {
        DCB* m = &dcb_Arrays.markers[i];
        if (!m->def_index || !m->def || m->def->id != kPlayerWaypointItem || !m->mission_bytes[1]) continue;
        l.markers[++n] = m;
    }
    // In the order of their waypoint ids; markers of one id keep the mission's order.
    std::stable_sort(l.markers + 1, l.markers + 1 + n,
                     [](const DCB* a, const DCB* b) { return a->goal_id < b->goal_id; });
    // The count must be set before the loop below: player_NavBind ignores an index beyond the
    // listed markers, so with the old count of 0 nothing would be bound.
    l.markerCount = n;
    for (int32_t i = 0; i < n; ++i) {
        // Navigation entries count from 0 and markers from 1, so entry i belongs to marker i + 1.
        const int32_t link = l.markers[i + 1]->waypoint_link;
        player_NavBind(i, link > 0 ? link : 0, 0);
    }
    return n;
}

int32_t player_SetRouteTarget(DCB* object) {
    if (!object) return 0;
    const DCB* me = localperson_State.object;
    DCB* people = dcb_Arrays.people;
    // A person is recognised by the address lying inside the people array, unlike in
    // player_SetCurrentMarker, which goes by a flag.
    const bool person = people && object >= people && object < people + DCB_PEOPLE;
    if (person && me && object->side != me->side) return 0;
    player_State.local.markers[0] = object;
    return 1;
}

DCB* const* player_RouteEntries(int32_t* count) {
    const int32_t listed = std::clamp(player_State.local.markerCount, 0, kPlayerMarkerEntries - 1);
    // With three listed markers and no target the count is 4 and the first entry is null, so
    // callers must expect a null target.
    const int32_t n = player_State.local.markers[0] || listed ? listed + 1 : 0;
    if (count) *count = n;
    return n ? player_State.local.markers : nullptr;
}

// ---- The navigation waypoint list: the listed markers, 0-based ----

namespace {
// Clamping the count keeps every index built from it inside the marker array.
int32_t navListed() { return std::clamp(player_State.local.markerCount, 0, kPlayerMarkerEntries - 1); }
PlayerState::NavEntry* navEntry(int32_t i) { return i >= 0 && i < navListed() ? &player_State.nav[i] : nullptr; }
}  // namespace

int32_t player_NavCount() { return navListed(); }
int32_t player_NavBoundEvent(int32_t i) { return navEntry(i) ? navEntry(i)->event : 0; }
int32_t player_NavChained(int32_t i) { return navEntry(i) ? navEntry(i)->chained : 0; }
int32_t player_NavDone(int32_t i) { return navEntry(i) ? navEntry(i)->done : 0; }

void player_NavSetDone(int32_t i) {
    if (PlayerState::NavEntry* e = navEntry(i)) e->done = 1;
}

void player_NavBind(int32_t i, int32_t event, int32_t chained) {
    // The event is cut to 16 bits and any non-zero chained value is stored as 1.
    if (PlayerState::NavEntry* e = navEntry(i)) *e = {static_cast<uint16_t>(event), uint8_t(chained != 0), 0};
}

int32_t player_NavCurrent() {
    // 0 stands both for the first entry and for a current marker outside the list.
    const int32_t at = markerPosition(player_State.local.markers[0]);
    return at > 0 ? at - 1 : 0;
}

void player_NextWaypoint(int32_t direction) {
    const int32_t n = navListed();
    if (n < 1 || direction == 0) return;
    const int32_t at = markerPosition(player_State.local.markers[0]);
    // From an unlisted marker both directions start at the first entry. Unlike player_CycleMarker,
    // this takes the neighbouring entry without testing it for an item; with one entry it comes
    // back to itself.
    const int32_t next = at == 0 ? 1 : direction > 0 ? (at >= n ? 1 : at + 1) : (at <= 1 ? n : at - 1);
    player_State.local.markers[0] = player_State.local.markers[next];
}

void player_NavNext() { player_NextWaypoint(1); }

void player_CycleObjective(int32_t d) {
    if (player_State.local.markerCount < 2 || !localperson_State.object || d == 0) return;
    const int32_t type = server_GameInfo.gameType;
    const int32_t side = localperson_State.object->side;
    // The choices below exist only for sides 1 and 2.
    if (side != 1 && side != 2) return;
    DCB* next = nullptr;
    if (type == GAMETYPE_SEARCH_AND_DESTROY || type == GAMETYPE_ATTACK_AND_DEFEND) {
        // The player steps through the objectives of the opposing side. When none matches, the
        // current marker stays.
        const int32_t wanted = side == 1 ? 2 : 1;
        next = stepMarker(
            d, [&](DCB* m) { return hasItem(m) && (m->def->attributes & ITEMATTR_SND) && m->side == wanted; });
    } else if (type == GAMETYPE_CAPTURE_THE_FLAG) {
        const int32_t id = side == 1 ? 4093 : 4091;
        next = stepMarker(d, [&](DCB* m) { return hasItem(m) && m->def->id == id; });
    }
    if (next) player_State.local.markers[0] = next;
}

namespace {
// The nearest listed marker (fast distance in x and y) that `accept` takes.
template <typename Accept>
void markNearest(Accept accept) {
    const int32_t type = server_GameInfo.gameType;
    if (!gametype_HasFlagBases(type) || player_State.local.markerCount < 2 || !localperson_State.object) return;
    DCB* best = nullptr;
    int64_t bestDistance = 0;
    for (int32_t i = 1; i <= player_State.local.markerCount; ++i) {
        DCB* m = player_State.local.markers[i];
        if (!hasItem(m) || !accept(m)) continue;
        // Differences are taken in 64 bits, as two far positions can differ by more than 32 bits
        // hold.
        const int64_t dx = std::llabs(int64_t{m->pos[0]} - localperson_State.object->pos[0]);
        const int64_t dy = std::llabs(int64_t{m->pos[1]} - localperson_State.object->pos[1]);
        // The larger distance plus half the smaller, which saves a square root: 30 and 40 give 55
        // where the true distance is 50.
        const int64_t d = dx > dy ? dx + dy / 2 : dy + dx / 2;
        // On equal distances the marker listed first is kept.
        if (!best || d < bestDistance) best = m, bestDistance = d;
    }
    if (best) player_State.local.markers[0] = best;
}
}  // namespace

void player_MarkNearestBase() {
    if (!localperson_State.object) return;
    // Indexed by side. Entry 0 is only a filler, as the test below lets through sides 1 to 4.
    static constexpr int32_t kBase[5] = {0, 4098, 4100, 4103, 4102};
    const int32_t side = localperson_State.object->side;
    if (side < 1 || side > 4) return;
    markNearest([&](DCB* m) { return m->def->id == kBase[side]; });
}

void player_MarkNearestFlag() {
    if (!localperson_State.object) return;
    const int32_t side = localperson_State.object->side;
    if (side != 1 && side != 2) return;
    const int32_t id = side == 1 ? 4093 : 4091;
    // A flag whose held flag is set is passed over; the ids per side are the same as in
    // player_CycleObjective.
    markNearest([&](DCB* m) { return !(m->flags & DCB_HELD) && m->def->id == id; });
}

DCB* player_AddWaypoint(int32_t x, int32_t y, const char* name, DCB* sender) {
    if (!dcb_Arrays.waypoints) return nullptr;
    // Without the waypoint item the call ends here, before any earlier copy is removed.
    const int32_t defIndex = itemdef_FindById(kWaypointItemId);
    ItemDef* def = itemdef_Get(defIndex);
    if (defIndex <= 0 || !def) return nullptr;
    char label[16];
    str_Copy(label, sizeof label, name && name[0] ? name : "Unknown");
    // Earlier copies of the same waypoint go first.
    for (int32_t i = 0; i < DCB_WAYPOINTS; ++i) {
        DCB* w = &dcb_Arrays.waypoints[i];
        // A copy has the same sender, the same place and the same name without regard to case. The
        // name is compared after being cut to the label's 16 bytes, so sending a long name twice
        // still matches.
        if (w->def_index && w->parent == sender && w->pos[0] == x && w->pos[1] == y &&
            strcasecmp(w->name, label) == 0) {
            // The live flag is cleared while the record is still filled in; the reset follows.
            dcb_ClearLiveFlag(w);
            *w = DCB{};
        }
    }
    // A free slot first: a full array places nothing and marks nothing live.
    DCB* w = nullptr;
    for (int32_t i = 0; i < DCB_WAYPOINTS && !w; ++i)
        if (!dcb_Arrays.waypoints[i].def_index) w = &dcb_Arrays.waypoints[i];
    if (!w) return nullptr;
    *w = DCB{};
    w->def_index = defIndex;
    w->def = def;
    w->pos[0] = x;
    w->pos[1] = y;
    // Callers give only x and y, so the height is taken from the terrain.
    w->pos[2] = trn_GetHeightSmooth(x, y);
    str_Copy(w->name, sizeof w->name, label);
    w->parent = sender;
    w->mission_id = 3;
    w->side = 0;
    dcb_SetLiveFlag(w);
    // Waypoints the player set themselves, or that have no sender, are not announced in the chat.
    if (sender && sender != localperson_State.object) {
        char text[128];
        str_Format(text, sizeof text, "Waypoint \"%s\" received from %s.", label, sender->name);
        console_AddChatMessage(text, 0xFFFFFFFFu, 930);
    }
    return w;
}

void player_ToggleOverlayMenu() {
    if (!localperson_State.object) return;
    if (fe_IsIngameMenuOpen()) fe_CloseIngameMenu();
    else fe_OpenIngameMenu("kqvovrly.mnu", fe_IngameLoadoutInit);
}

// ---------------------------------------------------------------------------------------------
// Per frame

namespace {
// Steps a running mover; when it finishes its completion callback runs once and is cleared.
// True on the step it finished.
bool stepMover(ViewMover& m, void (*&done)()) {
    if (!m.active) return false;
    player_MoverStep(&m);
    if (m.active) return false;
    if (void (*callback)() = done) {
        // Cleared before the call, so that a callback may set a new one without losing it.
        done = nullptr;
        callback();
    }
    return true;
}
}  // namespace

void player_Frame() {
    // Without a local person nothing here moves on: movers, flashes and the countdown all stand
    // still.
    DCB* p = localperson_State.object;
    if (!p) return;
    // 1. A sidearm follows the aim flag.
    const WeaponDef* w = player_CurrentWeaponDef();
    // A change of the aim flag during a movement waits until the mover has finished. atHip
    // switches when a movement starts, so each change starts only one.
    if (w && w->category == 2 && !player_State.local.scopeMover.active) {
        if ((p->flags & kAimFlag) && player_State.local.atHip) {
            player_State.local.scopingTarget = true;
            moveScope(true, kScopeSteps);
            player_State.local.atHip = false;
        } else if (!(p->flags & kAimFlag) && !player_State.local.atHip) {
            player_State.local.scopingTarget = false;
            moveScope(false, kScopeSteps);
            player_State.local.atHip = true;
        }
    }
    // 2. The movers.
    if (stepMover(player_State.local.scopeMover, player_State.local.scopeDone))
        wpnplayer_SetScopeState(player_State.local.scopingTarget ? 1 : 0);
    // Both movers write the same moverOffset. The raise mover steps second, so its offset counts
    // when both run.
    stepMover(player_State.local.raiseMover, player_State.local.raiseDone);
    // 3. The attached object.
    DCB* a = player_State.local.attached;
    // The link is dropped when the object is destroyed, its record is empty, or the player no
    // longer rides it.
    if (a && ((a->flags & DCB_DESTROYED) || !a->def_index || !a->def || p->riding != a))
        player_State.local.attached = nullptr;
    int32_t& yaw = cmdact_State.attachedYaw;
    // The yaw is held to about an eighth of a circle to either side; the lower limit, read as
    // signed, is one below -0x20000000.
    if (yaw < static_cast<int32_t>(0xDFFFFFFF)) yaw = static_cast<int32_t>(0xDFFFFFFF);
    if (yaw > 0x20000000) yaw = 0x20000000;
    // 4. Screen effects and recoil.
    decayLevel(player_State.local.shake, 2, 1);
    decayLevel(player_State.local.whiteFlash, 4, 3);
    decayLevel(player_State.local.redFlash, 2, 1);
    // A blue level above 1 falls by 1 a frame but not below 196, and a smaller one is lifted to
    // 196: 50 becomes 196 on the next frame. Levels of 0 and 1 are left alone.
    if (player_State.local.blueTint > 1) {
        player_State.local.blueTint -= 1;
        if (player_State.local.blueTint < 196) player_State.local.blueTint = 196;
    }
    wpnplayer_DecayViewKick();
    // 5. Markers.
    DCB*& current = player_State.local.markers[0];
    if (cmdgame_State.game.coop() && player_State.local.markerCount >= 2) {
        if (!current) {
            current = player_State.local.markers[1];
        } else if (!current->waypoint_link) {
            uint32_t met = 0;
            event_GetWinLoseBits(&met, nullptr);
            bool anySet = false, allMet = true;
            for (int32_t i = 0; i < 4; ++i) {
                const uint8_t objective = current->mission_bytes[i];
                if (!objective) continue;
                anySet = true;
                // Objective numbers start at 1, so number 5 tests bit 4. Numbers above 32 have no
                // bit: they count as not met, and the early test keeps the shift in range.
                if (objective > 32 || !(met & (1u << (objective - 1)))) allMet = false;
            }
            if (anySet && allMet) {
                // A marker with objectives is left only when all of them are met; coming close to
                // it does not count.
                player_CycleMarker(1);
            } else if (!anySet) {
                const int64_t dx = std::llabs(int64_t{current->pos[0]} - p->pos[0]);
                const int64_t dy = std::llabs(int64_t{current->pos[1]} - p->pos[1]);
                const int64_t r = current->radius;
                const int64_t near = dx > dy ? dx + dy / 2 : dy + dx / 2;
                const bool last = markerPosition(current) == player_State.local.markerCount;
                // Reached when the estimated distance is below the radius: offsets of 30 and 40
                // count as 55, so a radius of 56 is enough and 50 is not. The last marker is not
                // left this way, which keeps the route from wrapping to its start.
                if (!(dx > r && dy > r) && near < r && !last) {
                    player_CycleMarker(1);
                    if (server_IsNetworked() && !server_IsHost())
                        wsnd_PlayRelative(player_State.local.waypointReached, p->pos);
                }
            }
        }
    } else if (!current && player_State.local.markerCount >= 1) {
        // In other games, or with a single marker, the first entry is taken when there is no
        // current one, and no later entry is chosen here.
        current = player_State.local.markers[1];
    }
    // 6. The active actions and the medic's countdown.
    action_UpdateActive();
    if (cmdact_State.medicCountdown > 0) --cmdact_State.medicCountdown;
}
