/*
 * Carries out the messages a client receives: each handler stores values in client_State, changes
 * the local person directly, or packs a reply. client_HandlerTable pairs message types with these
 * handlers and with others defined elsewhere. A handler that reads a payload first checks its
 * length or has it unpacked, and a bad one ends in client_RefuseMessage instead of being counted
 * by client_CountMessage. Several handlers test server_IsHost after counting, so a process that is
 * also the host counts the message yet keeps its own values.
 */
#include "multiplayer/client_handlers.h"

#include "ai/seat.h"
#include "character/charattr.h"
#include "character/player.h"
#include "engine/bytes.h"
#include "engine/containers.h"
#include "engine/util.h"
#include "gfx/model_cache.h"
#include "multiplayer/client.h"
#include "multiplayer/client_hud_marks.h"
#include "multiplayer/client_objects.h"
#include "multiplayer/client_ordnance.h"
#include "multiplayer/client_relay.h"
#include "multiplayer/client_roster.h"
#include "multiplayer/client_send.h"
#include "multiplayer/client_session.h"
#include "multiplayer/client_text.h"
#include "multiplayer/client_words.h"
#include "multiplayer/game_info.h"
#include "multiplayer/mp_controls.h"
#include "multiplayer/mpwire.h"
#include "multiplayer/mpwire_client.h"
#include "multiplayer/objnet_round.h"
#include "multiplayer/playernet.h"
#include "multiplayer/score.h"
#include "multiplayer/seat_net.h"
#include "multiplayer/session_info.h"
#include "net/msg.h"
#include "net/netmode.h"
#include "weapons/ammodef.h"
#include "weapons/ord_charge.h"
#include "weapons/round.h"
#include "weapons/weapondef.h"
#include "world/dcb.h"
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
// Bounds one model check reply: 4 bytes of start index plus 50 sums of 4 bytes make 204 bytes.
constexpr int32_t kModelChecksMax = 50;
constexpr int32_t kWeaponsMax = 60;
// The longest list accepted is 2 + 12 * 64 = 770 bytes of payload.
constexpr int32_t kRecordListMax = 64;
// Three 32-bit words: two that go back in the answer, then the answer size asked for at offset 8.
constexpr int32_t kProbeHead = 12;

// Kick reasons and the exit codes they give.
constexpr int32_t kExitMissionEnded = 4;

// True means the message is already refused and logged, so the caller only has to return. Bytes
// beyond the needed length are accepted and left unread.
bool chd_Short(int type, int length, int need) {
    if (length >= need) return false;
    client_RefuseMessage(type, "shorter than its layout");
    return true;
}

// Replies go out with flags 1 and lifetime -1 unless the caller says otherwise; the ping answer
// and the model check pass a lifetime of 0.
void chd_Reply(int type, const void* payload, int length, int flags = 1, int lifetime = kReplyReliable) {
    client_Send(type, payload, length, flags, lifetime);
}

void chd_Chat(const char* text) { util_ErrLog(text); }

// The stage only moves up: with loadStage at 3, a repeated message that raises to 1 changes
// nothing, so a resent message cannot set the load back.
void chd_RaiseStage(int32_t stage) {
    if (client_State.loadStage < stage) client_State.loadStage = stage;
}

// Null while there is no local person, so each caller has to test the result before using it.
DCB* chd_Local() { return localperson_State.object; }

// ---- Session messages --------------------------------------------------------------------

void client_OnSetupDone(void*, const uint8_t*, int) {
    client_CountMessage(0x0c);
    client_State.setupDone = 1;
}

void client_OnLoadTick(void*, const uint8_t* p, int n) {
    if (chd_Short(0x14, n, 4)) return;
    client_CountMessage(0x14);
    client_State.loadTick = get_u32le(p);
}

void client_OnSyncTick(void*, const uint8_t* p, int n) {
    if (chd_Short(0x15, n, 4)) return;
    client_CountMessage(0x15);
    client_State.syncTick = get_u32le(p);
}

// Both strings are unpacked into local buffers and checked before anything is stored, so a refused
// message leaves the current title and file name as they were.
void client_OnMissionNames(void*, const uint8_t* p, int n) {
    WireReader r = wire_Reader(p, n);
    char title[64], file[64];
    wire_GetString(&r, title, sizeof title);
    wire_GetString(&r, file, sizeof file);
    if (r.failed) return client_RefuseMessage(0x28, "strings run past the payload");
    // This test stands before the host test, so a host refuses a name with a path in it as well,
    // although it would not store the name.
    if (!client_IsBareMissionName(file)) return client_RefuseMessage(0x28, "the mission file name is not a bare name");
    client_CountMessage(0x28);
    if (server_IsHost()) return;
    chd_RaiseStage(1);
    util_StrCopy(client_State.missionTitle, title, sizeof client_State.missionTitle);
    util_StrCopy(client_State.missionFile, file, sizeof client_State.missionFile);
}

void client_OnGameSettings(void*, const uint8_t* p, int n) {
    WireSessionRules m{};
    if (wire_ReadSessionRules(p, n, &m) != 0) return client_RefuseMessage(0x02, "shorter than its layout");
    client_CountMessage(0x02);
    chd_RaiseStage(1);
    // Both copies take their length from the destination, so the arrays in WireSessionRules must
    // be at least as long as those in client_State.
    std::memcpy(client_State.rules, m.values, sizeof client_State.rules);
    std::memcpy(client_State.ruleBytes, m.bytes, sizeof client_State.ruleBytes);
    // The game type travels as value 3 of the rules. client_Coop is derived from it and has to be
    // set again whenever it changes.
    client_State.gameType = m.values[3];
    client_State.difficulty = m.difficulty;
    client_Coop = client_State.gameType == GAMETYPE_COOP;
}

}  // namespace

namespace {

// Stores the server's view of the local player twice: in client_State.player, and in the person
// object itself when there is one, so that code reading either finds the same hit points and
// second meter.
void client_OnPlayerState(void*, const uint8_t* p, int n) {
    WirePlayerState m{};
    if (wire_ReadPlayerState(p, n, &m) != 0) return client_RefuseMessage(0x05, "shorter than its layout");
    client_CountMessage(0x05);
    ClientPlayerValues& v = client_State.player;
    std::memcpy(v.reference, m.reference, sizeof v.reference);
    // Bit 0x04 decides what the single timer field means: penalty time when set, start delay when
    // clear. The other value is zeroed, so the two never run together. It is the same bit of a
    // DCB's flags that the speech channel takes as dead.
    if (m.flags & 0x04) {
        v.penaltyTime = m.timer;
        v.startDelay = 0;
        // The top bit is not part of the time: a byte of 0x85 gives 5. When bit 0x04 is clear,
        // medicTime keeps its last value.
        v.medicTime = m.medic & 0x7F;
        v.spawnTime = m.spawnTime;
    } else {
        v.penaltyTime = 0;
        v.startDelay = m.timer;
        v.spawnTime = 0;
    }
    // The message carries the gauge in steps of 64, so 100 on the wire becomes 6400.
    v.gauge = m.gauge * 64;
    v.hitPoints = m.hitPoints;
    v.secondMeter = m.meter2;
    if (DCB* me = chd_Local()) {
        // Only the low byte of the flags belongs to the server. Flags 0x1204 with a message byte
        // of 0x02 become 0x1202; the higher bits are kept for the local code that set them.
        me->flags = (me->flags & ~0xFFu) | m.flags;
        me->hit_points = m.hitPoints;
        me->meter2 = m.meter2;
    }
    // The countdown runs at 62 counts a second, so 10 seconds become 620. Any negative time
    // becomes -1, which client_GetStatusTimer reports as 0. A host skips this and takes its
    // countdown from message 0x1b instead.
    if (!server_IsHost()) v.respawnCountdown = m.respawnSeconds < 0 ? -1 : m.respawnSeconds * 62;
}

// The counterpart of the respawn field in message 0x05: this one is stored on a host only, that
// one everywhere else, so the two never overwrite each other.
void client_OnRespawnTime(void*, const uint8_t* p, int n) {
    if (chd_Short(0x1b, n, 2)) return;
    client_CountMessage(0x1b);
    if (!server_IsHost()) return;
    const int32_t seconds = static_cast<int16_t>(get_u16le(p));
    client_State.player.respawnCountdown = seconds < 0 ? -1 : seconds * 62;
}

// Setting the end state and the exit code is left out on a host, but endedMissions goes up in both
// cases, so it can be used to notice an end on either.
void client_OnMissionEnd(void*, const uint8_t*, int) {
    client_CountMessage(0x21);
    if (!server_IsHost()) {
        client_State.missionOver = 1;
        client_NoteMissionOver(client_State.gameOverWinner);
        client_SetExitCode(kExitMissionEnded);
    }
    ++client_State.endedMissions;
}

// Serves types 0x27 and 0x3a alike; both are counted under 0x27.
void client_OnLeaveGame(void*, const uint8_t*, int) {
    client_CountMessage(0x27);
    if (!server_IsHost()) client_QueueLeave();
}

void client_OnKick(void*, const uint8_t* p, int n) {
    if (chd_Short(0x2a, n, 1)) return;
    client_CountMessage(0x2a);
    if (server_IsHost()) return;
    const int32_t reason = p[0];
    // Reasons 4, 5 and 6 become exit codes 9, 10 and 11. Reasons 0, 1 and anything above 6 queue a
    // leave, while 2 and 3 do neither.
    if (reason >= 4 && reason <= 6) client_SetExitCode(reason + 5);
    else if (reason <= 1 || reason > 6) client_QueueLeave();
}

void client_OnAdmissionResult(void*, const uint8_t* p, int n) {
    WireAdmission a{};
    if (wire_ReadAdmission(p, n, &a) != 0) return client_RefuseMessage(0x1a, "shorter than its layout");
    client_CountMessage(0x1a);
    ClientState& s = client_State;
    s.admissionCode = a.reason;
    // Only a positive reason admits the player. Otherwise the code is kept for others to read, and
    // the slot, difficulty and roster size stay as they were.
    if (a.reason <= 0) return;
    s.difficulty = a.difficulty;
    s.ownSlot = a.slot;
    // Cut to the 32 slots the client has room for: a table size of 40 gives 32.
    s.rosterSize = a.tableSize > kClientSlots ? kClientSlots : a.tableSize;
    // The own slot is held in three places, client_State.ownSlot, client_slot and the round
    // module, and they must change together.
    client_slot = a.slot;
    round_SetLocalPlayerNumber(a.slot);
    // The roster is reset only when there is none yet, so a second admission does not throw away
    // entries already received.
    if (!client_Roster()) client_RosterReset();
}

void client_OnJoinAgain(void*, const uint8_t*, int) {
    client_CountMessage(0x38);
    client_SendJoinRequest();
}

void client_OnSendInterval(void*, const uint8_t* p, int n) {
    int16_t interval = 0, second = 0;
    if (wire_ReadIntervals(p, n, &interval, &second) != 0) return client_RefuseMessage(0x65, "shorter than its layout");
    client_CountMessage(0x65);
    // The first value on the wire is the regular interval; the second one goes into firstInterval.
    client_State.firstInterval = second;
    // Zero and negative intervals become 1, so the interval is always at least one count. Zeroing
    // the countdown below drops what was left of the old interval.
    client_State.sendInterval = interval < 1 ? 1 : interval;
    client_State.sendCountdown = 0;
}

// The server chooses the size of the answer, and its first two words go back together with the
// client's own probeRounds.
void client_OnProbe(void*, const uint8_t* p, int n) {
    if (chd_Short(0x66, n, kProbeHead)) return;
    client_CountMessage(0x66);
    const uint32_t echo = get_u32le(p + 8);
    // The comparison is made unsigned, before the cast: 0xFFFFFFFF gives 512 rather than -1, so
    // the size always fits the buffer below.
    const int32_t size = echo > 512 ? 512 : static_cast<int32_t>(echo);
    uint8_t b[512];
    const int32_t length =
        client_PackProbeAnswer(b, sizeof b, get_u32le(p), get_u32le(p + 4), uint32_t(client_State.probeRounds), size);
    chd_Reply(WIRE_PROBE_ECHO, b, length);
    client_State.sendCountdown = 0;
    client_State.probeAnswerTick = msg_Now();
}

// Sends the server's time word back untouched with the client's own clock beside it. The reply's
// type 0x05 belongs to the messages a client sends and has nothing to do with the player state it
// receives as 0x05.
void client_OnTimeProbe(void*, const uint8_t* p, int n) {
    if (chd_Short(0x40, n, 4)) return;
    client_CountMessage(0x40);
    uint8_t b[8];
    put_u32le(b, get_u32le(p));
    put_u32le(b + 4, msg_Now());
    chd_Reply(0x05, b, 8);
}

void client_OnPing(void*, const uint8_t* p, int n) {
    if (chd_Short(0x54, n, 5)) return;
    client_CountMessage(0x54);
    const uint32_t time = get_u32le(p);
    // A nonzero fifth byte asks for an answer, which repeats the time and is sent with flags 0 and
    // lifetime 0. A zero byte marks a returned time, from which the round trip is measured.
    if (p[4] != 0) {
        uint8_t b[5];
        chd_Reply(0x2c, b, client_PackPing(b, sizeof b, time, 0), 0, 0);
    } else {
        // The difference survives a wrap of the clock: a time of 0xFFFFFFFB and a clock of 5 give
        // 10.
        client_State.lastRoundTrip = static_cast<int32_t>(msg_Now() - time);
    }
}

void client_OnNetDelay(void*, const uint8_t* p, int n) {
    if (chd_Short(0x16, n, 4)) return;
    client_CountMessage(0x16);
    if (!server_IsHost()) client_State.netDelay = static_cast<int32_t>(get_u32le(p));
}

void client_OnFireClock(void*, const uint8_t* p, int n) {
    if (chd_Short(0x5e, n, 4)) return;
    client_CountMessage(0x5e);
    // Both marks take the same value, so the distance between them is 0 right after the message.
    client_State.clockFrame = client_State.clockMark = get_u32le(p);
}

void client_OnGameInfo(void*, const uint8_t* p, int n) {
    // Unpacking works on a copy, so a record that fails partway leaves gameinfo_State untouched.
    GameInfo copy = server_GameInfo;
    if (score_UnpackGameInfo(&copy, p, n) != 0) return client_RefuseMessage(0x55, "not a game information record");
    client_CountMessage(0x55);
    if (!server_IsHost()) gameinfo_State = copy;
}

void client_OnLoadPending(void*, const uint8_t*, int) {
    client_CountMessage(0x59);
    // The save-game load belongs to the mission; a load that fails (or no mission to load it)
    // ends the mission with exit code 4.
    if (client_LoadPendingSave() != 0) client_SetExitCode(kExitMissionEnded);
}

void client_OnInfoPiece(void*, const uint8_t* p, int n) {
    if (session_OnPiece(WIRE_INFO_PIECE, p, n) != 0) return client_RefuseMessage(0x5d, "a piece outside its block");
    client_CountMessage(0x5d);
}

void client_OnSessionPiece(void*, const uint8_t* p, int n) {
    if (session_OnPiece(WIRE_SESSION_PIECE, p, n) != 0) return client_RefuseMessage(0x61, "a piece outside the record");
    client_CountMessage(0x61);
    // Copied after each accepted piece, because any of them may be the one that completes the
    // record.
    client_State.sessionComplete = session_State.sessionComplete;
}

void client_OnWeaponAvailability(void*, const uint8_t* p, int n) {
    // The first test makes the count byte readable, and only then can the second use it: 3 entries
    // need 1 + 2 * 3 = 7 bytes. The order of the two must stay.
    if (chd_Short(0x63, n, 1) || chd_Short(0x63, n, 1 + 2 * p[0])) return;
    client_CountMessage(0x63);
    // The message is a whole list, not a change to the last one: weapons it does not name go back
    // to 1. The fill works bytewise, so the array's elements have to stay one byte wide.
    std::memset(client_State.weaponAvailable, 1, sizeof client_State.weaponAvailable);
    for (int32_t i = 0; i < p[0]; ++i) {
        const uint8_t index = p[1 + 2 * i], value = p[2 + 2 * i];
        // Only 0 and 2 replace the default. An entry with another value or an index of 60 or more
        // is skipped, and the rest of the list still counts.
        if (index < kWeaponsMax && (value == 0 || value == 2)) client_State.weaponAvailable[index] = value;
    }
}

void client_OnAttributeDisabled(void*, const uint8_t* p, int n) {
    if (chd_Short(0x3e, n, 1)) return;
    client_CountMessage(0x3e);
    // The attribute's value is zeroed for each of 1 to 14 before the attribute itself is switched
    // off.
    for (int32_t c = 1; c <= 14; ++c) charattr_SetValue(c, p[0], 0.0f);
    charattr_SetEnabled(p[0], false);
}

void client_OnClassOptions(void*, const uint8_t* p, int n) {
    if (chd_Short(0x3f, n, 2)) return;
    client_CountMessage(0x3f);
    charattr_SetDisabledMask(get_u16le(p));
}

void client_OnCharChecksum(void*, const uint8_t* p, int n) {
    if (chd_Short(0x36, n, 4)) return;
    client_CountMessage(0x36);
    const DCB* me = chd_Local();
    uint8_t b[4];
    // The server's word goes into the checksum. Without a local person side 0 is used, so the
    // server gets a reply in any case.
    put_u32le(b, charattr_Checksum(me ? me->side : 0, get_u32le(p)));
    chd_Reply(0x1c, b, 4);
}

void client_OnWeaponCheck(void*, const uint8_t* p, int n) {
    if (chd_Short(0x2c, n, 3)) return;
    client_CountMessage(0x2c);
    if (server_IsHost()) return;
    // Read as a signed byte, so 0xFF means -1, no weapon, which has a checksum of its own.
    // Anything else outside 0 to 59 is refused.
    const int32_t weapon = static_cast<int8_t>(p[0]);
    if (weapon < -1 || weapon >= kWeaponsMax) return client_RefuseMessage(0x2c, "weapon index out of range");
    const uint32_t sum = weapon < 0 ? wpn_GetDefChecksumNone() : wpn_GetDefChecksum(weapon);
    // The 16-bit word of the message is mixed into the low half only: a checksum of 0x12345678
    // with 0x1111 goes out as 0x12344769.
    const int32_t v[] = {weapon, static_cast<int32_t>(sum ^ get_u16le(p + 1))};
    uint8_t b[8];
    chd_Reply(0x20, b, wire_WriteClient(b, sizeof b, 0x20, v, nullptr));
}

void client_OnAmmoCheck(void*, const uint8_t* p, int n) {
    if (chd_Short(0x2d, n, 3)) return;
    client_CountMessage(0x2d);
    if (server_IsHost()) return;
    const int32_t index = p[0];
    // An unknown ammo index still gets a reply. Its checksum counts as 0, so what goes out is just
    // the word from the message.
    const uint32_t sum = index < ammodef_Count() && ammodef_Get(index) ? ammodef_GetChecksum(index) : 0;
    // The index goes back as a signed byte, so 200 is sent as -56, which has the same bits.
    const int32_t v[] = {static_cast<int8_t>(index), static_cast<int32_t>(sum ^ get_u16le(p + 1))};
    uint8_t b[8];
    chd_Reply(0x21, b, wire_WriteClient(b, sizeof b, 0x21, v, nullptr));
}

// Lets the server read the checksum list page by page. The reply repeats the start index, then
// holds up to 50 sums: with 120 models, a start of 100 returns sums 100 to 119.
void client_OnModelCheck(void*, const uint8_t* p, int n) {
    if (chd_Short(0x67, n, 4)) return;
    client_CountMessage(0x67);
    const uint32_t first = get_u32le(p);
    const uint32_t* sums = nullptr;
    int32_t count = 0;
    model_GetChecksums(&sums, &count);
    uint8_t b[4 + 4 * kModelChecksMax];
    put_u32le(b, first);
    int32_t length = 4;
    // A start index at or past the end, or a missing list, sends the 4-byte head alone. The length
    // test stops after the sum written at offset 200, which ends exactly at the buffer's 204
    // bytes.
    for (uint32_t i = first; sums && i < static_cast<uint32_t>(count) && length < int32_t(sizeof b); ++i, length += 4)
        put_u32le(b + length, sums[i]);
    chd_Reply(0x40, b, length, 1, 0);
}

void client_OnPoof(void*, const uint8_t* p, int n) {
    if (chd_Short(0x60, n, 4)) return;
    client_CountMessage(0x60);
    client_State.hidden = get_u32le(p) != 0;
    // client_PoofMode repeats client_State.hidden and must be set with it. Bit 0x2 of the person's
    // flags is cleared here on showing, but hiding does not set it.
    client_PoofMode = client_State.hidden;
    if (!client_State.hidden)
        if (DCB* me = chd_Local()) me->flags &= ~0x2u;
    chd_Chat(client_State.hidden ? "!Poof!" : "!Unpoof!");
}

// The layout is a success word, three coordinates and three angles, 28 bytes in all. The full
// length is required even when the success word is 0 and the rest goes unused.
void client_OnPresto(void*, const uint8_t* p, int n) {
    if (chd_Short(0x64, n, 28)) return;
    client_CountMessage(0x64);
    DCB* me = chd_Local();
    if (get_u32le(p) == 0 || !me) return chd_Chat("!Fizzle!");
    for (int a = 0; a < 3; ++a) me->pos[a] = get_i32le(p + 4 + 4 * a);
    me->yaw = get_i32le(p + 16);
    me->pitch = get_i32le(p + 20);
    me->roll = get_i32le(p + 24);
    chd_Chat("!Presto!");
}

// Moves the local person on a line such as "GOTO 100 -200 300", in upper or lower case. Other text
// is counted and then dropped without a refusal.
void client_OnTextCommand(void*, const uint8_t* p, int n) {
    WireReader r = wire_Reader(p, n);
    char text[256];
    wire_GetString(&r, text, sizeof text);
    if (r.failed) return client_RefuseMessage(0x44, "text without its end");
    client_CountMessage(0x44);
    char buffer[256];
    // Room for five words, although a command has four, lets a line with an extra word show up as
    // a count other than 4.
    char* words[5] = {};
    const int count = net_SplitArgs(text, buffer, sizeof buffer, words, 5);
    DCB* me = chd_Local();
    if (count != 4 || strcasecmp(words[0], "GOTO") != 0 || !me) return;
    for (int a = 0; a < 3; ++a) {
        char* end = nullptr;
        const long long v = std::strtoll(words[1 + a], &end, 10);
        // Rejects a word without digits, one with trailing characters such as "12x", and a value
        // beyond 32 bits. A number too big even for strtoll comes back as its limit and fails the
        // same range test.
        if (end == words[1 + a] || *end || v < INT32_MIN || v > INT32_MAX) return;
        me->pos[a] = static_cast<int32_t>(v);
    }
}

void client_OnRecordList(void*, const uint8_t* p, int n) {
    if (chd_Short(0x45, n, 2)) return;
    const int32_t count = static_cast<int16_t>(get_u16le(p));
    // The count is a signed 16-bit value, so negative ones are possible and refused. Five records
    // need 2 + 12 * 5 = 62 bytes. All of this is tested before the first store, so a refused list
    // leaves the old one whole.
    if (count < 0 || count > kRecordListMax || int64_t(2) + 12 * int64_t(count) > n)
        return client_RefuseMessage(0x45, "a record count past the list or the payload");
    client_CountMessage(0x45);
    client_State.recordCount = count;
    // Each record is three words: word 1 of record 2 is read at 2 + 24 + 4 = 30.
    for (int32_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) client_State.records[i][k] = get_u32le(p + 2 + 12 * i + 4 * k);
}

void client_OnCommandWord(void*, const uint8_t* p, int n) {
    if (chd_Short(0x26, n, kClientCommandWordBytes)) return;
    // client_StoreCommandWord checks the record itself, so the message is counted only after the
    // store has succeeded.
    if (client_StoreCommandWord(p) != 0) return client_RefuseMessage(0x26, "a bad command-word record");
    client_CountMessage(0x26);
}

void client_OnNoEffect(void*, const uint8_t*, int) {}

}  // namespace

// Adds to one total for all types and logs the type and reason. It changes nothing else, so the
// caller still has to return without using the message.
void client_RefuseMessage(int type, const char* why) {
    ++client_State.refused;
    char line[128];
    std::snprintf(line, sizeof line, "Client: message 0x%02x refused: %s", type & 0xFF, why);
    util_ErrLog(line);
}

// The mask keeps the index within 0 to 255 whatever type is passed in.
void client_CountMessage(int type) { ++client_State.handled[type & 0xFF]; }

// Does not count the message either, so a type routed here leaves no trace in
// client_State.handled.
void client_OnIgnored(void*, const uint8_t*, int) {}

// Only the count goes back to 0; the old records stay in the array, so readers must go by
// recordCount.
void client_ClearRecordList() { client_State.recordCount = 0; }

// Accepts "m01.bms" but not "maps/m01.bms" or "c:m01.bms". Null and empty names fail too, as does
// ".." anywhere in the name, even in "a..b".
bool client_IsBareMissionName(const char* name) {
    if (!name || !*name) return false;
    if (std::strchr(name, '/') || std::strchr(name, '\\') || std::strchr(name, ':')) return false;
    return std::strstr(name, "..") == nullptr;
}

// The table is static, so the returned pointer stays valid for the whole run. A row with a null
// handler closes the list and must remain the last one.
const MsgHandler* client_HandlerTable() {
    // The types marked "-" carry nothing the client acts on and share client_OnIgnored.
    static const MsgHandler kTable[] = {
        {0x01, "-", client_OnIgnored},
        {0x02, "game settings", client_OnGameSettings},
        {0x03, "round fired", client_OnRelayedRound},
        {0x05, "player state", client_OnPlayerState},
        {0x06, "mission header", client_OnMissionHeader},
        {0x07, "create person", client_OnCreatePerson},
        {0x08, "create item", client_OnCreateItem},
        {WIRE_GAME_STATE, "game state", client_OnGameState},
        {0x0b, "create decorations", client_OnCreateDecorations},
        {0x0c, "setup done", client_OnSetupDone},
        {0x0d, "remove object", client_OnRemoveObject},
        {0x0e, "person killed", client_OnPersonKilled},
        {0x0f, "text", client_OnTextLine},
        {0x10, "respawn", client_OnRespawn},
        {0x11, "kill list", client_OnScoreList},
        {0x12, "object event", client_OnObjectEvent},
        {0x13, "object state", client_OnObjectState},
        {0x14, "load tick", client_OnLoadTick},
        {0x15, "sync tick", client_OnSyncTick},
        {0x16, "net delay", client_OnNetDelay},
        {0x17, "-", client_OnIgnored},
        {0x18, "game over", client_OnGameOver},
        {0x19, "canned message", client_OnCanned},
        {0x1a, "admission result", client_OnAdmissionResult},
        {0x1b, "respawn time", client_OnRespawnTime},
        {0x1c, "create markers", client_OnCreateMarkers},
        {0x1d, "part broken", client_OnPartBroken},
        {0x1e, "create thrown", client_OnCreateThrown},
        {0x1f, "fire-mission answer", client_OnFireAnswer},
        {0x20, "spare byte", client_OnNoEffect},
        {0x21, "mission end", client_OnMissionEnd},
        {0x22, "object destroyed", client_OnObjectDestroyed},
        {0x23, "effect", client_OnEffect},
        {0x24, "dialog", client_OnDialog},
        {0x25, "side change", client_OnSideChange},
        {0x26, "command word", client_OnCommandWord},
        {0x27, "leave game", client_OnLeaveGame},
        {0x28, "mission names", client_OnMissionNames},
        {0x29, "emote", client_OnVoiceCue},
        {0x2a, "kick", client_OnKick},
        {0x2b, "flag state", client_OnFlagState},
        {0x2c, "weapon check", client_OnWeaponCheck},
        {0x2d, "ammo check", client_OnAmmoCheck},
        {0x2e, "tag text", client_OnTagText},
        {0x2f, "player notice", client_OnPlayerNotice},
        {0x30, "map marker", client_OnMapMarker},
        {0x31, "sound event", client_OnSoundEvent},
        {0x32, "pick up weapon", client_OnPickUpWeapon},
        {0x33, "drop weapon", client_OnDropWeapon},
        {0x34, "object anim state", client_OnPartState},
        {0x35, "placed reply", client_OnPlacedReply},
        {0x36, "char checksum", client_OnCharChecksum},
        {0x37, "medic kit", client_OnMedicKit},
        {0x38, "join again", client_OnJoinAgain},
        {0x39, "person code", client_OnPersonCode},
        {0x3a, "leave game", client_OnLeaveGame},
        {kClientHudClearMarksType, "clear HUD marks", client_OnHudClearMarks},
        {0x3c, "unused notice", client_OnNoEffect},
        {kClientHudMarkType, "HUD mark", client_OnHudMark},
        {0x3e, "attribute disabled", client_OnAttributeDisabled},
        {0x3f, "class options", client_OnClassOptions},
        {0x40, "time probe", client_OnTimeProbe},
        {kRoundEventType, "round event", client_OnRoundEvent},
        {0x42, "tile data", client_OnTileData},
        {0x43, "roster entry", client_OnRosterEntry},
        {0x44, "text command", client_OnTextCommand},
        {0x45, "record list", client_OnRecordList},
        {0x46, "reload clip", client_OnReload},
        {SEAT_MSG_ENTERED, "seat entered", client_OnSeatEntered},
        {SEAT_MSG_LEFT, "seat left", client_OnSeatLeft},
        {0x49, "timer list", client_OnTimerList},
        {0x4a, "roster clear", client_OnRosterClear},
        {0x4b, "death list", client_OnPeopleKilled},
        {0x4c, "player stats", client_OnPlayerStats},
        {0x4d, "side recheck", client_OnSideRecheck},
        {0x4e, "side chain", client_OnSideChain},
        {0x4f, "-", client_OnIgnored},
        {0x50, "capture progress", client_OnCaptureProgress},
        {0x51, "roster timer", client_OnRosterTimer},
        {SEAT_MSG_LINK_STATE, "seat link state", client_OnSeatLinkState},
        {0x53, "game-over stats", client_OnStatsPiece},
        {0x54, "ping", client_OnPing},
        {0x55, "game info", client_OnGameInfo},
        {kChargePlacedType, "charge placed", client_OnChargePlaced},
        {0x57, "loadout", client_OnLoadout},
        {0x58, "roster pings", client_OnRosterPings},
        {0x59, "load pending", client_OnLoadPending},
        {0x5a, "delete list", client_OnDeletePeople},
        {0x5b, "-", client_OnIgnored},
        {0x5c, "-", client_OnIgnored},
        {0x5d, "server info piece", client_OnInfoPiece},
        {0x5e, "fire clock", client_OnFireClock},
        {0x60, "poof", client_OnPoof},
        {0x61, "session piece", client_OnSessionPiece},
        {0x62, "-", client_OnIgnored},
        {0x63, "weapon availability", client_OnWeaponAvailability},
        {0x64, "presto", client_OnPresto},
        {0x65, "send interval", client_OnSendInterval},
        {0x66, "probe", client_OnProbe},
        {0x67, "model check", client_OnModelCheck},
        {0, nullptr, nullptr},
    };
    // A new row needs kClientTableEntries raised by one as well, or the build stops here. The
    // extra 1 is the closing row.
    static_assert(sizeof kTable / sizeof kTable[0] == kClientTableEntries + 1);
    return kTable;
}
