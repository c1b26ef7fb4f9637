// The client's send step, packers and send helpers (see client_send.h). Layouts of every payload
// are in wire/mpwire.h (join, mission loaded, probe echo) and mpwire_client.h (the rest).
#include "client/client_send.h"

#include <strings.h>
#include "character/local_player.h"
#include "character/player.h"
#include "client/client.h"
#include "client/client_cmdwords.h"
#include "client/client_end.h"
#include "client/client_objstate.h"
#include "client/fire.h"
#include "client/mp_controls.h"
#include "engine/bytes.h"
#include "engine/containers.h"
#include "net/msg_link.h"
#include "net/net.h"
#include "net/netmode.h"
#include "weapons/ammopool.h"
#include "weapons/round.h"
#include "weapons/weapondef.h"
#include "wire/mpwire.h"
#include "wire/mpwire_client.h"
#include "wire/operator_words.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Lifetimes of the client's messages.
constexpr int16_t kSendReliable = -1;
// client_SendPending counts lifetimes down by the send interval, not by one per call.
constexpr int16_t kSendFiredLifetime = 16;
constexpr int16_t kSendLineLifetime = 80;
// client_PackProbeAnswer clamps the requested size between these two bounds.
constexpr int32_t kSendProbeMax = 512;
constexpr int32_t kSendProbeHead = 12;

bool clientsend_Live() { return client_State.connection && !client_State.connectionLost; }

// The probe filler's generator: seeded, so one run gives one byte stream.
uint32_t clientsend_Draw(void*) {
    // The well-known linear congruential step, wrapping in 32 bits. The result is 15 bits wide, 0
    // to 32767: state 1 becomes 1103527590 and yields 16838.
    client_State.randomState = client_State.randomState * 1103515245u + 12345u;
    return (client_State.randomState >> 16) & 0x7FFF;
}

// Gate for the position messages: the program runs as a client, play has started, and the local
// person exists, has a definition and is alive.
bool clientsend_InGame() {
    DCB* p = localperson_State.object;
    return server_IsClient() && !client_State.notInGame && p && p->def_index && p->hit_points > 0;
}

// Turns the one-based person index into the zero-based one the messages carry, with -1 for nobody.
int32_t clientsend_PersonIndex(const DCB* person) { return person ? dcb_PersonIndex(person) - 1 : -1; }

}  // namespace

// ---- Packet layer ----------------------------------------------------------------------------

void client_SendBundle() {
    if (!clientsend_Live()) return;
    ClientLinkEnd e;
    // The link gives no result here, so a changed sequence number is the sign that a packet really
    // left. Only then are the send time stamped and the probe answer tick cleared.
    const uint32_t before = e.conn->lastSequenceSent;
    msg_LinkSendPending(e);
    if (e.conn->lastSequenceSent != before) {
        client_State.lastSendTick = msg_Now();
        client_State.probeAnswerTick = 0;
    }
}

void client_ResendPacket(uint32_t sequence) {
    if (!clientsend_Live()) return;
    ClientLinkEnd e;
    msg_LinkResendPacket(e, sequence);
}

void client_SendResendRequest(int32_t mode) {
    if (!clientsend_Live()) return;
    ClientLinkEnd e;
    msg_LinkSendResendRequest(e, mode);
}

int32_t client_SendPending() {
    // Only a missing connection stops the step. With a lost one the helpers send nothing, yet the
    // lifetimes below still count down.
    if (!client_State.connection) return 0;
    ClientState& s = client_State;
    MsgConnection* c = s.connection;
    const bool redundant = !server_IsHost() && !s.redundancyOff && s.redundantCount > 0;
    const uint32_t n = static_cast<uint32_t>(s.redundantCount);
    // With redundancy on, one older packet is repeated beside the new bundle. If 100 was the last
    // sequence and n is 2, this mode repeats 98 before the bundle goes out. The signed test skips
    // the repeat early in a connection, when the difference is not above zero.
    if (redundant && s.redundantMode == CLIENT_REDUNDANT_PRE && static_cast<int32_t>(c->lastSequenceSent - n) > 0)
        client_ResendPacket(c->lastSequenceSent - n);
    const uint32_t before = c->lastSequenceSent;
    client_SendBundle();
    const bool sent = c->lastSequenceSent != before;
    if (redundant && s.redundantMode == CLIENT_REDUNDANT_POST) {
        // The bundle may have raised the sequence by one, so that one is taken off again: 101 - 2
        // - 1 is 98, and with nothing sent 100 - 2 is 98 too. Both modes therefore repeat the same
        // packet.
        const int32_t k = static_cast<int32_t>(c->lastSequenceSent - n - (sent ? 1u : 0u));
        if (k > 1) client_ResendPacket(static_cast<uint32_t>(k));
    }
    // Run-out nodes stay queued (their lifetime 0) so a resend request still finds them.
    ClientLinkEnd e;
    // An interval of zero or below counts as 1, so lifetimes always move.
    msg_LinkCountDown(e, s.sendInterval > 0 ? s.sendInterval : 1);
    return sent ? 1 : 0;
}

// ---- Packers ---------------------------------------------------------------------------------

int32_t client_PackJoinRequest(uint8_t* dst, int32_t capacity, const JoinRequest& r) {
    WireJoin j{};
    std::memcpy(j.values, r.values, sizeof j.values);
    j.sessionKey = r.sessionKey;
    util_StrCopy(j.code, r.code, sizeof j.code);
    // The record size is the protocol's constant and does not come from the request; everything
    // else is copied from it.
    j.recordSize = WIRE_SESSION_RECORD_SIZE;
    j.joinValue = r.profileFlag;
    util_StrCopy(j.text, r.text, sizeof j.text);
    return wire_WriteJoin(dst, capacity, j);
}

int32_t client_PackMissionLoaded(uint8_t* dst, int32_t capacity, const char* mission, uint32_t a, uint32_t b,
                                 uint32_t c) {
    WireMissionLoaded m{};
    util_StrCopy(m.mission, mission ? mission : "", sizeof m.mission);
    m.checks[0] = a;
    m.checks[1] = b;
    m.checks[2] = c;
    return wire_WriteMissionLoaded(dst, capacity, m);
}

int32_t client_PackClockFrame(uint8_t* dst, int32_t capacity, uint32_t clockFrame) {
    // wire_WriteClient takes bare numbers, so their order here must match the layout of the
    // message kind. The cast keeps all 32 bits, also for values above the signed range.
    const int32_t v[] = {static_cast<int32_t>(clockFrame)};
    return wire_WriteClient(dst, capacity, WIRE_C_CLIENT_TIME, v, nullptr);
}

int32_t client_PackPing(uint8_t* dst, int32_t capacity, uint32_t time, uint8_t echo) {
    const int32_t v[] = {static_cast<int32_t>(time), echo};
    return wire_WriteClient(dst, capacity, WIRE_C_PING, v, nullptr);
}

int32_t client_PackServerInfoRequest(uint8_t* dst, int32_t capacity, uint32_t version, uint32_t offset) {
    const int32_t v[] = {static_cast<int32_t>(version), static_cast<int32_t>(offset)};
    return wire_WriteClient(dst, capacity, WIRE_C_SERVER_INFO, v, nullptr);
}

int32_t client_PackSessionRequest(uint8_t* dst, int32_t capacity, uint32_t number, uint32_t offset) {
    const int32_t v[] = {static_cast<int32_t>(number), static_cast<int32_t>(offset)};
    return wire_WriteClient(dst, capacity, WIRE_C_SESSION_INFO, v, nullptr);
}

int32_t client_PackFullPosition(uint8_t* dst, int32_t capacity, uint32_t frame, const int32_t pos[3]) {
    // Written by hand as four 32-bit little-endian words: the frame at offset 0, then the axes at
    // 4, 8 and 12. A buffer below 16 bytes gets nothing.
    if (!dst || capacity < 16) return 0;
    put_u32le(dst, frame);
    for (int a = 0; a < 3; ++a) put_i32le(dst + 4 + 4 * a, pos[a]);
    return 16;
}

// Fills dst with one byte per other player, nearest first, each byte being a position in the
// people array. When there are more players than capacity, the farthest are left out. The host, or
// a client without a local person, gets 0.
int32_t client_PackNearestPeople(uint8_t* dst, int32_t capacity) {
    const DCB* me = localperson_State.object;
    if (!dst || capacity <= 0 || server_IsHost() || !me || !dcb_Arrays.people) return 0;
    struct Near {
        int32_t distance;
        int32_t slot;
    };
    // The list is static, so each call overwrites the previous one's contents and two calls must
    // not overlap.
    static Near list[DCB_PEOPLE];
    int32_t count = 0;
    const int32_t high = std::min<int32_t>(dcb_Arrays.peopleCount, DCB_PEOPLE);
    for (int32_t i = 0; i < high; ++i) {
        const DCB* p = &dcb_Arrays.people[i];
        // Skips the local person, empty entries and people who are not players.
        if (p == me || !p->def_index || !p->def || !(p->flags & DCB_PLAYER_SLOT)) continue;
        // Differences of 16.16 words in 64 bits, then in whole units, so no coordinate overflows.
        int32_t d[3];
        for (int a = 0; a < 3; ++a) {
            // The shift rounds down before the sign is dropped: +3.5 units gives 3, +0.5 gives 0
            // and -0.5 gives 1.
            int64_t v = (int64_t(p->pos[a]) - me->pos[a]) >> 16;
            d[a] = static_cast<int32_t>(v < 0 ? -v : v);
        }
        list[count++] = Near{math_FastDistance(d[0], d[1], d[2]), i};
    }
    // Stable, so people at equal distance stay in array order.
    std::stable_sort(list, list + count, [](const Near& a, const Near& b) { return a.distance < b.distance; });
    const int32_t n = std::min(count, capacity);
    for (int32_t i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>(list[i].slot);
    return n;
}

int32_t client_PackProbeAnswer(uint8_t* dst, int32_t capacity, uint32_t a, uint32_t b, uint32_t rounds, int32_t n) {
    // A request for 5 bytes becomes 12 and one for 2000 becomes 512, which is also the size of the
    // local buffer.
    n = std::clamp(n, kSendProbeHead, kSendProbeMax);
    WireProbe p{a, b, rounds};
    // Every filler number is drawn, also those past the capacity, so the generator moves alike.
    uint8_t full[kSendProbeMax];
    const int32_t length = wire_WriteProbe(full, sizeof full, p, n, clientsend_Draw, nullptr);
    if (!dst || capacity < kSendProbeHead) return 0;
    // An answer of 200 bytes into a 64-byte buffer is cut to its first 64.
    const int32_t written = std::min(length, capacity);
    std::memcpy(dst, full, static_cast<size_t>(written));
    return written;
}

// ---- Send helpers ----------------------------------------------------------------------------

void client_SendJoinRequest() {
    uint8_t b[kClientScratch];
    const int32_t n = client_PackJoinRequest(b, sizeof b, client_State.join);
    if (n > 0) client_Send(WIRE_C_JOIN, b, n, 1, kSendReliable);
}

void client_SendFullPosition() {
    const DCB* p = localperson_State.object;
    if (!clientsend_InGame()) return;
    ClientState& s = client_State;
    // The position sent becomes the base that later offsets are measured from, so it must be
    // stored whenever a full position goes out.
    for (int a = 0; a < 3; ++a) s.base[a] = p->pos[a];
    s.baseFrame = s.frameCount;
    uint8_t b[16];
    client_Send(WIRE_C_FULL_POSITION, b, client_PackFullPosition(b, sizeof b, s.frameCount, s.base), 1, 0);
}

// Sends three 16-bit steps from the base. Call it directly only when every axis is within the
// limit that client_SendPosition tests, since higher bits of a difference are lost.
void client_SendPositionOffset() {
    const DCB* p = localperson_State.object;
    if (!clientsend_InGame()) return;
    uint8_t b[6];
    for (int a = 0; a < 3; ++a) {
        // Unsigned subtraction wraps instead of overflowing, and the low 16 bits hold the signed
        // step: base 1000 and position 990 give -10, sent as 0xFFF6.
        const uint32_t d = static_cast<uint32_t>(p->pos[a]) - static_cast<uint32_t>(client_State.base[a]);
        put_u16le(b + 2 * a, static_cast<uint16_t>(d));
        // The base follows each offset, so every step is relative to the previous position
        // message, not to the last full one.
        client_State.base[a] = p->pos[a];
    }
    client_Send(WIRE_C_POSITION_OFFSET, b, 6, 1, 0);
}

void client_SendPosition() {
    const DCB* p = localperson_State.object;
    if (!clientsend_InGame()) return;
    for (int a = 0; a < 3; ++a) {
        // Taken in 64 bits so that far-apart coordinates cannot overflow. One axis beyond the
        // limit is enough to send the full position; a step exactly at the limit still goes as an
        // offset.
        const int64_t d = int64_t(p->pos[a]) - client_State.base[a];
        if (d > kClientOffsetLimit || d < -kClientOffsetLimit) return client_SendFullPosition();
    }
    client_SendPositionOffset();
}

void client_SendFramePosition() {
    // While the countdown stands at the full interval, the absolute position goes out whatever the
    // distance moved; at other counts the short form is used when it fits.
    if (client_State.sendCountdown == client_State.sendInterval) client_SendFullPosition();
    else client_SendPosition();
}

// Fires for any shooter. Off a client the shot is handed to the host's server; a client makes the
// round itself at once and then reports it with the seed and muzzle it used.
void client_FireRound(const PosRecord* muzzle, DCB* shooter, DCB* target, int32_t fireFlags, int32_t index,
                      int32_t speedScale, DCB* associated) {
    // Counts every call, also those dropped below; the recorded counter rises only after
    // round_Fire has run.
    ++mp_FireCalls.fired;
    if (!muzzle) return;
    const bool local = shooter && shooter == localperson_State.object;
    // Bit 7 is the aiming flag and the rest is the recoil step, so aiming at step 3 gives 0x83.
    // Shooters other than the local person report 0.
    const int32_t aim = local ? ((shooter->aiming ? 0x80 : 0) | client_GetRecoilStep(0, 12)) : 0;
    // The host's shots go through its server, which checks, makes and relays them; the spread is
    // drawn from the generator as it stands (a client's shot coming back has its seed loaded).
    if (!server_IsClient())
        return server_FireHostRound(muzzle, shooter, target, fireFlags, index, speedScale, associated, aim);
    const uint32_t seed = math_Rand3();
    // The generator is restarted from the number just drawn before round_Fire uses it. The spread
    // then depends on that one seed, and whoever loads the seed from the message can draw the same
    // numbers. Drawing anything between here and round_Fire would break that match.
    math_SeedRand3(seed);
    // round_Fire works on this copy, so the muzzle values packed below are still the caller's.
    PosRecord origin = *muzzle;
    FireRecord f{};
    f.origin = &origin;
    f.shooter = shooter;
    f.speedScale = static_cast<uint8_t>(speedScale);
    f.ignored = associated;
    f.aim = aim;
    // The ammo flag wins when both flags are set. With neither flag, or with an unknown weapon,
    // nothing is fired or sent.
    if (fireFlags & kFireAmmo) {
        f.ammo = index;
        f.weaponKind = FireWeapon::kNone;
    } else if (fireFlags & kFireWeapon) {
        const WeaponDef* w = wpn_GetDef(index);
        if (!w) return;
        f.ammo = w->roundType;
        f.weaponKind = FireWeapon::kDefinition;
        f.weapon = w;
        f.weaponId = w->statId;
    } else {
        return;
    }
    const int32_t slot = round_Fire(&f);
    ++mp_FireCalls.recorded;
    // Slots start at 1. When no round was made, the message still goes out, with round id 0.
    const Round* r = slot > 0 ? &round_GetRounds()[slot] : nullptr;
    // Keeps a difference modulo 65536: muzzle 70000 and person 10 give 69990, sent as 4454, while
    // -5 is sent as 65531.
    auto low16 = [](int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<uint32_t>(a) - b) & 0xFFFF); };
    // The order is that of the wire layout. Yaw and pitch are cut to their upper 16 bits, so
    // 0x40000000 goes as 0x4000. The last five values repeat the muzzle relative to the shooter
    // and are 0 without one.
    const int32_t v[20] = {
        static_cast<int32_t>(client_State.clockFrame),
        clientsend_PersonIndex(shooter),
        fireFlags,
        index,
        static_cast<int32_t>(seed),
        muzzle->x,
        muzzle->y,
        muzzle->z,
        static_cast<int32_t>(static_cast<uint32_t>(muzzle->yaw) >> 16),
        static_cast<int32_t>(static_cast<uint32_t>(muzzle->pitch) >> 16),
        target ? clientsend_PersonIndex(target) : -1,
        r ? r->id : 0,
        static_cast<int32_t>(shooter ? shooter->action_state & 0xFF : 0),
        aim,
        speedScale,
        shooter ? low16(muzzle->x, shooter->pos[0]) : 0,
        shooter ? low16(muzzle->y, shooter->pos[1]) : 0,
        shooter ? low16(muzzle->z, shooter->pos[2]) : 0,
        shooter ? low16(muzzle->yaw, shooter->yaw) : 0,
        shooter ? low16(muzzle->pitch, shooter->pitch) : 0,
    };
    uint8_t b[64];
    const int32_t n = wire_WriteClient(b, sizeof b, WIRE_C_FIRED, v, nullptr);
    if (n > 0) client_Send(WIRE_C_FIRED, b, n, 1, kSendFiredLifetime);
}

void client_SendReload(DCB* person, int32_t slotIndex) {
    ++mp_FireCalls.reloads;
    // Off a client the clip is reloaded on the spot; a client only sends the request and changes
    // nothing here.
    if (!server_IsClient()) {
        wpn_ReloadClip(person, slotIndex);
        return;
    }
    if (!person) return;
    const bool noClip = person->def && (person->def->attributes & ITEMATTR_EWEAP);
    // A definition with ITEMATTR_EWEAP sends 255 in place of a slot. A slot of -1 also becomes 255
    // through the mask.
    const int32_t v[] = {clientsend_PersonIndex(person), noClip ? 255 : (slotIndex & 0xFF)};
    uint8_t b[8];
    const int32_t n = wire_WriteClient(b, sizeof b, WIRE_C_RELOAD, v, nullptr);
    if (n > 0) client_Send(WIRE_C_RELOAD, b, n, 1, kSendReliable);
}

int32_t client_PackNamedPosition(uint8_t* out, int32_t capacity, uint16_t recipient, const char* name,
                                 const int32_t position[3]) {
    if (!out || !position) return 0;
    const int32_t v[] = {recipient, position[0], position[1], position[2]};
    const char* const text[] = {name ? name : ""};
    const int n = wire_WriteClient(out, capacity, WIRE_C_MAP_MARKER, v, text);
    // A failed write, whatever its code, is reported as 0 bytes.
    return n > 0 ? n : 0;
}

void client_SendMuteToggle(int32_t slot, int32_t kindFlag) {
    // Slot 0 cannot be muted, and the upper bound keeps the index inside the mute array.
    if (slot < 1 || slot >= kClientMuteSlots) return;
    const uint8_t kind = kindFlag ? 2 : 1;
    const uint8_t b[2] = {static_cast<uint8_t>(slot), kind};
    client_Send(WIRE_C_MUTE, b, 2, 1, kSendReliable);
    // The payload names only the bit, not its new value, so the local byte has to flip exactly
    // once per message: 1 with the marker bit toggled becomes 3.
    client_State.mute[slot] ^= kind;
}

void client_SendPartState(DCB* object, int32_t element) {
    // Elements count from 1 to the door count of the definition, so bit 0 of the mask is never
    // reported from here.
    if (!object || !object->def || element < 1 || element > object->def->kind.doors.numDoors) return;
    const int32_t index = dcb_PersonIndex(object) - 1;
    if (index < 0) return;
    // Reads the mask as it stands, so the caller must change the bit before calling. Element 2
    // with mask 0b100 sends state 1.
    const int32_t state = (object->broken_parts >> element) & 1;
    const int32_t v[] = {index, state, element};
    uint8_t b[8];
    const int32_t n = wire_WriteClient(b, sizeof b, WIRE_C_PART_STATE, v, nullptr);
    if (n > 0) client_Send(WIRE_C_PART_STATE, b, n, 1, kSendReliable);
}

void client_ReportAnimState(DCB* object, int32_t door) { client_SendPartState(object, door); }

void client_SendWeaponChoice(int32_t a, int32_t b, int32_t c) {
    if (!server_IsNetworked()) return player_ToggleOverlayMenu();
    if (a < 0 || b < 0 || c < 0) return;
    const uint8_t zero[4] = {};
    client_Send(WIRE_C_WEAPON_CHOICE, zero, 4, 1, kSendReliable);
}

void client_SendLoadoutChoice(int32_t classCode, int32_t class2, int32_t class1, int32_t class0, const int32_t items[3],
                              const int32_t counts[3]) {
    // class1 goes ahead of class2 here, although the parameters come the other way round. Missing
    // item or count arrays are sent as zeros.
    const int32_t v[] = {classCode,
                         class1,
                         class2,
                         class0,
                         items ? items[0] : 0,
                         items ? items[1] : 0,
                         items ? items[2] : 0,
                         counts ? counts[0] : 0,
                         counts ? counts[1] : 0,
                         counts ? counts[2] : 0};
    uint8_t b[16];
    const int32_t n = wire_WriteClient(b, sizeof b, WIRE_C_LOADOUT, v, nullptr);
    if (n > 0) client_Send(WIRE_C_LOADOUT, b, n, 1, kSendReliable);
}

void client_RequestLoad() { client_Send(WIRE_C_EMPTY, nullptr, 0, 1, kSendLineLifetime); }

void client_RequestObjectState(int32_t objectIndex) {
    uint8_t b[2];
    put_u16le(b, static_cast<uint16_t>(objectIndex));
    client_Send(WIRE_C_RESYNC, b, 2, 0, 0);
}

int32_t client_ResetCommandWords() {
    // A zero length byte marks a free record, so clearing the table empties it. A client's table
    // then stays empty until records are stored; a host fills it at once from the operator words.
    std::memset(client_State.commandWords, 0, sizeof client_State.commandWords);
    if (server_IsHost()) {
        for (int32_t i = 0; i < kOperatorWordCount; ++i) {
            uint8_t record[kClientCommandWordBytes];
            client_OperatorWordRecord(i, record);
            client_StoreCommandWord(record);
        }
    }
    // This is the size of the table, not the number of words stored.
    return kClientCommandWords;
}

int32_t client_StoreCommandWord(const uint8_t* record) {
    // Byte 0 of a record is the word's code, byte 1 its length and the letters follow. The length
    // must be at least 1 and leave room for those two bytes.
    if (!record || record[1] == 0 || record[1] > kClientCommandWordBytes - 2) return -1;
    uint8_t(*words)[kClientCommandWordBytes] = client_State.commandWords;
    for (int32_t i = 0; i < kClientCommandWords; ++i) {
        // Stops at the first free record or the one with the same code. Records fill from the
        // front and are never removed singly, so a code already present is found, and replaced,
        // before any free record. A full table without the code gives -1.
        if (words[i][1] != 0 && words[i][0] != record[0]) continue;
        std::memcpy(words[i], record, kClientCommandWordBytes);
        return 0;
    }
    return -1;
}

// Looks for a known word at the start of a typed line and sends its code with the rest of the
// line. Returns 1 when a word matched and 0 when the line is none of them.
int32_t client_SendCommandWord(const char* line) {
    if (!line) return 0;
    while (*line == ' ' || *line == '\t') ++line;
    for (const auto& w : client_State.commandWords) {
        // Free records have length 0 and are passed over; the upper bound keeps the comparison
        // inside the record.
        const int32_t length = w[1];
        if (length == 0 || length > kClientCommandWordBytes - 2) continue;
        // The typed letter is raised to upper case and compared with the unscrambled stored one,
        // so the typed case does not matter. Only the start of the line is compared, so table
        // order decides when one word begins another.
        int32_t i = 0;
        while (i < length && line[i] &&
               std::toupper(static_cast<unsigned char>(line[i])) == (w[2 + i] ^ kClientWordScramble))
            ++i;
        if (i != length) continue;
        const char* rest = line + length;
        while (*rest == ' ' || *rest == '\t') ++rest;
        uint8_t b[kClientScratch];
        int32_t n = 0;
        b[n++] = w[0];
        // Stops one byte early to leave room for the terminator, cutting an overlong line.
        for (; *rest && n < kClientScratch - 1; ++rest) {
            const uint8_t c = static_cast<uint8_t>(*rest);
            // Swaps the two halves of the byte, then applies the mask: 0x41 becomes 0x14 before
            // the XOR. A reader must undo the XOR first and swap afterwards.
            b[n++] = static_cast<uint8_t>(((c << 4) | (c >> 4)) ^ kClientLineScramble);
        }
        // The terminator is added unscrambled.
        b[n++] = 0;
        client_Send(WIRE_C_SPARE_04, b, n, 1, kSendLineLifetime);
        return 1;
    }
    return 0;
}

void client_SendDevRequest(int32_t kind, uint32_t value) {
    uint8_t b[8];
    const DCB* p = localperson_State.object;
    switch (kind) {
    case 0:
        // Asks for the opposite of the present hidden state; the second word stays 0.
        put_u32le(b, client_State.hidden ? 0 : 1);
        put_u32le(b + 4, 0);
        client_Send(WIRE_C_SPARE_38, b, 8, 1, kSendReliable);
        break;
    case 1: {
        // Both words carry the same value: 0 only when hidden is set and the local person has flag
        // 0x2, otherwise 1.
        const uint32_t v = client_State.hidden && p && (p->flags & 0x2) ? 0 : 1;
        put_u32le(b, v);
        put_u32le(b + 4, v);
        client_Send(WIRE_C_SPARE_38, b, 8, 1, kSendReliable);
        break;
    }
    case 2:
    case 3:
        put_u32le(b, value);
        client_Send(kind == 2 ? WIRE_C_SPARE_3B : WIRE_C_SPARE_41, b, 4, 1, kSendReliable);
        break;
    default: break;
    }
}

int32_t client_ReplaceMarker(char* text, int32_t capacity, const char* marker, const char* replacement) {
    if (!text || capacity <= 0 || !marker || !*marker) return 0;
    if (!replacement) replacement = "";
    const size_t m = std::strlen(marker), r = std::strlen(replacement);
    int32_t count = 0;
    size_t at = 0;
    // Ends the text within the capacity before searching, so a buffer without a terminator is cut
    // to capacity - 1 characters.
    size_t length = strnlen(text, static_cast<size_t>(capacity) - 1);
    text[length] = 0;
    while (at + m <= length) {
        if (strncasecmp(text + at, marker, m) != 0) {
            ++at;
            continue;
        }
        // Grows or shrinks the text in place; what would pass the buffer is cut.
        if (length - m + r > static_cast<size_t>(capacity) - 1) break;
        // The tail moves together with its terminator, hence the + 1. In "Hi $A!" with "Bob", two
        // bytes move from offset 5 to 6 and the length goes from 6 to 7. A replacement that would
        // not fit has already ended the loop, leaving that marker and the rest unchanged.
        std::memmove(text + at + r, text + at + m, length - at - m + 1);
        std::memcpy(text + at, replacement, r);
        length = length - m + r;
        // Continues behind the inserted text, so a marker inside the replacement is not expanded
        // again and the loop ends.
        at += r;
        ++count;
    }
    return count;
}

const char* client_FillNames(const char* templ, const char* a, const char* b) {
    // The result lives in the shared client buffer and lasts only until the next call; copy it to
    // keep it.
    char* buffer = client_State.textBuffer;
    util_StrCopy(buffer, templ ? templ : "", kClientScratch);
    client_ReplaceMarker(buffer, kClientScratch, "$A", a ? a : "");
    client_ReplaceMarker(buffer, kClientScratch, "$B", b ? b : "");
    return buffer;
}

void client_SendPlacedObject(DCB* object, int32_t itemId, int32_t weapon, const int32_t values[6], const int32_t pos[3],
                             int32_t heading, int32_t pitch, int32_t flags) {
    if (!object || !pos) return;
    const int32_t saved = player_State.local.savedSlot;
    int32_t token = itemId;
    if (saved != -1) {
        // With a saved weapon slot, the object gets a random 16-bit token in server_word and the
        // message carries the same number. Zero is drawn again because it means no pending token.
        // Without a saved slot the item id is sent instead.
        do token = static_cast<int32_t>(math_Rand1() & 0xFFFF);
        while (token == 0);
        object->server_word = token;
    }
    int32_t v[19] = {itemId, weapon};
    // Negative values and a missing array are sent as 0.
    for (int i = 0; i < 6; ++i) v[2 + i] = values && values[i] > 0 ? values[i] : 0;
    v[8] = dcb_PersonIndex(object) - 1;
    v[9] = saved;
    v[10] = token;
    v[11] = pos[0];
    v[12] = pos[1];
    v[13] = pos[2];
    // Only the top byte of each angle travels: 0x40000000 is sent as 0x40.
    v[14] = static_cast<int32_t>(static_cast<uint32_t>(heading) >> 24);
    v[15] = static_cast<int32_t>(static_cast<uint32_t>(pitch) >> 24);
    v[16] = flags;
    v[17] = server_IsNetworked() ? 11160 : 37200;
    uint8_t b[64];
    const int32_t n = wire_WriteClient(b, sizeof b, WIRE_C_DROP_WEAPON, v, nullptr);
    if (n > 0) client_Send(WIRE_C_DROP_WEAPON, b, n, 1, kSendReliable);
}
