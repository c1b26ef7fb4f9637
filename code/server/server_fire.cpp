// Fired rounds on the server and the recent-round relay.
//
// Message 0x03 (server to client) is packed from a RoundRecord by server_PackRound (layout in
// mpwire.h): fire flags, index, spread seed, muzzle x, y, z, yaw and pitch high halves, 1-based
// shooter, round id, aim value, speed scale.
//
// A remote request never creates its round here directly: the server runs the weapon's fire and
// recoil actions on its own copy of the player's slot, and the fire action comes back through
// client_FireRound as a local request carrying the client's muzzle and round id. So the server's
// slot (clip, timers) follows the client's, and every machine draws the same spread from the seed
// the handler loaded.
#include "server/server_fire.h"

#include <algorithm>
#include <cstdlib>

#include "character/combat.h"
#include "character/player.h"
#include "engine/containers.h"
#include "engine/math.h"
#include "engine/math_seed.h"
#include "platform/bytes.h"
#include "server/outgoing.h"
#include "server/score.h"
#include "server/server.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "weapons/ammodef.h"
#include "weapons/ammopool.h"
#include "weapons/emplaced.h"
#include "weapons/launch.h"
#include "weapons/round.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "wire/mpwire.h"
#include "world/action.h"
#include "world/dcb.h"
#include "world/local_person.h"
#include "world/query.h"

SrvfireState srvfire_State;

void srvfire_Reset() {
    util_RankedListFree(&srvfire_State.scratch);
    srvfire_State = SrvfireState{};
}

namespace {

constexpr int32_t kFireOnFoot = 0x20000;       // 2.0 units, flat and in height
constexpr int32_t kFireManned = 0x30000;       // 3.0 units
constexpr uint32_t kFireRisingFlags = 0x2001;  // player-controlled and airborne
constexpr int32_t kFireModeNoUnprotect = 9;
constexpr uint8_t kFireReplayPhase = 64;
constexpr int32_t kFireAiSlot = 0x6600;

void srvfire_Log(const char* format, auto... values) {
    char line[512];
    str_Format(line, sizeof line, format, values...);
    server_QueueLog(line);
}

int32_t srvfire_PeopleIndex(const DCB* object) { return object ? dcb_PersonIndex(object) - 1 : -1; }

// Whether the object moved during the last step: any of x, y, z current minus previous is negative
// or above 15 (1/65536 units).
bool srvfire_MovedFar(const DCB* o) {
    for (int a = 0; a < 3; ++a) {
        const int64_t d = int64_t(o->pos[a]) - o->prev_pos[a];
        if (d < 0 || d > 15) return true;
    }
    return false;
}

// Whether any of the six placement words differs from its previous value.
bool srvfire_MovedAtAll(const DCB* o) {
    const int32_t now[6] = {o->pos[0], o->pos[1], o->pos[2], o->yaw, o->pitch, o->roll};
    for (int a = 0; a < 6; ++a)
        if (now[a] != o->prev_pos[a]) return true;
    return false;
}

// The weapon slot a player fires from: the manned object's emplaced slot, else the slot of the
// weapon in the player's block; for a shot by ammunition the character's current slot.
InventorySlot* srvfire_Slot(ServerPlayer* p, const WeaponDef* def) {
    DCB* person = p->person;
    if (person->riding)
        if (InventorySlot* s = ord_GetEmplacedWeapon(person->riding)) return s;
    if (!def) return person->inventory;
    const int32_t at = def->category * kRanksPerCategory + def->rank;
    // The local player fires from the block it took at mission start: on a networked host that is
    // its own record's, elsewhere the local one.
    WeaponBlock* local = player_State.local.block ? player_State.local.block : &wpn_State.localBlock;
    WeaponBlock* block = person == localperson_State.object ? local : &p->weapons;
    return at >= 0 && at < kBlockSlots ? &block->slots[at] : nullptr;
}

uint32_t srvfire_PackAim(uint32_t aim) { return ((aim >> 7) & 1u) << 7 | (aim & 0x3Fu); }

// The muzzle check: refused (with the exceeded value in *over) when the muzzle lies farther from
// the reference point than the limits allow.
bool srvfire_TooFar(const int32_t muzzle[3], const int32_t at[3], bool manned, int32_t* over) {
    int32_t d[3];
    for (int a = 0; a < 3; ++a) {
        const int64_t v = std::llabs(int64_t(muzzle[a]) - at[a]);
        d[a] = static_cast<int32_t>(std::min<int64_t>(v, 0x7FFFFFFF));
    }
    const int32_t limit = manned ? kFireManned : kFireOnFoot;
    const int32_t f = math_FastDistance(d[0], d[1], manned ? d[2] : 0);
    if (f > limit) return *over = f, true;
    if (d[2] > limit) return *over = d[2], true;
    return false;
}

// The reference point of the distance check: the shooter, or, while its parent moved during the
// last step, the launch point of the seat it mans (so a moving vehicle's gunner is still checked).
bool srvfire_CheckDistance(const FiredRoundRequest& q, const WeaponDef* def, int32_t* over) {
    DCB* s = q.shooter;
    if ((def && (def->flags & kWpnNoRangeCheck)) || !(s->flags & DCB_PLAYER_SLOT)) return false;
    const bool manned = s->riding != nullptr;
    const DCB* parent = s->parent;
    if (parent && srvfire_MovedAtAll(parent)) {
        PosRecord seat{s->pos[0], s->pos[1], s->pos[2], s->yaw, s->pitch, s->roll};
        if (s->riding) wpn_GetLaunchPoint(&seat, 0, nullptr, s->riding, nullptr, nullptr);
        const int32_t at[3] = {seat.x, seat.y, seat.z};
        return srvfire_TooFar(q.muzzle, at, true, over);
    }
    return srvfire_TooFar(q.muzzle, s->pos, manned, over);
}

// A state's action as the weapon machine runs it: the definition's function, else the default.
void srvfire_RunAction(InventorySlot* slot, int32_t state, DCB* person) {
    ActionDef* a = slot->def->actions[state];
    const ActionFn fallback = state == kStateFire ? wpn_std_fire : wpn_std_recoil;
    (a && a->fn ? a->fn : fallback)(a, slot, person);
}

// Runs the weapon's fire and recoil actions on the server's slot for a remote request.
int32_t srvfire_RunRemote(const FiredRoundRequest& q, InventorySlot* slot) {
    DCB* person = q.player->person;
    person->inventory = slot;
    const int32_t frame = round_MissionFrame();
    slot->countdown = 0;
    round_SetPresetId(q.roundId);
    slot->usePresetMuzzle = 1;
    slot->phase = kFireReplayPhase;
    std::copy_n(q.muzzle, 6, slot->presetMuzzle);
    slot->state = kStateFire;
    slot->speedScale = q.speedScale;
    slot->associated = q.associated;
    srvfire_State.remoteShooter = person;
    srvfire_State.remoteAim = q.aim;
    srvfire_RunAction(slot, kStateFire, person);
    srvfire_State.remoteShooter = nullptr;
    round_SetPresetId(kRoundIdGenerate);
    slot->associated = nullptr;
    slot->usePresetMuzzle = 0;
    const int32_t d = slot->countdown;
    if (slot->requestedState == kStateEmpty) {
        slot->countdown = frame + 2 * d;
        return FIRED_EMPTIED;
    }
    slot->countdown = 0;
    slot->phase = kFireReplayPhase;
    slot->state = kStateRecoil;
    srvfire_RunAction(slot, kStateRecoil, person);
    slot->countdown = slot->countdown + frame + d;
    slot->state = kStateIdle;
    return FIRED_OK;
}

// The shooter's movement during the last step (previous minus current), its parent's added.
void srvfire_Displacement(const DCB* s, int32_t out[3]) {
    for (int a = 0; a < 3; ++a) {
        int64_t d = s ? int64_t(s->prev_pos[a]) - s->pos[a] : 0;
        if (s && s->parent) d += int64_t(s->parent->prev_pos[a]) - s->parent->pos[a];
        out[a] = static_cast<int32_t>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
    }
}

// Fix: a remote shot from a seat of a vehicle that moved during the last step is fired from where
// the server holds the seat, or is handed the vehicle so that it does not hit it.
void srvfire_VehicleCorrection(FiredRoundRequest& q, const AmmoDef* ammo) {
    DCB* parent = q.shooter ? q.shooter->parent.get() : nullptr;
    if (!(q.originFlags & kFiredRemote) || !parent || !srvfire_MovedFar(parent)) return;
    if (ammo->flags & kAmmoInstantKillZone) {
        std::copy_n(q.serverOrigin, 6, q.muzzle);
        return;
    }
    if (ammo->flags & (kAmmoDetonateSatchels | kAmmoShotgun | kAmmoClaymore)) return;
    FixVec aim{};
    dcb_GetAimPoint(&aim, q.shooter);
    int32_t end[3] = {aim.x, aim.y, aim.z};
    DCB* hit = query_RayHitObjects(q.shooter, q.serverOrigin, end, 0);
    if (hit == parent) std::copy_n(q.serverOrigin, 6, q.muzzle);
    else q.associated = parent;
}

}  // namespace

static uint16_t srvfire_RoundId(const ServerPlayer* player, uint16_t roundId, bool byAmmo) {
    if (!byAmmo || roundId == kRoundIdGenerate) return roundId;
    return server_AmmoRoundId(player, roundId);
}

uint16_t server_AmmoRoundId(const ServerPlayer* player, uint16_t roundId) {
    const uint32_t low = roundId & 0x1FFu;
    return static_cast<uint16_t>(player ? (uint32_t(player->slot) << 9) | low : low | kFireAiSlot);
}

int32_t server_ClientFiredRound(const FiredRoundRequest* request) {
    if (!request) return FIRED_NO_PLAYER;
    ++srvfire_State.requests;
    FiredRoundRequest q = *request;
    auto done = [](int32_t code) { return srvfire_State.lastResult = code; };
    DCB* s = q.shooter;
    if (s && (s->flags & kFireRisingFlags) == kFireRisingFlags && s->vel[2] > 0) return done(FIRED_RISING);

    const bool byAmmo = q.fireFlags & 1;
    const WeaponDef* def = byAmmo ? nullptr : wpn_GetDef(q.index);
    if (!byAmmo && !def) {
        srvfire_Log("Tried to fire NULL wpn, %i", q.index);
        return done(FIRED_NO_WEAPON);
    }
    const int32_t ammoIndex = byAmmo ? q.index : def->roundType;
    // Both the ammunition index of a request and a definition's round type are range-checked.
    if (ammoIndex < 0 || ammoIndex >= ammodef_Count()) return done(FIRED_BAD_AMMO);
    const AmmoDef* ammo = ammodef_Get(ammoIndex);
    int32_t displacement[3];
    srvfire_Displacement(s, displacement);
    srvfire_VehicleCorrection(q, ammo);

    ServerPlayer* p = q.player;
    const bool remote = q.originFlags & kFiredRemote;
    if (server_IsHost() && p && remote && p->person == s && s) {
        s->action_state = static_cast<int16_t>(q.modeWord);
        if (!byAmmo) s->weapon_index = q.index;
    }
    // Every shooter's aim value is its own request's: no shot borrows another player's.
    const uint32_t aim = srvfire_PackAim(q.aim);

    if (!p) {
        if (!server_IsHost()) return done(FIRED_NO_PLAYER);
        // A shooter without a player record: single play, or the host's AI soldiers and vehicles,
        // whose rounds are made and relayed like the players'.
        round_SetPresetId(srvfire_RoundId(nullptr, q.roundId, byAmmo));
        const int32_t made = server_AddRound(q.muzzle, s, q.fireFlags, q.index, ammoIndex, aim, q.speedScale, 0,
                                             displacement, q.associated);
        round_SetPresetId(kRoundIdGenerate);
        if (!server_IsNetworked()) return done(made ? FIRED_SINGLE_PLAY : FIRED_NO_PLAYER);
        return done(made ? FIRED_OK : byAmmo ? FIRED_AMMO_FAILED : FIRED_NO_PLAYER);
    }
    if (!p->person) {
        srvfire_Log("NULL dcb in AddRound, server state %i", p->state);
        return done(FIRED_NO_PERSON);
    }
    if (p->person != s) {
        srvfire_Log("player %s bad addround owner NPdcb: %i, addrounddcb: %i", p->name, srvfire_PeopleIndex(p->person),
                    srvfire_PeopleIndex(s));
        return done(FIRED_WRONG_OWNER);
    }
    InventorySlot* slot = srvfire_Slot(p, def);
    const WeaponDef* slotDef = def ? def : (slot ? slot->def : nullptr);
    if (slotDef && (slotDef->flags & kWpnEmplaced) && !s->riding)
        return done((s->flags & DCB_DESTROYED) ? FIRED_DEAD_NOT_MANNED : FIRED_NOT_MANNED);
    if (ammoIndex == 0 && !charattr_HasFlagOf(s, kCharMedic)) return done(FIRED_NO_CAPABILITY);
    if (slot && slot->def && !wpn_CheckFire(slot, s)) {
        int32_t pool = 0, clip = 0;
        const int32_t left = wpn_GetRoundsTotal(slot, s, &pool, &clip);
        srvfire_Log("server_ClientFiredRound: Player:%s Type:%d Ammo left:%d (NO AMMO!)", p->name, ammoIndex, left);
        return done(FIRED_NO_AMMO);
    }
    if (!slot || !slot->def) {
        if (!byAmmo) {
            srvfire_Log("server_ClientFiredRound: Player:%s Type:%d Ammo left:%d (NO AMMO!)", p->name, ammoIndex, 0);
            return done(FIRED_NO_AMMO);
        }
    }

    if (remote && !byAmmo) {
        if (server_IsHost() && s == localperson_State.object) return done(FIRED_OK);
        return done(srvfire_RunRemote(q, slot));
    }

    int32_t over = 0;
    if (srvfire_CheckDistance(q, slotDef, &over)) {
        srvfire_Log("RoundFired: Rejected - Too far, Player:%s", p->name);
        srvfire_Log("          : Dist:%8.8x DcbIdx: %d", static_cast<unsigned>(over), srvfire_PeopleIndex(s));
        return done(FIRED_TOO_FAR);
    }
    score_Event(server_GameInfo.gameType, s, SCORE_EV_SHOT_FIRED, nullptr);
    const int32_t fireValue = ((q.fireFlags & 2) && def) ? def->statId : 0;
    if (server_IsNetworked() && server_IsHost() && s->spawn_protection != 0 && s->action_state != kFireModeNoUnprotect)
        s->spawn_protection = 0;
    round_SetPresetId(srvfire_RoundId(p, q.roundId, byAmmo));
    const int32_t made = server_AddRound(q.muzzle, s, q.fireFlags, q.index, ammoIndex, aim, q.speedScale, fireValue,
                                         displacement, q.associated);
    round_SetPresetId(kRoundIdGenerate);
    if (!made) return done(byAmmo ? FIRED_AMMO_FAILED : FIRED_NOT_CREATED);
    return done(FIRED_OK);
}

int32_t server_AddRound(const int32_t muzzle[6], DCB* shooter, uint32_t fireFlags, int32_t index, int32_t ammoIndex,
                        uint32_t aim, int32_t speedScale, int32_t fireValue, const int32_t displacement[3],
                        DCB* associated) {
    const WeaponDef* def = (fireFlags & 2) ? wpn_GetDef(index) : nullptr;
    if (def) fireValue = def->statId;
    const uint32_t seed = math_Rand3Seed();
    PosRecord origin{muzzle[0], muzzle[1], muzzle[2], muzzle[3], muzzle[4], muzzle[5]};
    FireRecord f{};
    f.origin = &origin;
    f.shooter = shooter;
    f.ammo = ammoIndex;
    f.weaponKind = def ? FireWeapon::kDefinition : FireWeapon::kNone;
    f.weapon = def;
    f.aim = static_cast<int32_t>(aim);
    f.speedScale = static_cast<uint8_t>(speedScale);
    f.weaponId = fireValue;
    for (int a = 0; a < 3; ++a) f.blastOffset[a] = displacement ? displacement[a] : 0;
    f.ignored = associated;
    const int32_t made = round_Fire(&f);
    if (made <= 0) return 0;
    SrvfireState& st = srvfire_State;
    RoundRecord& r = st.ring[st.writeIndex];
    r.stamp = static_cast<uint32_t>(server_State.frameCount);
    r.shooter = shooter ? dcb_PersonIndex(shooter) : 0;
    for (int a = 0; a < 5; ++a) r.muzzle[a] = muzzle[a];
    r.index = index;
    r.seed = seed;
    r.roundId = round_GetRounds()[made].id;
    r.fireFlags = static_cast<uint8_t>(fireFlags);
    r.aim = static_cast<uint8_t>(aim);
    r.speedScale = static_cast<uint8_t>(speedScale);
    if (st.fillCount < kRecentRounds) ++st.fillCount;
    st.writeIndex = (st.writeIndex + 1) % kRecentRounds;
    return 1;
}

int32_t server_RoundScore(const RoundRecord& r, const int32_t at[3]) {
    int32_t sy = 0, cy = 0, sp = 0, cp = 0;
    math_SinCos(static_cast<uint32_t>(r.muzzle[3]), &sy, &cy);
    math_SinCos(static_cast<uint32_t>(r.muzzle[4]), &sp, &cp);
    // Unit direction in 16.16 (the sine table gives 10.22).
    const int64_t dir[3] = {int64_t(cp) * cy >> 28, int64_t(cp) * sy >> 28, int64_t(sp) >> 6};
    int64_t rel[3];
    for (int a = 0; a < 3; ++a) rel[a] = int64_t(at[a]) - r.muzzle[a];
    const int64_t t = (rel[0] * dir[0] + rel[1] * dir[1] + rel[2] * dir[2]) >> 16;
    int32_t d[3];
    for (int a = 0; a < 3; ++a) {
        const int64_t closest = int64_t(r.muzzle[a]) + ((t * dir[a]) >> 16);
        d[a] = static_cast<int32_t>(std::min<int64_t>(std::llabs(int64_t(at[a]) - closest), 0x7FFFFFFF));
    }
    const int32_t distance = math_FastDistance(d[0], d[1], d[2]) / 65536;
    return distance < 1024 ? 1024 - distance : 0;
}

void server_SendRecentRounds(ServerPlayer* player) {
    // The game state decides, not the relay mark: a relay in server frame 0 leaves the mark at 0.
    if (!player || player->state != SPS_IN_GAME) return;
    SrvfireState& st = srvfire_State;
    if (!st.scratch || st.scratch->capacity < kRecentRounds) {
        util_RankedListFree(&st.scratch);
        st.scratch = util_RankedListCreate(kRecentRounds);
        if (!st.scratch) return;
    }
    util_RankedListClear(st.scratch);
    const int32_t own = player->person ? dcb_PersonIndex(player->person) : -1;
    static const int32_t origin[3] = {0, 0, 0};
    const int32_t* at = player->person ? player->person->pos : origin;
    for (int32_t i = 0; i < st.fillCount; ++i) {
        RoundRecord& r = st.ring[i];
        if (int64_t(r.stamp) <= int64_t(player->entryFrame) || r.shooter == own) continue;
        util_RankedListPush(st.scratch, server_RoundScore(r, at), &r, i, 0);
    }
    util_RankedListSortDesc(st.scratch);
    for (int32_t k = 0; k < st.scratch->count && k < kRelayPerTick; ++k) {
        const RankedEntry& e = st.scratch->entries[k];
        if (e.key < 0) break;
        const RoundRecord& r = *static_cast<const RoundRecord*>(e.pointer);
        WireRound m{};
        m.fireFlags = r.fireFlags;
        m.index = static_cast<uint8_t>(r.index);
        m.seed = r.seed;
        for (int a = 0; a < 3; ++a) m.pos[a] = r.muzzle[a];
        m.yaw = static_cast<uint16_t>(static_cast<uint32_t>(r.muzzle[3]) >> 16);
        m.pitch = static_cast<uint16_t>(static_cast<uint32_t>(r.muzzle[4]) >> 16);
        m.shooter = static_cast<int16_t>(r.shooter);
        m.roundId = r.roundId;
        m.aim = r.aim;
        m.speedScale = r.speedScale;
        uint8_t b[64];
        const int n = server_PackRound(b, sizeof b, m);
        if (n <= 0) continue;
        server_SetRecipients(SRF_TARGET);
        server_SendBuffer()->target = player;
        server_Broadcast(WIRE_ROUND, 0, 0, b, n);
        ++st.relayed;
    }
    player->entryFrame = server_State.frameCount;
}

void server_FireHostRound(const PosRecord* muzzle, DCB* shooter, DCB* target, int32_t fireFlags, int32_t index,
                          int32_t speedScale, DCB* associated, uint32_t aim) {
    if (!muzzle) return;
    FiredRoundRequest q{};
    // Single play's shots are the host's own, fired from what the player and its vehicles carry:
    // they take the path of a shooter without a record (the one record holds no weapons).
    q.player = shooter && server_Table() && server_IsNetworked() ? server_FindPlayerByDcb(shooter) : nullptr;
    q.shooter = shooter;
    q.fireFlags = static_cast<uint32_t>(fireFlags);
    q.index = index;
    const int32_t m[6] = {muzzle->x, muzzle->y, muzzle->z, muzzle->yaw, muzzle->pitch, muzzle->roll};
    std::copy_n(m, 6, q.muzzle);
    std::copy_n(m, 6, q.serverOrigin);
    q.clientTarget = target;
    q.roundId = round_State.presetId;
    q.modeWord = shooter ? static_cast<uint16_t>(shooter->action_state) : 0;
    // A remote shot coming back through its weapon's fire action keeps the client's aim value.
    q.aim = shooter && shooter == srvfire_State.remoteShooter ? srvfire_State.remoteAim : aim;
    q.speedScale = static_cast<uint8_t>(speedScale);
    q.associated = associated;
    server_ClientFiredRound(&q);
}
