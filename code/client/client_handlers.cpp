/*
 * Decodes the server's messages and applies them to the client record, the local person and the
 * weapon, attribute and session modules, and answers the server's probes and checksum requests.
 * client_HandlerTable pairs each server-to-client type with its handler, some of which live in
 * other client files. A handler normally checks the payload, then either refuses it through
 * client_RefuseMessage or counts it through client_CountMessage before acting; replies leave
 * through chd_Reply. client_State is the shared record. On a host many handlers stop after the
 * count, so that server-held state is not overwritten by its own messages.
 */
#include "client/client_handlers.h"

#include "ai/seat.h"
#include "character/charattr.h"
#include "character/player.h"
#include "client/client.h"
#include "client/client_hud_marks.h"
#include "client/client_objects.h"
#include "client/client_ordnance.h"
#include "client/client_relay.h"
#include "client/client_roster.h"
#include "client/client_send.h"
#include "client/client_session.h"
#include "client/client_text.h"
#include "client/client_words.h"
#include "client/mp_controls.h"
#include "client/playernet.h"
#include "client/session_info.h"
#include "engine/bytes.h"
#include "engine/containers.h"
#include "engine/util.h"
#include "gfx/model_cache.h"
#include "net/msg.h"
#include "net/netmode.h"
#include "server/game_info.h"
#include "server/objnet_round.h"
#include "server/score.h"
#include "server/seat_net.h"
#include "weapons/ammodef.h"
#include "weapons/ord_charge.h"
#include "weapons/round.h"
#include "weapons/round_event.h"
#include "weapons/weapondef.h"
#include "wire/mpwire.h"
#include "wire/mpwire_client.h"
#include "world/dcb.h"
#include "world/events.h"
#include "world/game_type.h"
#include "world/itemdef.h"
#include "world/local_person.h"

#include <strings.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Reply lifetimes and sizes.
constexpr int16_t kReplyReliable = -1;
// Sizes the reply of client_OnModelCheck: a 4-byte start index and 50 sums make 204 bytes.
constexpr int32_t kModelChecksMax = 50;
// Valid weapon indexes run from 0 to 59, both in the availability list and in the weapon check.
constexpr int32_t kWeaponsMax = 60;
// The largest record count client_OnRecordList accepts; it must not exceed the rows of
// client_State.records.
constexpr int32_t kRecordListMax = 64;
// A probe opens with three 32-bit words; the third, at offset 8, is the answer size asked for.
constexpr int32_t kProbeHead = 12;

// Kick reasons and the exit codes they give.
constexpr int32_t kExitMissionEnded = 4;

// True means the message is too short and has already been refused, so the caller only has to
// return. Call it before reading any byte of the payload.
bool chd_Short(WireToClient type, int length, int need) {
    if (length >= need) return false;
    client_RefuseMessage(type, "shorter than its layout");
    return true;
}

// The defaults suit replies sent with flag 1 and the kReplyReliable lifetime; the ping and
// model-check answers pass their own values.
void chd_Reply(WireToServer type, const void* payload, int length, int flags = 1, int lifetime = kReplyReliable) {
    client_Send(type, payload, length, flags, lifetime);
}

// These lines go to the error log, not to a chat display.
void chd_Chat(const char* text) { util_ErrLog(text); }

// Several messages raise the stage, so a repeated or late one must not lower it.
void chd_RaiseStage(int32_t stage) {
    if (client_State.loadStage < stage) client_State.loadStage = stage;
}

// May be null when there is no local person, so each caller tests it before use.
DCB* chd_Local() { return localperson_State.object; }

// A row of the message table: keyed by a server-to-client type (a client-to-server one does not
// compile here) and named by its line in the wire header's list.
constexpr MsgHandler chd_Row(WireToClient type, MsgHandlerFn handler) {
    // The row takes its name from the type, so a message's name is written only in the wire list.
    return {type, wire_ToClientText(type), handler};
}

// The seat, object-event, round-event and charge messages are sent by folders below this one, which
// keep their own numbers; these hold them to the list.
constexpr bool chd_Same(int listed, int kept) { return listed == kept; }
static_assert(chd_Same(WIRE_SEAT_ENTERED, SEAT_MSG_ENTERED) && chd_Same(WIRE_SEAT_LEFT, SEAT_MSG_LEFT) &&
              chd_Same(WIRE_SEAT_LINK_STATE, SEAT_MSG_LINK_STATE));
static_assert(chd_Same(WIRE_ROUND_EVENT, kRoundEventType) && chd_Same(WIRE_CHARGE_PLACED, kChargePlacedType));
static_assert(chd_Same(WIRE_OBJECT_EVENT, kObjectEventType));
static_assert(chd_Same(WIRE_C_SEAT_ENTER, SEAT_MSG_ENTER_REQUEST) &&
              chd_Same(WIRE_C_SEAT_LEAVE, SEAT_MSG_LEAVE_REQUEST) && chd_Same(WIRE_C_SEAT_QUERY, SEAT_MSG_LINK_QUERY));

// ---- Session messages --------------------------------------------------------------------

void client_OnSetupDone(void*, const uint8_t*, int) {
    client_CountMessage(WIRE_SETUP_DONE);
    client_State.setupDone = 1;
}

void client_OnLoadTick(void*, const uint8_t* p, int n) {
    if (chd_Short(WIRE_SERVER_TICK, n, 4)) return;
    client_CountMessage(WIRE_SERVER_TICK);
    client_State.loadTick = get_u32le(p);
}

void client_OnSyncTick(void*, const uint8_t* p, int n) {
    if (chd_Short(WIRE_SYNC_TICK, n, 4)) return;
    client_CountMessage(WIRE_SYNC_TICK);
    client_State.syncTick = get_u32le(p);
}

void client_OnMissionNames(void*, const uint8_t* p, int n) {
    WireReader r = wire_Reader(p, n);
    char title[64], file[64];
    wire_GetString(&r, title, sizeof title);
    wire_GetString(&r, file, sizeof file);
    // Tested once after both reads and before anything is stored, so a failed message leaves the
    // earlier names in place.
    if (r.failed) return client_RefuseMessage(WIRE_MISSION_NAMES, "strings run past the payload");
    // The name comes from the network, so anything that could point to another folder is refused
    // here, before it reaches missionFile.
    if (!client_IsBareMissionName(file))
        return client_RefuseMessage(WIRE_MISSION_NAMES, "the mission file name is not a bare name");
    client_CountMessage(WIRE_MISSION_NAMES);
    if (server_IsHost()) return;
    chd_RaiseStage(1);
    util_StrCopy(client_State.missionTitle, title, sizeof client_State.missionTitle);
    util_StrCopy(client_State.missionFile, file, sizeof client_State.missionFile);
}

void client_OnGameSettings(void*, const uint8_t* p, int n) {
    WireSessionRules m{};
    if (wire_ReadSessionRules(p, n, &m) != 0)
        return client_RefuseMessage(WIRE_SESSION_RULES, "shorter than its layout");
    client_CountMessage(WIRE_SESSION_RULES);
    chd_RaiseStage(1);
    // The sizes are those of the destination arrays, so the decoded arrays must be at least as
    // large.
    std::memcpy(client_State.rules, m.values, sizeof client_State.rules);
    std::memcpy(client_State.ruleBytes, m.bytes, sizeof client_State.ruleBytes);
    // The game type is the fourth rule value. client_Coop is derived from it and has to be set
    // again whenever it changes.
    client_State.gameType = m.values[3];
    client_State.difficulty = m.difficulty;
    client_Coop = client_State.gameType == GAMETYPE_COOP;
}

}  // namespace

namespace {

void client_OnPlayerState(void*, const uint8_t* p, int n) {
    WirePlayerState m{};
    if (wire_ReadPlayerState(p, n, &m) != 0) return client_RefuseMessage(WIRE_PLAYER_STATE, "shorter than its layout");
    client_CountMessage(WIRE_PLAYER_STATE);
    ClientPlayerValues& v = client_State.player;
    std::memcpy(v.reference, m.reference, sizeof v.reference);
    // One timer field serves two purposes. With flag 0x04 it is the penalty time, otherwise the
    // start delay, and the one not in use is zeroed so that a stale value does not linger.
    // medicTime is written only in the first case and otherwise keeps its last value.
    if (m.flags & 0x04) {
        v.penaltyTime = m.timer;
        v.startDelay = 0;
        v.medicTime = m.medic & 0x7F;
        v.spawnTime = m.spawnTime;
    } else {
        v.penaltyTime = 0;
        v.startDelay = m.timer;
        v.spawnTime = 0;
    }
    // The wire gauge is in steps of 64: a value of 10 is stored as 640.
    v.gauge = m.gauge * 64;
    v.hitPoints = m.hitPoints;
    v.secondMeter = m.meter2;
    if (DCB* me = chd_Local()) {
        // The message carries only the low byte of the flags; the upper 24 bits are local and are
        // kept.
        me->flags = (me->flags & ~0xFFu) | m.flags;
        me->hit_points = m.hitPoints;
        me->meter2 = m.meter2;
    }
    // The countdown runs at 62 counts a second: 5 seconds give 310, and a negative time becomes
    // -1. A host skips this and takes its countdown from client_OnRespawnTime, so just one of the
    // two messages drives it in either role.
    if (!server_IsHost()) v.respawnCountdown = m.respawnSeconds < 0 ? -1 : m.respawnSeconds * 62;
}

void client_OnRespawnTime(void*, const uint8_t* p, int n) {
    if (chd_Short(WIRE_RESPAWN_TIME, n, 2)) return;
    client_CountMessage(WIRE_RESPAWN_TIME);
    if (!server_IsHost()) return;
    // Read as signed, so 0xFFFF is -1 and is stored as -1, not as 65535 seconds.
    const int32_t seconds = static_cast<int16_t>(get_u16le(p));
    client_State.player.respawnCountdown = seconds < 0 ? -1 : seconds * 62;
}

void client_OnMissionEnd(void*, const uint8_t*, int) {
    client_CountMessage(WIRE_MISSION_END);
    // The client's own ending steps are skipped on a host, but endedMissions below counts in both
    // roles.
    if (!server_IsHost()) {
        client_State.missionOver = 1;
        client_NoteMissionOver(client_State.gameOverWinner);
        client_SetExitCode(kExitMissionEnded);
    }
    ++client_State.endedMissions;
}

void client_OnLeaveGame(void*, const uint8_t*, int) {
    client_CountMessage(WIRE_LEAVE_GAME);
    if (!server_IsHost()) client_QueueLeave();
}

void client_OnKick(void*, const uint8_t* p, int n) {
    if (chd_Short(WIRE_REMOVAL_NOTICE, n, 1)) return;
    client_CountMessage(WIRE_REMOVAL_NOTICE);
    if (server_IsHost()) return;
    const int32_t reason = p[0];
    // Reasons 4 to 6 give exit codes 9 to 11, for example 5 gives 10. Reasons 0, 1 and those above
    // 6 queue a leave, while 2 and 3 change nothing.
    if (reason >= 4 && reason <= 6) client_SetExitCode(reason + 5);
    else if (reason <= 1 || reason > 6) client_QueueLeave();
}

void client_OnAdmissionResult(void*, const uint8_t* p, int n) {
    WireAdmission a{};
    if (wire_ReadAdmission(p, n, &a) != 0) return client_RefuseMessage(WIRE_ADMISSION, "shorter than its layout");
    client_CountMessage(WIRE_ADMISSION);
    ClientState& s = client_State;
    // Stored before the test so that a refusal's code can be read too. A code of 0 or less leaves
    // the slot, difficulty and roster size as they were.
    s.admissionCode = a.reason;
    if (a.reason <= 0) return;
    s.difficulty = a.difficulty;
    s.ownSlot = a.slot;
    // The server's table may be larger than this client's; the size is cut to kClientSlots, so
    // loops over the roster stay within the slots.
    s.rosterSize = a.tableSize > kClientSlots ? kClientSlots : a.tableSize;
    // The own slot is held in client_State, in client_slot and by the round code. All three are
    // set together here and have to agree.
    client_slot = a.slot;
    round_SetLocalPlayerNumber(a.slot);
    // A roster that already exists is kept, so a repeated admission does not wipe its entries.
    if (!client_Roster()) client_RosterReset();
}

void client_OnJoinAgain(void*, const uint8_t*, int) {
    client_CountMessage(WIRE_JOIN_AGAIN);
    client_SendJoinRequest();
}

void client_OnSendInterval(void*, const uint8_t* p, int n) {
    int16_t interval = 0, second = 0;
    if (wire_ReadIntervals(p, n, &interval, &second) != 0)
        return client_RefuseMessage(WIRE_INTERVALS, "shorter than its layout");
    client_CountMessage(WIRE_INTERVALS);
    // The message's second value is stored as firstInterval and its first as sendInterval.
    client_State.firstInterval = second;
    // An interval below 1 is raised to 1. Zeroing the countdown afterwards means that no wait left
    // from the old interval carries over.
    client_State.sendInterval = interval < 1 ? 1 : interval;
    client_State.sendCountdown = 0;
}

void client_OnProbe(void*, const uint8_t* p, int n) {
    if (chd_Short(WIRE_PROBE, n, kProbeHead)) return;
    client_CountMessage(WIRE_PROBE);
    const uint32_t echo = get_u32le(p + 8);
    // The cap is applied while the value is still unsigned: 4000 gives 512, and 0xFFFFFFFF also
    // gives 512 instead of turning into -1. The limit equals the buffer below.
    const int32_t size = echo > 512 ? 512 : static_cast<int32_t>(echo);
    uint8_t b[512];
    const int32_t length =
        client_PackProbeAnswer(b, sizeof b, get_u32le(p), get_u32le(p + 4), uint32_t(client_State.probeRounds), size);
    chd_Reply(WIRE_C_PROBE_ECHO, b, length);
    // Clearing the countdown ends the current wait between sends, and the tick below records when
    // the probe was answered.
    client_State.sendCountdown = 0;
    client_State.probeAnswerTick = msg_Now();
}

void client_OnTimeProbe(void*, const uint8_t* p, int n) {
    if (chd_Short(WIRE_TIME_PROBE, n, 4)) return;
    client_CountMessage(WIRE_TIME_PROBE);
    uint8_t b[8];
    // The server's stamp goes back unchanged, followed by the client's clock, so the server can
    // pair the two readings.
    put_u32le(b, get_u32le(p));
    put_u32le(b + 4, msg_Now());
    chd_Reply(WIRE_C_CLOCK_ECHO, b, 8);
}

void client_OnPing(void*, const uint8_t* p, int n) {
    if (chd_Short(WIRE_PING_ECHO, n, 5)) return;
    client_CountMessage(WIRE_PING_ECHO);
    const uint32_t time = get_u32le(p);
    // A nonzero fifth byte asks for an answer. The time is returned with that byte as 0, so the
    // answer does not call for another one. Flags and lifetime are both 0 here, unlike the other
    // replies.
    if (p[4] != 0) {
        uint8_t b[5];
        chd_Reply(WIRE_C_PING, b, client_PackPing(b, sizeof b, time, 0), 0, 0);
    } else {
        // The unsigned difference stays right when the clock wraps: a stamp of 0xFFFFFFF0 read at
        // 0x10 gives 32.
        client_State.lastRoundTrip = static_cast<int32_t>(msg_Now() - time);
    }
}

void client_OnNetDelay(void*, const uint8_t* p, int n) {
    if (chd_Short(WIRE_NET_DELAY, n, 4)) return;
    client_CountMessage(WIRE_NET_DELAY);
    if (!server_IsHost()) client_State.netDelay = static_cast<int32_t>(get_u32le(p));
}

void client_OnFireClock(void*, const uint8_t* p, int n) {
    if (chd_Short(WIRE_FIRE_KEY, n, 4)) return;
    client_CountMessage(WIRE_FIRE_KEY);
    // Both values start equal, so a new key discards whatever distance had built up between frame
    // and mark.
    client_State.clockFrame = client_State.clockMark = get_u32le(p);
}

void client_OnGameInfo(void*, const uint8_t* p, int n) {
    // Unpacking works on a copy of the current record, so a refused message leaves the live one
    // untouched.
    GameInfo copy = server_GameInfo;
    if (score_UnpackGameInfo(&copy, p, n) != 0)
        return client_RefuseMessage(WIRE_GAME_INFO, "not a game information record");
    client_CountMessage(WIRE_GAME_INFO);
    if (!server_IsHost()) gameinfo_Set(copy);
}

void client_OnLoadPending(void*, const uint8_t*, int) {
    client_CountMessage(WIRE_PONG);
    // The save-game load belongs to the mission; a load that fails (or no mission to load it)
    // ends the mission with exit code 4.
    if (client_LoadPendingSave() != 0) client_SetExitCode(kExitMissionEnded);
}

void client_OnInfoPiece(void*, const uint8_t* p, int n) {
    if (session_OnPiece(WIRE_INFO_PIECE, p, n) != 0)
        return client_RefuseMessage(WIRE_INFO_PIECE, "a piece outside its block");
    client_CountMessage(WIRE_INFO_PIECE);
}

void client_OnSessionPiece(void*, const uint8_t* p, int n) {
    if (session_OnPiece(WIRE_SESSION_PIECE, p, n) != 0)
        return client_RefuseMessage(WIRE_SESSION_PIECE, "a piece outside the record");
    client_CountMessage(WIRE_SESSION_PIECE);
    // The flag is mirrored after each accepted piece, so readers of client_State see completion
    // without asking the session code.
    client_State.sessionComplete = session_State.sessionComplete;
}

void client_OnWeaponAvailability(void*, const uint8_t* p, int n) {
    // The order matters: the first test makes p[0] readable and the second uses it as the pair
    // count. Three pairs need 7 bytes.
    if (chd_Short(WIRE_WEAPON_AVAILABILITY, n, 1) || chd_Short(WIRE_WEAPON_AVAILABILITY, n, 1 + 2 * p[0])) return;
    client_CountMessage(WIRE_WEAPON_AVAILABILITY);
    // The message lists only exceptions. All weapons go back to 1 first, so one left out of a new
    // list loses its earlier 0 or 2.
    std::memset(client_State.weaponAvailable, 1, sizeof client_State.weaponAvailable);
    for (int32_t i = 0; i < p[0]; ++i) {
        const uint8_t index = p[1 + 2 * i], value = p[2 + 2 * i];
        // An index of 60 or more, or a value other than 0 and 2, skips that pair alone; the rest
        // of the list still applies.
        if (index < kWeaponsMax && (value == 0 || value == 2)) client_State.weaponAvailable[index] = value;
    }
}

void client_OnAttributeDisabled(void*, const uint8_t* p, int n) {
    if (chd_Short(WIRE_OPTION, n, 1)) return;
    client_CountMessage(WIRE_OPTION);
    // The attribute's value is zeroed for each index from 1 to 14 before the attribute itself is
    // turned off.
    for (int32_t c = 1; c <= 14; ++c) charattr_SetValue(c, p[0], 0.0f);
    charattr_SetEnabled(p[0], false);
}

void client_OnClassOptions(void*, const uint8_t* p, int n) {
    if (chd_Short(WIRE_CLASS_MASK, n, 2)) return;
    client_CountMessage(WIRE_CLASS_MASK);
    charattr_SetDisabledMask(get_u16le(p));
}

void client_OnCharChecksum(void*, const uint8_t* p, int n) {
    if (chd_Short(WIRE_CHAR_CHECKSUM, n, 4)) return;
    client_CountMessage(WIRE_CHAR_CHECKSUM);
    const DCB* me = chd_Local();
    uint8_t b[4];
    // Without a local person the checksum is taken for side 0, so the server still gets an answer.
    put_u32le(b, charattr_Checksum(me ? me->side : 0, get_u32le(p)));
    chd_Reply(WIRE_C_CHECKSUM, b, 4);
}

void client_OnWeaponCheck(void*, const uint8_t* p, int n) {
    if (chd_Short(WIRE_WEAPON_CHECK, n, 3)) return;
    client_CountMessage(WIRE_WEAPON_CHECK);
    if (server_IsHost()) return;
    // The byte is signed, so 0xFF is -1 and selects the checksum for no weapon.
    const int32_t weapon = static_cast<int8_t>(p[0]);
    if (weapon < -1 || weapon >= kWeaponsMax)
        return client_RefuseMessage(WIRE_WEAPON_CHECK, "weapon index out of range");
    const uint32_t sum = weapon < 0 ? wpn_GetDefChecksumNone() : wpn_GetDefChecksum(weapon);
    // The message's 16-bit value is mixed into the sum, so the answer varies with the request. It
    // alters only the low half: 0x12345678 with 0x00FF gives 0x12345687.
    const int32_t v[] = {weapon, static_cast<int32_t>(sum ^ get_u16le(p + 1))};
    uint8_t b[8];
    chd_Reply(WIRE_C_GAME_CRC, b, wire_WriteClient(b, sizeof b, WIRE_C_GAME_CRC, v, nullptr));
}

void client_OnAmmoCheck(void*, const uint8_t* p, int n) {
    if (chd_Short(WIRE_AMMO_CHECK, n, 3)) return;
    client_CountMessage(WIRE_AMMO_CHECK);
    if (server_IsHost()) return;
    const int32_t index = p[0];
    // An index that is too high or has no definition gives sum 0, so the reply then carries just
    // the message's 16-bit value. Such an index is answered, not refused.
    const uint32_t sum = index < ammodef_Count() && ammodef_Get(index) ? ammodef_GetChecksum(index) : 0;
    const int32_t v[] = {static_cast<int8_t>(index), static_cast<int32_t>(sum ^ get_u16le(p + 1))};
    uint8_t b[8];
    chd_Reply(WIRE_C_AMMO_CRC, b, wire_WriteClient(b, sizeof b, WIRE_C_AMMO_CRC, v, nullptr));
}

void client_OnModelCheck(void*, const uint8_t* p, int n) {
    if (chd_Short(WIRE_MODEL_CHECK, n, 4)) return;
    client_CountMessage(WIRE_MODEL_CHECK);
    const uint32_t first = get_u32le(p);
    const uint32_t* sums = nullptr;
    int32_t count = 0;
    model_GetChecksums(&sums, &count);
    uint8_t b[4 + 4 * kModelChecksMax];
    // The start index comes back first, which lets the server place the sums that follow.
    put_u32le(b, first);
    int32_t length = 4;
    // One reply holds up to 50 sums: with 120 models, a start of 50 sends 50 to 99 and a start of
    // 100 sends the last 20. A start past the end, or no table, sends the index alone.
    for (uint32_t i = first; sums && i < static_cast<uint32_t>(count) && length < int32_t(sizeof b); ++i, length += 4)
        put_u32le(b + length, sums[i]);
    chd_Reply(WIRE_C_MODEL_CHECKS, b, length, 1, 0);
}

void client_OnPoof(void*, const uint8_t* p, int n) {
    if (chd_Short(WIRE_POOF, n, 4)) return;
    client_CountMessage(WIRE_POOF);
    client_State.hidden = get_u32le(p) != 0;
    // client_PoofMode repeats client_State.hidden and has to change with it.
    client_PoofMode = client_State.hidden;
    // Only the way back touches the person: bit 0x2 is cleared here, and nothing in this handler
    // sets it.
    if (!client_State.hidden)
        if (DCB* me = chd_Local()) me->flags &= ~0x2u;
    chd_Chat(client_State.hidden ? "!Poof!" : "!Unpoof!");
}

void client_OnPresto(void*, const uint8_t* p, int n) {
    // The 28 bytes are a go word, three coordinates from offset 4 and three angles from offset 16.
    if (chd_Short(WIRE_PRESTO, n, 28)) return;
    client_CountMessage(WIRE_PRESTO);
    DCB* me = chd_Local();
    // A zero go word or a missing local person ends here with the position unchanged.
    if (get_u32le(p) == 0 || !me) return chd_Chat("!Fizzle!");
    for (int a = 0; a < 3; ++a) me->pos[a] = get_i32le(p + 4 + 4 * a);
    me->yaw = get_i32le(p + 16);
    me->pitch = get_i32le(p + 20);
    me->roll = get_i32le(p + 24);
    chd_Chat("!Presto!");
}

void client_OnTextCommand(void*, const uint8_t* p, int n) {
    WireReader r = wire_Reader(p, n);
    char text[256];
    wire_GetString(&r, text, sizeof text);
    if (r.failed) return client_RefuseMessage(WIRE_TEXT_COMMAND, "text without its end");
    client_CountMessage(WIRE_TEXT_COMMAND);
    char buffer[256];
    char* words[5] = {};
    const int count = net_SplitArgs(text, buffer, sizeof buffer, words, 5);
    DCB* me = chd_Local();
    // The command needs exactly four words, such as "GOTO 100 -200 300". The keyword's case does
    // not matter, and any other text is dropped quietly after being counted.
    if (count != 4 || strcasecmp(words[0], "GOTO") != 0 || !me) return;
    for (int a = 0; a < 3; ++a) {
        char* end = nullptr;
        const long long v = std::strtoll(words[1 + a], &end, 10);
        // A word without digits, with trailing characters or outside the 32-bit range stops the
        // command. Parsing into a 64-bit value lets the range test see an oversized number before
        // it is narrowed.
        if (end == words[1 + a] || *end || v < INT32_MIN || v > INT32_MAX) return;
        me->pos[a] = static_cast<int32_t>(v);
    }
}

void client_OnRecordList(void*, const uint8_t* p, int n) {
    if (chd_Short(WIRE_RECORD_LIST, n, 2)) return;
    const int32_t count = static_cast<int16_t>(get_u16le(p));
    // The count must fit both the array and the payload: 3 records need 2 + 36 = 38 bytes. Nothing
    // is stored until both hold.
    if (count < 0 || count > kRecordListMax || int64_t(2) + 12 * int64_t(count) > n)
        return client_RefuseMessage(WIRE_RECORD_LIST, "a record count past the list or the payload");
    client_CountMessage(WIRE_RECORD_LIST);
    client_State.recordCount = count;
    for (int32_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) client_State.records[i][k] = get_u32le(p + 2 + 12 * i + 4 * k);
}

void client_OnCommandWord(void*, const uint8_t* p, int n) {
    if (chd_Short(WIRE_COMMAND_WORD, n, kClientCommandWordBytes)) return;
    // The store step does the checking itself, so the message is counted only after it succeeds.
    if (client_StoreCommandWord(p) != 0) return client_RefuseMessage(WIRE_COMMAND_WORD, "a bad command-word record");
    client_CountMessage(WIRE_COMMAND_WORD);
}

// Leaves even the handled count alone, so these types do not show in the figures.
void client_OnNoEffect(void*, const uint8_t*, int) {}

}  // namespace

// Every refusal goes through here, so the counter and the log agree. The log line is cut to the
// buffer if the reason is long.
void client_RefuseMessage(int type, const char* why) {
    ++client_State.refused;
    char line[128];
    std::snprintf(line, sizeof line, "Client: message 0x%02x refused: %s", type & 0xFF, why);
    util_ErrLog(line);
}

// The mask keeps the index within 0 to 255, so handled needs 256 entries.
void client_CountMessage(int type) { ++client_State.handled[type & 0xFF]; }

void client_OnIgnored(void*, const uint8_t*, int) {}

// Readers must go by recordCount; the old rows stay in the array until the next list overwrites
// them.
void client_ClearRecordList() { client_State.recordCount = 0; }

// Refuses null, an empty name, either slash, a colon and any double dot. The last applies even
// without a slash, so "a..b" fails while "a.b" passes.
bool client_IsBareMissionName(const char* name) {
    if (!name || !*name) return false;
    if (std::strchr(name, '/') || std::strchr(name, '\\') || std::strchr(name, ':')) return false;
    return std::strstr(name, "..") == nullptr;
}

// The table is static, so the returned pointer stays valid for the whole run. Its closing row has
// a null handler and marks the end for code that walks it. WIRE_PARKED shares client_OnLeaveGame,
// so it queues a leave and is counted as WIRE_LEAVE_GAME.
const MsgHandler* client_HandlerTable() {
    // The types marked "-" carry nothing the client acts on and share client_OnIgnored.
    static constexpr MsgHandler kTable[] = {
        chd_Row(WIRE_SPARE_01, client_OnIgnored),
        chd_Row(WIRE_SESSION_RULES, client_OnGameSettings),
        chd_Row(WIRE_ROUND, client_OnRelayedRound),
        chd_Row(WIRE_PLAYER_STATE, client_OnPlayerState),
        chd_Row(WIRE_MISSION_HEADER, client_OnMissionHeader),
        chd_Row(WIRE_PERSON, client_OnCreatePerson),
        chd_Row(WIRE_ITEM, client_OnCreateItem),
        chd_Row(WIRE_GAME_STATE, client_OnGameState),
        chd_Row(WIRE_DECORATIONS, client_OnCreateDecorations),
        chd_Row(WIRE_SETUP_DONE, client_OnSetupDone),
        chd_Row(WIRE_OBJECT_REMOVED, client_OnRemoveObject),
        chd_Row(WIRE_PERSON_KILLED, client_OnPersonKilled),
        chd_Row(WIRE_TEXT, client_OnTextLine),
        chd_Row(WIRE_RESPAWN, client_OnRespawn),
        chd_Row(WIRE_SCORE_LIST, client_OnScoreList),
        chd_Row(WIRE_OBJECT_EVENT, client_OnObjectEvent),
        chd_Row(WIRE_OBJECT_STATE, client_OnObjectState),
        chd_Row(WIRE_SERVER_TICK, client_OnLoadTick),
        chd_Row(WIRE_SYNC_TICK, client_OnSyncTick),
        chd_Row(WIRE_NET_DELAY, client_OnNetDelay),
        chd_Row(WIRE_SPARE_17, client_OnIgnored),
        chd_Row(WIRE_GAME_OVER, client_OnGameOver),
        chd_Row(WIRE_NOTICE, client_OnCanned),
        chd_Row(WIRE_ADMISSION, client_OnAdmissionResult),
        chd_Row(WIRE_RESPAWN_TIME, client_OnRespawnTime),
        chd_Row(WIRE_MARKERS, client_OnCreateMarkers),
        chd_Row(WIRE_PART_BROKEN, client_OnPartBroken),
        chd_Row(WIRE_NEW_OBJECT, client_OnCreateThrown),
        chd_Row(WIRE_FIRE_MISSION, client_OnFireAnswer),
        chd_Row(WIRE_SPARE_BYTE, client_OnNoEffect),
        chd_Row(WIRE_MISSION_END, client_OnMissionEnd),
        chd_Row(WIRE_OBJECT_DESTROYED, client_OnObjectDestroyed),
        chd_Row(WIRE_EFFECT, client_OnEffect),
        chd_Row(WIRE_DIALOG, client_OnDialog),
        chd_Row(WIRE_SIDE_CHANGE, client_OnSideChange),
        chd_Row(WIRE_COMMAND_WORD, client_OnCommandWord),
        chd_Row(WIRE_LEAVE_GAME, client_OnLeaveGame),
        chd_Row(WIRE_MISSION_NAMES, client_OnMissionNames),
        chd_Row(WIRE_VOICE, client_OnVoiceCue),
        chd_Row(WIRE_REMOVAL_NOTICE, client_OnKick),
        chd_Row(WIRE_FLAG_STATE, client_OnFlagState),
        chd_Row(WIRE_WEAPON_CHECK, client_OnWeaponCheck),
        chd_Row(WIRE_AMMO_CHECK, client_OnAmmoCheck),
        chd_Row(WIRE_TAG, client_OnTagText),
        chd_Row(WIRE_PLAYER_NOTICE, client_OnPlayerNotice),
        chd_Row(WIRE_MARKER, client_OnMapMarker),
        chd_Row(WIRE_SOUND, client_OnSoundEvent),
        chd_Row(WIRE_PICK_UP_WEAPON, client_OnPickUpWeapon),
        chd_Row(WIRE_DROP_WEAPON, client_OnDropWeapon),
        chd_Row(WIRE_PART_STATE, client_OnPartState),
        chd_Row(WIRE_DROP_REPLY, client_OnPlacedReply),
        chd_Row(WIRE_CHAR_CHECKSUM, client_OnCharChecksum),
        chd_Row(WIRE_MEDIC_KIT, client_OnMedicKit),
        chd_Row(WIRE_JOIN_AGAIN, client_OnJoinAgain),
        chd_Row(WIRE_PERSON_CODE, client_OnPersonCode),
        chd_Row(WIRE_PARKED, client_OnLeaveGame),
        chd_Row(WIRE_HUD_CLEAR_MARKS, client_OnHudClearMarks),
        chd_Row(WIRE_UNUSED_NOTICE, client_OnNoEffect),
        chd_Row(WIRE_HUD_MARK, client_OnHudMark),
        chd_Row(WIRE_OPTION, client_OnAttributeDisabled),
        chd_Row(WIRE_CLASS_MASK, client_OnClassOptions),
        chd_Row(WIRE_TIME_PROBE, client_OnTimeProbe),
        chd_Row(WIRE_ROUND_EVENT, client_OnRoundEvent),
        chd_Row(WIRE_TILE_DATA, client_OnTileData),
        chd_Row(WIRE_PLAYER_INFO, client_OnRosterEntry),
        chd_Row(WIRE_TEXT_COMMAND, client_OnTextCommand),
        chd_Row(WIRE_RECORD_LIST, client_OnRecordList),
        chd_Row(WIRE_RELOAD, client_OnReload),
        chd_Row(WIRE_SEAT_ENTERED, client_OnSeatEntered),
        chd_Row(WIRE_SEAT_LEFT, client_OnSeatLeft),
        chd_Row(WIRE_OWN_INFO, client_OnTimerList),
        chd_Row(WIRE_ENTERED, client_OnRosterClear),
        chd_Row(WIRE_OBJECT_LIST, client_OnPeopleKilled),
        chd_Row(WIRE_PLAYER_STATS, client_OnPlayerStats),
        chd_Row(WIRE_SIDE_RECHECK, client_OnSideRecheck),
        chd_Row(WIRE_ID_ANSWER, client_OnSideChain),
        chd_Row(WIRE_SPARE_4F, client_OnIgnored),
        chd_Row(WIRE_CAPTURE, client_OnCaptureProgress),
        chd_Row(WIRE_MEDIC, client_OnRosterTimer),
        chd_Row(WIRE_SEAT_LINK_STATE, client_OnSeatLinkState),
        chd_Row(WIRE_STATS_PIECE, client_OnStatsPiece),
        chd_Row(WIRE_PING_ECHO, client_OnPing),
        chd_Row(WIRE_GAME_INFO, client_OnGameInfo),
        chd_Row(WIRE_CHARGE_PLACED, client_OnChargePlaced),
        chd_Row(WIRE_LOADOUT, client_OnLoadout),
        chd_Row(WIRE_PINGS, client_OnRosterPings),
        chd_Row(WIRE_PONG, client_OnLoadPending),
        chd_Row(WIRE_FREE_SLOTS, client_OnDeletePeople),
        chd_Row(WIRE_SPARE_5B, client_OnIgnored),
        chd_Row(WIRE_SPARE_5C, client_OnIgnored),
        chd_Row(WIRE_INFO_PIECE, client_OnInfoPiece),
        chd_Row(WIRE_FIRE_KEY, client_OnFireClock),
        chd_Row(WIRE_POOF, client_OnPoof),
        chd_Row(WIRE_SESSION_PIECE, client_OnSessionPiece),
        chd_Row(WIRE_SPARE_62, client_OnIgnored),
        chd_Row(WIRE_WEAPON_AVAILABILITY, client_OnWeaponAvailability),
        chd_Row(WIRE_PRESTO, client_OnPresto),
        chd_Row(WIRE_INTERVALS, client_OnSendInterval),
        chd_Row(WIRE_PROBE, client_OnProbe),
        chd_Row(WIRE_MODEL_CHECK, client_OnModelCheck),
        {0, nullptr, nullptr},
    };
    // The extra one is the closing row. A new message type therefore needs a row here, a line in
    // the wire list and a matching kClientTableEntries, or the build stops.
    static_assert(sizeof kTable / sizeof kTable[0] == kClientTableEntries + 1);
    static_assert(wire_TableMatches(kTable, kWireToClient), "one row for each server-to-client type");
    return kTable;
}
