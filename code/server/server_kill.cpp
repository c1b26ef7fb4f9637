// Kill, damage and destruction messages of the host, with their layouts:
//   0x0e death            u16 person index; u16 death animation
//   0x0d object removed   u16 object index
//   0x19 notice           byte code; s8 person A; s8 person B; s16 x; s16 y (server_PackNotice)
//   0x22 object destroyed u16 object index; u16 cause
//   0x4f killer position  s32 x, y, z (to the dead player alone)
//   0x51 wound timer      u16 person index; byte seconds (0: no longer wounded)
// Every sender does nothing unless this process hosts.
#include "server/server_kill.h"

#include <algorithm>

#include "ai/ai.h"
#include "character/player.h"
#include "engine/math.h"
#include "net/msg.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "server/host_fire.h"
#include "server/outgoing.h"
#include "server/score.h"
#include "server/server.h"
#include "server/server_frame.h"
#include "server/server_handlers.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "server/server_tally.h"
#include "server/server_win.h"
#include "weapons/ord_charge.h"
#include "wire/mpwire.h"
#include "world/class_fns.h"
#include "world/dcb.h"
#include "world/game_type.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/services.h"

// Turns deaths, object losses and medic actions on the host into score events, messages and
// per-slot marks. A player's death goes from server_SendDeath through server_OnPlayerKilled, which
// sets the respawn delay and wound countdown, then picks the notice and kill flags.
// server_MedicRevive later relies on that countdown and the wounded mark, and clears both. The
// state here is indexed by player slot, so srvkill_ForgetSlot has to run when a slot changes
// hands. Messages go through one shared send buffer: recipients are set first, then team or
// target, then the broadcast.
SrvkillState srvkill_State;

// Settings go back to their defaults along with the marks: respawnDelaySetting becomes 3 and
// killNotices 1, so configured values have to be applied after this call.
void srvkill_Reset() { srvkill_State = SrvkillState{}; }

// Clears only what belongs to one slot; the two settings and the death count stay. The bound 51 is
// the length of the per-slot arrays, and a slot outside it is ignored.
void srvkill_ForgetSlot(int32_t slot) {
    SrvkillState& s = srvkill_State;
    if (slot < 0 || slot >= 51) return;
    s.killFlags[slot] = s.underwater[slot] = 0;
    s.revived[slot] = s.wounded[slot] = 0;
    std::fill_n(s.revivePos[slot], 3, 0);
    s.reviver[slot] = 0;
}

namespace {

constexpr int32_t kKillDeathMessage = WIRE_PERSON_KILLED;
constexpr int32_t kKillDestroyedMessage = WIRE_OBJECT_DESTROYED;
constexpr int32_t kKillPositionMessage = WIRE_SPARE_4F;
constexpr int32_t kKillWoundMessage = WIRE_MEDIC;
constexpr int32_t kKillNoticeMessage = WIRE_NOTICE;
// Passed where the relay code passes 0 for a message sent only once.
constexpr int32_t kKillReliable = -1;
constexpr uint32_t kKillQuickRespawnMs = 10000;
constexpr int32_t kKillMinDelay = 3;
constexpr int32_t kKillLockSeconds = 10;
constexpr uint32_t kKillSeatKind2 = 0x20;
constexpr uint32_t kKillSeatKind1 = 0x40;
// Set on a player's person: server_SendDeath uses it to choose the player path, and srvkill_Notice
// to tell a player killer from any other.
constexpr uint32_t kKillPersonFlagBit = 0x1;

// Zero-based index for the messages. Null gives -1, which a 16-bit field carries as 0xFFFF.
int32_t srvkill_Index(const DCB* o) { return o ? dcb_PersonIndex(o) - 1 : -1; }

void srvkill_ToInGame(int32_t type, const uint8_t* b, int n, bool notHost) {
    server_SetRecipients(SRF_IN_GAME | (notHost ? SRF_NOT_HOST : 0));
    server_Broadcast(type, 1, kKillReliable, b, n);
}

// The death animation is taken from the low 16 bits of goal_ref, so that field must already hold
// it when the death is reported.
void srvkill_SendDeathOf(const DCB* person) {
    uint8_t b[4];
    put_u16le(b, static_cast<uint16_t>(srvkill_Index(person)));
    put_u16le(b + 2, static_cast<uint16_t>(person->goal_ref & 0xFFFF));
    srvkill_ToInGame(kKillDeathMessage, b, 4, true);
}

// Null for a null person, for one without a record and for a record no longer in use, so callers
// need a single test.
ServerPlayer* srvkill_PlayerOf(const DCB* person) {
    ServerPlayer* p = person ? server_FindPlayerByDcb(person) : nullptr;
    return p && p->inUse ? p : nullptr;
}

bool srvkill_CarriesFlag(const DCB* person) {
    const DCB* c = person->carried;
    const int32_t id = c && c->def ? c->def->id : 0;
    return id == 4091 || id == 4093 || id == 4095;
}

// The notice of a player's death and its kill flags; no notice for a killer that is a player's
// person without a player record.
int32_t srvkill_Notice(ServerPlayer* p, DCB* v, DCB* k, bool tell) {
    // The first matching case wins, so the order matters. Suicide is tested before the side check,
    // since a victim is on its own side; a flag carrier shot in the head gets code 24 and
    // KILLFLAG_CARRIER, not a head-shot code.
    const int32_t vi = srvkill_Index(v);
    int32_t code = 0, a = vi, b = 0, flags = 0;
    if (k && (k->flags & kKillPersonFlagBit)) {
        if (!srvkill_PlayerOf(k)) return 0;
        const int32_t ki = srvkill_Index(k);
        a = ki;
        b = vi;
        if (k == v) {
            code = server_NoticeCode(NOTICE_SUICIDE), a = vi, b = 0, flags = KILLFLAG_SUICIDE;
        } else if (k->side == v->side) {
            code = server_NoticeCode(NOTICE_TEAM_KILL), flags = KILLFLAG_TEAM;
        } else if (srvkill_CarriesFlag(v)) {
            code = NOTICE_CARRIER_KILLED, flags = KILLFLAG_CARRIER;
        } else if (v->flags & kVictimDoubleHit) {
            const uint32_t step = (static_cast<uint32_t>(std::rand()) / 256 % 65536) * 3 / 65536;
            code = NOTICE_DOUBLE_KILL + static_cast<int32_t>(std::min<uint32_t>(step, 2));
            v->flags &= ~kVictimDoubleHit;
        } else if (v->flags & kVictimHeadShot) {
            code = server_NoticeCode(NOTICE_HEAD_SHOT), flags = KILLFLAG_HEAD;
            // The mark stays on the person's object, so it is cleared once used; otherwise the
            // same person's next death could be reported as a head shot again.
            v->flags &= ~kVictimHeadShot;
        } else if (v->flags & kVictimKnife) {
            code = server_NoticeCode(NOTICE_KNIFE_KILL), flags = KILLFLAG_KNIFE;
            v->flags &= ~kVictimKnife;
        } else {
            code = server_NoticeCode(NOTICE_ENEMY_KILL);
        }
    } else if (k) {
        // A killer that is not a player's person gets no credit in the notice: A remains the
        // victim, B is 0 and no kill flag is set.
        code = NOTICE_OTHER_DEATH;
    } else if (p && p->slot >= 0 && p->slot < 51 && srvkill_State.underwater[p->slot] > kDrownedFrames) {
        code = NOTICE_DROWNED, flags = KILLFLAG_ENVIRONMENT;
    } else if (v->flags & kVictimFell) {
        v->flags &= ~kVictimFell;
        code = NOTICE_FELL, flags = KILLFLAG_ENVIRONMENT;
    } else {
        code = NOTICE_OTHER_DEATH;
    }
    // With tell false only the message is left out. The victim marks are still consumed and the
    // flags still returned, so the caller can store them.
    if (tell) server_SendNotice(code, a, b, 0, 0);
    return flags;
}

// Medics of the victim's team get the seconds left. If the player's join value is set they get 0
// instead, and the countdown goes to the player alone.
void srvkill_SendWound(ServerPlayer* p, DCB* v) {
    uint8_t b[3];
    put_u16le(b, static_cast<uint16_t>(srvkill_Index(v)));
    const int32_t medics = SRF_IN_GAME | SRF_TEAM | SRF_MEDIC;
    auto toMedics = [&](uint8_t value) {
        b[2] = value;
        server_SetRecipients(medics);
        server_SendBuffer()->team = v->side;
        server_Broadcast(kKillWoundMessage, 1, kKillReliable, b, 3);
    };
    // The message has one byte for the seconds; clamping keeps a larger countdown from wrapping.
    // The usual 120 fits unchanged.
    const uint8_t seconds = static_cast<uint8_t>(std::clamp(p->woundCountdown, 0, 255));
    if (p->joinValue) {
        toMedics(0);
        // toMedics wrote 0 into this same buffer, so the seconds must be put back before the
        // player's copy is sent.
        b[2] = seconds;
        server_SendTo(p, kKillWoundMessage, kKillReliable, b, 3);
    } else {
        toMedics(seconds);
    }
}

}  // namespace

void server_SendNotice(int32_t code, int32_t personA, int32_t personB, int32_t x, int32_t y) {
    if (!server_IsHost()) return;
    uint8_t b[8];
    const int n = server_PackNotice(b, sizeof b, code, personA, personB, x, y);
    server_SetRecipients(SRF_IN_GAME);
    server_Broadcast(kKillNoticeMessage, 1, kKillReliable, b, n);
}

int32_t server_NoticeCode(int32_t first) {
    // Scales 16 random bits to 0, 1 or 2. A draw of 43691 gives 131073 / 65536 = 2, so a first
    // code of 10 becomes 12.
    return first + static_cast<int32_t>((math_Rand1() & 0xFFFFu) * 3u / 65536u);
}

void server_SendDeath(DCB* person) {
    if (!person || !server_IsHost()) return;
    // Recorded before the split, so players and other persons both pass through it.
    server_RecordDeath(person);
    if (person->flags & kKillPersonFlagBit) return server_OnPlayerKilled(person);
    srvkill_SendDeathOf(person);
    score_Event(server_GameInfo.gameType, person->last_attacker, SCORE_EV_KILL, person);
}

void server_OnPlayerKilled(DCB* v) {
    if (!v || !server_IsHost()) return;
    // The dead person leaves its seat before anything else is handled. A seat with both attribute
    // bits is left with mode 2, because that bit is tested first.
    if (DCB* seat = v->riding; seat && seat->def) {
        if (seat->def->attributes & kKillSeatKind2) seat_DoLeave(v, seat, 2);
        else if (seat->def->attributes & kKillSeatKind1) seat_DoLeave(v, seat, 1);
    }
    ServerPlayer* p = srvkill_PlayerOf(v);
    if (p) {
        ++srvkill_State.deaths;
        srvkill_SendDeathOf(v);
        // Unsigned subtraction stays right when the millisecond clock wraps. With a setting of 15,
        // dying 4000 ms after the watch began gives a delay of 15 seconds, and dying after 12000
        // ms gives 3.
        const uint32_t watched = msg_Now() - p->fireWatch.startTick;
        const int32_t delay =
            watched > kKillQuickRespawnMs ? kKillMinDelay : std::max(srvkill_State.respawnDelaySetting, kKillMinDelay);
        if (ServerPlayerFrame* f = srvframe_Slot(p)) f->respawnDelay = delay;  // counted down once a second
        // The lock lasts at least 10 seconds and never less than the respawn delay: a delay of 3
        // gives 10, a delay of 15 gives 15. Without static list entries there is no lock.
        p->spawnChoice[1] = world_GetStaticListCount() > 0 ? std::max(kKillLockSeconds, delay) : 0;
        server_SetFireWatch(p, 0);
        score_Event(server_GameInfo.gameType, v, SCORE_EV_DIED, nullptr);
        const int32_t type = server_GameInfo.gameType;
        DCB* k = v->last_attacker;
        const bool woundable = gametype_IsTeamVersus(type) || type == GAMETYPE_COOP;
        // Must be tested before srvkill_Notice, which clears the head-shot and knife marks. Those
        // deaths and suicides cannot be revived; a death without an attacker can, as null differs
        // from the victim.
        if (woundable && !(v->flags & (kVictimHeadShot | kVictimKnife)) && k != v) {
            p->woundCountdown = kWoundSeconds;
            if (p->slot >= 0 && p->slot < 51) srvkill_State.wounded[p->slot] = 1;
        }
        score_Event(type, k, SCORE_EV_KILL, v);
        // Without an attacker the player is sent its own position.
        const DCB* at = k ? k : v;
        uint8_t b[12];
        for (int a = 0; a < 3; ++a) put_u32le(b + 4 * a, static_cast<uint32_t>(at->pos[a]));
        server_SendTo(p, kKillPositionMessage, kKillReliable, b, 12);
        const bool tell = !server_IsNetworked() || srvkill_State.killNotices;
        const int32_t flags = srvkill_Notice(p, v, k, tell);
        if (p->slot >= 0 && p->slot < 51) srvkill_State.killFlags[p->slot] = flags;
        if (p->woundCountdown != 0 && p->person) srvkill_SendWound(p, v);
    }
    // Comes last because srvkill_Notice reads v->carried to recognise a flag carrier. It stands
    // outside the record check, so a person without a player record drops its load too.
    if (v->carried) dcb_Drop(v);
}

// The corners may come in either order, as each axis is sorted first. Only hit points are set
// here; nothing is sent or scored by this call.
void server_KillInBox(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2) {
    const int32_t lo[3] = {std::min(x1, x2), std::min(y1, y2), std::min(z1, z2)};
    const int32_t hi[3] = {std::max(x1, x2), std::max(y1, y2), std::max(z1, z2)};
    auto inside = [&](const DCB& o) {
        for (int a = 0; a < 3; ++a)
            if (o.pos[a] < lo[a] || o.pos[a] > hi[a]) return false;
        return true;
    };
    auto sweep = [&](DCB* array, int32_t count, bool people, bool spareBuildings) {
        for (int32_t i = 0; array && i < count; ++i) {
            DCB& o = array[i];
            if (!o.def_index || !inside(o)) continue;
            if (people && o.spawn_protection > 0) continue;
            if (spareBuildings && o.def && o.def->category == 5) continue;
            o.hit_points = 0;
        }
    };
    sweep(dcb_Arrays.people, dcb_Arrays.peopleCount, true, false);
    sweep(dcb_Arrays.items, dcb_Arrays.itemCount, false, false);
    sweep(dcb_Arrays.decorations, dcb_Arrays.decorationCount, false, true);
}

void server_SendObjectDestroyed(DCB* object, int32_t cause) {
    if (!object || !server_IsHost()) return;
    uint8_t b[4];
    put_u16le(b, static_cast<uint16_t>(srvkill_Index(object)));
    put_u16le(b + 2, static_cast<uint16_t>(cause));
    srvkill_ToInGame(kKillDestroyedMessage, b, 4, true);
}

// The players are told of each destroyed object, but only one with the ITEMATTR_SND attribute
// scores for the destroyer.
void server_ObjectDestroyedBy(DCB* destroyer, DCB* object) {
    if (!object || !server_IsHost() || !server_IsNetworked()) return;
    server_SendObjectDestroyed(object, 0);
    if (object->def && (object->def->attributes & ITEMATTR_SND))
        score_Event(server_GameInfo.gameType, destroyer, SCORE_EV_TARGET_DESTROYED, object);
}

// Runs on clients as well, without the message. The message and the satchel step need the object
// intact, so dcb_Delete comes last.
void server_RemoveObject(DCB* object) {
    if (!object) return;
    if (server_IsHost()) server_SendObjectRemoved(object);
    if (object->flags & DCB_PLAYER_SLOT) ord_DetonateSatchels(object);
    dcb_Delete(object);
}

void server_OnRoundHit(DCB* shooter, DCB* target, float factor) {
    // Counted before the host check, so the counters also move on a client and for targets worth
    // no score.
    ++mp_FireCalls.kills;
    mp_FireCalls.lastKillShooter = shooter;
    mp_FireCalls.lastKillTarget = target;
    if (!server_IsHost() || !target || !target->def || target->def->score == 0) return;
    score_Event(server_GameInfo.gameType, shooter, SCORE_EV_DAMAGED, target);
    if (server_IsNetworked()) return;
    if (shooter && shooter == localperson_State.object) server_TallyPlayerHit(shooter, target, factor);
    else server_TallyAiHit(shooter, target);
}

// ---- Medics ----------------------------------------------------------------------------------

FireCalls mp_FireCalls{};

namespace {

constexpr int32_t kKillRevivedMessage = WIRE_MEDIC_KIT;
constexpr int32_t kKillReviveRise = 0x4000;  // 0.25 units

bool srvkill_IsMedic(const ServerPlayer* p) { return p && (p->charClass == 6 || p->charClass == 10); }

bool srvkill_SlotOk(const ServerPlayer* p) { return p && p->slot >= 0 && p->slot < 51; }

}  // namespace

// Restores full hit points and sends the patient its new state at once instead of leaving it to
// the next send tick. Does nothing more than count the call unless both have records and the
// healer is a medic.
void server_MedicHeal(DCB* patient, DCB* medic) {
    ++mp_FireCalls.heals;
    ServerPlayer* t = srvkill_PlayerOf(patient);
    ServerPlayer* m = srvkill_PlayerOf(medic);
    if (!server_IsHost() || !t || !srvkill_IsMedic(m)) return;
    patient->hit_points = static_cast<int16_t>(dcb_GetMaxHitPoints(patient));
    uint8_t b[64];
    server_SendTo(t, WIRE_PLAYER_STATE, -1, b, server_PackPlayerState(b, sizeof b, t));
    server_SendNotice(NOTICE_HEALED, srvkill_Index(patient), srvkill_Index(medic), patient->pos[0] >> 16,
                      patient->pos[1] >> 16);
}

void server_MedicRevive(DCB* patient, DCB* medic) {
    ++mp_FireCalls.revives;
    ServerPlayer* t = srvkill_PlayerOf(patient);
    ServerPlayer* m = srvkill_PlayerOf(medic);
    if (!server_IsHost() || !srvkill_SlotOk(t) || !srvkill_IsMedic(m) || t->woundCountdown <= 0) return;
    SrvkillState& st = srvkill_State;
    // A player who asked to be called back (join value set, wounded mark clear) is not revived.
    if (t->joinValue && !st.wounded[t->slot]) return;
    const DCB* killer = patient->last_attacker;
    // A medic cannot revive someone it killed, and a suicide cannot be revived.
    if (killer == medic || killer == patient) return;
    patient->revive_word = 1;
    st.revived[t->slot] = 1;
    t->woundCountdown = 0;
    if (ServerPlayerFrame* f = srvframe_Slot(t)) f->respawnDelay = 0;
    uint8_t b[64];
    put_u16le(b, static_cast<uint16_t>(srvkill_Index(patient)));
    // Zero seconds tells the team's medics that this person is no longer wounded.
    b[2] = 0;
    server_SetRecipients(SRF_IN_GAME | SRF_TEAM | SRF_MEDIC);
    server_SendBuffer()->team = patient->side;
    server_Broadcast(kKillWoundMessage, 1, kKillReliable, b, 3);
    score_Event(server_GameInfo.gameType, medic, SCORE_EV_MEDIC_SAVE, nullptr);
    score_Event(server_GameInfo.gameType, patient, SCORE_EV_REVIVE, nullptr);
    st.revivePos[t->slot][0] = patient->pos[0];
    st.revivePos[t->slot][1] = patient->pos[1];
    // Added in 64 bits and capped, so a height near the top of the range cannot overflow. A height
    // of 0x20000 (2.0) is stored as 0x24000 (2.25).
    st.revivePos[t->slot][2] =
        static_cast<int32_t>(std::min<int64_t>(int64_t(patient->pos[2]) + kKillReviveRise, INT32_MAX));
    st.reviver[t->slot] = srvkill_Index(medic);
    patient->spawn_protection = 1;
    st.wounded[t->slot] = 0;
    server_SendTo(t, WIRE_PLAYER_STATE, -1, b, server_PackPlayerState(b, sizeof b, t));
    server_SetRecipients(SRF_TARGET | SRF_IN_GAME);
    server_SendBuffer()->target = t;
    server_Broadcast(kKillRevivedMessage, 1, kKillReliable, nullptr, 0);
    server_SetFireWatch(t, 1);
    server_SendNotice(NOTICE_REVIVED, srvkill_Index(patient), srvkill_Index(medic), patient->pos[0] >> 16,
                      patient->pos[1] >> 16);
}
