// The server's handlers of client messages. Each decodes its payload through the checked reader of
// wire/mpwire_client.h, acts only for the connection's own record and person, and checks
// every index and count the payload names before it uses it; a message that fails is dropped with
// a line in the server log and counted, never read further.
#include "server/server_handlers.h"

#include "character/charattr.h"
#include "character/local_player.h"
#include "engine/math.h"
#include "engine/text.h"
#include "engine/util.h"
#include "net/msg.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "server/game_info.h"
#include "server/host_link.h"
#include "server/objnet_event.h"
#include "server/outgoing.h"
#include "server/score.h"
#include "server/seat_net.h"
#include "server/server.h"
#include "server/server_checks.h"
#include "server/server_console.h"
#include "server/server_controls.h"
#include "server/server_fire.h"
#include "server/server_frame.h"
#include "server/server_ident.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "server/server_spawn.h"
#include "server/server_win.h"
#include "weapons/ammodef.h"
#include "weapons/ammopool.h"
#include "weapons/loadout.h"
#include "weapons/ord_charge.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "wire/mpwire.h"
#include "wire/mpwire_client.h"
#include "wire/sound_escape.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/objpart.h"
#include "world/person_loadout.h"
#include "world/world_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

SrvmsgState srvmsg_State;

// Everything in srvmsg_State goes back to its initial value, the settings (ping limits, weapon
// availability, medic sound) as well as the counters and running fire missions, so settings have
// to be installed after this call.
void srvmsg_Reset() { srvmsg_State = SrvmsgState{}; }

namespace {

// Passed as a message's lifetime; chat texts pass 80 instead, and passing sounds pass 0.
constexpr int16_t kShdReliable = -1;
constexpr int32_t kShdTextLifetime = 80;
constexpr uint32_t kShdTextGapMs = 1000;
constexpr uint32_t kShdSetupFlag = 0x1000000;  // person's object flag: in the set-up condition
constexpr int32_t kShdFireMissionFrames = 1280;
constexpr int32_t kShdObjectLimit = 2656;  // people, items and decorations
constexpr int32_t kShdPeople = DCB_PEOPLE;
constexpr int32_t kShdItemsEnd = DCB_PEOPLE + DCB_ITEMS;
// Reach limits in 16.16: a dropped object may appear within 4.0 units of the person, and a pickup
// must lie within 2.0.
constexpr int64_t kShdDropRange = 4 * 65536;
constexpr int64_t kShdPickupRange = 2 * 65536;
constexpr int32_t kShdPingCountLimit = 20;
constexpr int32_t kShdByteListMax = 51;
constexpr int32_t kShdReloadRelayMax = 64;

// A row of the message table: keyed by a client-to-server type (a server-to-client one does not
// compile here) and named by its line in the wire header's list; the null name ends the table.
constexpr MsgHandler shd_Row(WireToServer type, MsgHandlerFn handler) {
    return {type, wire_ToServerText(type), handler};
}

// The context of each handler is the sending connection's player record. A handler must not be run
// without one, since several read the record before any other check.
ServerPlayer* shd_Player(void* context) { return static_cast<ServerPlayer*>(context); }

// The counter passed in tells the two kinds of failure apart: dropped for payloads too short to
// read, refused for readable ones that ask for something not allowed. lastDrop keeps only the
// latest line.
void shd_Note(uint32_t* counter, const ServerPlayer* p, int type, const char* why) {
    ++*counter;
    std::snprintf(srvmsg_State.lastDrop, sizeof srvmsg_State.lastDrop, "message 0x%02x from slot %d dropped: %s", type,
                  p ? p->slot : -1, why);
    server_QueueLog(srvmsg_State.lastDrop);
}

void shd_Refuse(const ServerPlayer* p, int type, const char* why) { shd_Note(&srvmsg_State.refused, p, type, why); }

// Decodes a payload in its type's layout; a short payload is dropped and counted.
bool shd_Decode(const ServerPlayer* p, int type, const uint8_t* payload, int length, WireClientRecord* r) {
    // A null player fails without a log line or a count. The record r may be read only after a
    // true result.
    if (!p) return false;
    if (wire_ReadClient(payload, length, type, r) == 0) return true;
    shd_Note(&srvmsg_State.dropped, p, type, "shorter than its layout");
    return false;
}

// Messages carry 0-based object indices, while the object block counts from 1. A null object gives
// -1, which turns into 0xffff where it is written as 16 bits.
int32_t shd_Index(const DCB* object) { return object ? dcb_PersonIndex(object) - 1 : -1; }

// A missing person counts as dead, so a false result also means the pointer may be used.
bool shd_Dead(const DCB* person) { return !person || (person->flags & DCB_DESTROYED); }

bool shd_Dedicated() { return server_IsHost() && server_IsNetworked() && !client_HasLocalPlayer; }

bool shd_HostLocal(const ServerPlayer* p) { return p->hostOwn && p->connectionKind == SCK_HOST_LOCAL; }

// Players the automatic checks must not remove: the host's own, robots, and anyone already punted,
// so that late messages do not punt the same player twice.
bool shd_Exempt(const ServerPlayer* p) { return p->hostOwn || p->robot || p->punted; }

// The window in which class and weapons may still change: the person carries the set-up flag, or
// the mission's start delay is running.
bool shd_SetupOrDelay(const ServerPlayer* p) {
    return (p->person && (p->person->flags & kShdSetupFlag)) || server_GetStartDelay() > 0;
}

// An object of the block by 0-based index below `limit`, live (with a definition), else null.
DCB* shd_Object(int32_t index, int32_t limit) {
    // A null result covers an index out of range, a free slot and an object without a definition,
    // so callers may use o->def straight away.
    if (index < 0 || index >= limit) return nullptr;
    DCB* o = dcb_PersonFromIndex(index + 1);
    return o && o->def_index && o->def ? o : nullptr;
}

// A person index naming a network player's person other than the sender's own.
bool shd_OthersPerson(const ServerPlayer* p, int32_t index) {
    if (index < 0 || index >= kShdPeople) return false;
    DCB* o = dcb_PersonFromIndex(index + 1);
    if (!o || o == p->person) return false;
    ServerPlayer* owner = server_FindPlayerByDcb(o);
    return owner && owner != p;
}

bool shd_Within(const DCB* a, const int32_t at[3], int64_t range) {
    int64_t sum = 0;
    for (int i = 0; i < 3; ++i) {
        const int64_t d = int64_t{a->pos[i]} - at[i];
        // Each axis is tested alone first, which keeps the differences small enough to square. The
        // shift by 8 then drops the lowest bits: for a range of 2.0, an item 1.5 away on both x
        // and y gives 2 * 384 * 384 = 294912 against 512 * 512 = 262144 and is refused.
        if (d > range || d < -range) return false;
        sum += (d >> 8) * (d >> 8);
    }
    return sum <= (range >> 8) * (range >> 8);
}

// Writes the filter once more directly before the broadcast. Callers have set the same flags
// already and filled in the team, target or mute fields that those flags refer to.
int shd_Send(int32_t recipients, int type, int32_t sendFlags, int lifetime, const uint8_t* b, int n) {
    server_RecipientFilter = recipients;
    return server_Broadcast(type, sendFlags, lifetime, b, n);
}

int shd_Reply(ServerPlayer* p, int type, const uint8_t* b, int n) { return server_SendTo(p, type, kShdReliable, b, n); }

int shd_Notice(ServerPlayer* p, int32_t code, int32_t person) {
    uint8_t b[16];
    const int n = server_PackNotice(b, sizeof b, code, person, -1, 0, 0);
    return shd_Reply(p, WIRE_NOTICE, b, n);
}

// Objects made from 0x0f and 0x18 per player and second.
bool shd_DropAllowed(ServerPlayer* p) {
    ServerPlayerExtra* x = srvmsg_Extra(p);
    if (!x) return false;
    const uint32_t now = msg_Now();
    // The window opens with the first request after the last one ran out, not on a fixed clock.
    // The unsigned subtraction stays right when the tick counter wraps.
    if (now - x->dropWindowStart >= 1000) {
        x->dropWindowStart = now;
        x->dropsInWindow = 0;
    }
    if (x->dropsInWindow >= kServerDropsPerSecond) return false;
    ++x->dropsInWindow;
    return true;
}

// Relays for one player per second; a refused one is logged.
bool shd_RelayAllowed(ServerPlayer* p, int type) {
    ServerPlayerExtra* x = srvmsg_Extra(p);
    if (!x) return false;
    const uint32_t now = msg_Now();
    if (now - x->relayWindowStart >= 1000) {
        x->relayWindowStart = now;
        x->relaysInWindow = 0;
    }
    // The comma logs the refusal and then yields false. A refused relay does not raise the count,
    // and the window still ends one second after it began.
    if (x->relaysInWindow >= kServerRelaysPerSecond) return shd_Refuse(p, type, "too many relays this second"), false;
    ++x->relaysInWindow;
    return true;
}

// Where and how an object leaves a person's hands, as the client reported it. Heading and pitch
// count 256 steps to a full turn. Flag bit 0 sets the object flag 0x10, and bit 1 cuts the
// horizontal speed to an eighth. The amounts are read only when weapon is above 0.
struct ShdPlacement {
    int32_t itemId;
    int32_t pos[3];
    int32_t heading, pitch, flags;
    int32_t weapon;  // a dropped weapon's index, 0 for a thrown object
    int32_t amounts[6];
};

// Makes a thrown or dropped item for the sender's person: an enabled definition, within 4.0 units.
DCB* shd_MakeItem(ServerPlayer* p, const ShdPlacement& at, int type) {
    const int32_t defIndex = itemdef_FindById(at.itemId);
    ItemDef* def = defIndex > 0 ? itemdef_Get(defIndex) : nullptr;
    if (!def) return shd_Refuse(p, type, "no such item"), nullptr;
    if (!shd_Within(p->person, at.pos, kShdDropRange)) return shd_Refuse(p, type, "placed out of reach"), nullptr;
    if (!shd_DropAllowed(p)) return shd_Refuse(p, type, "too many objects this second"), nullptr;
    // Built in a zeroed local object and copied into the item block only when complete, so no
    // half-filled item is ever in the world.
    DCB made{};
    made.def_index = defIndex;
    made.def = def;
    std::memcpy(made.pos, at.pos, sizeof made.pos);
    // The byte becomes the top of the 32-bit angle: heading 64 gives 0x40000000, a quarter turn.
    // Shifting as unsigned avoids overflowing a signed value.
    made.yaw = static_cast<int32_t>(static_cast<uint32_t>(at.heading) << 24);
    int32_t hs = 0, hc = 0, ps = 0, pc = 0;
    math_SinCos(static_cast<uint32_t>(at.heading) << 24, &hs, &hc);
    math_SinCos(static_cast<uint32_t>(at.pitch) << 24, &ps, &pc);
    const int32_t horizontal = (at.flags & 2) ? 8 : 1;
    // The shifts agree for a sine scale of 2^22: (2^22 * 2^22) >> 28 and 2^22 >> 6 are both 65536.
    // A level throw and one straight up then start at the same speed, 1.0 in 16.16.
    made.vel[0] = static_cast<int32_t>((int64_t{hc} * pc >> 28) / horizontal);
    made.vel[1] = static_cast<int32_t>((int64_t{hs} * pc >> 28) / horizontal);
    made.vel[2] = ps >> 6;
    if (at.flags & 1) made.flags |= 0x10;
    made.side = p->person->side;
    made.owner_slot = static_cast<uint8_t>(p->slot);
    // The parent link is what server_OnDropWeapon later searches for to find the weapons this
    // person left before.
    made.parent = p->person;
    made.think = def->think;
    made.model = def->models[0];
    made.model_dead = def->models[1];
    made.model_husk_final = def->models[2];
    // A dropped weapon carries its six ammunition amounts (none below 0) and its weapon index.
    if (at.weapon > 0) {
        made.weapon_index = at.weapon;
        for (int i = 0; i < 6; ++i) made.net_words[i] = at.amounts[i] > 0 ? at.amounts[i] : 0;
        made.net_words[6] = at.weapon;
    }
    DCB* o = dcb_CopyToItems(&made);
    if (!o) return shd_Refuse(p, type, "no room for the object"), nullptr;
    // The definition's own start (a weapon's pickup item arms itself as a powerup).
    if (def->spawn) def->spawn(o);
    return o;
}

void shd_TellNewObject(DCB* o) {
    uint8_t b[96];
    const int n = server_PackNewObject(b, sizeof b, o);
    // The host is left out because its own object block already holds the new item.
    server_SetRecipients(SRF_IN_GAME | SRF_NOT_HOST);
    shd_Send(SRF_IN_GAME | SRF_NOT_HOST, WIRE_NEW_OBJECT, 1, kShdReliable, b, n);
}

// Removal for the pickup: the clients are told once, placed charges of a player's object go, then
// the object is deleted (the server's removal does all three).
void shd_RemoveItem(DCB* o) { server_RemoveObject(o); }

// Removes a client's sound escapes from its text in place, exactly as the receiving clients read
// them: byte 7 with two hexadecimal digits, and a cut escape with the rest of the text.
void shd_StripSoundEscapes(char* text) {
    // The copy keeps source and destination apart while the text is rewritten in place. The size
    // passed is the old length plus its NUL, so the result cannot outgrow the buffer.
    const std::string raw(text);
    client_StripSoundEscapes(raw.c_str(), text, static_cast<int32_t>(raw.size() + 1));
}

}  // namespace

// Per-player data of the handlers that lives beside the record. Network id and join tick together
// identify the connection: when either differs, the slot has a new owner and the entry is cleared
// first, so nobody inherits the last player's limits or counts. Null for a slot outside the table.
ServerPlayerExtra* srvmsg_Extra(const ServerPlayer* p) {
    if (!p || p->slot < 0 || p->slot >= kServerMaxPlayers) return nullptr;
    ServerPlayerExtra* x = &srvmsg_State.extra[p->slot];
    if (x->networkId != p->networkId || x->joinTick != p->joinTick) {
        *x = ServerPlayerExtra{};
        x->networkId = p->networkId;
        x->joinTick = p->joinTick;
    }
    return x;
}

// The highest tolerated ratio of client to server frames, in percent. It starts at 150 and
// tightens to 103 as the measured span grows from 620 frames (10 seconds at 62 a second) to 4340
// (70 seconds), because jitter weighs less in a long span.
int32_t server_FireRateLimit(uint32_t serverFrames) {
    if (serverFrames <= 620) return 150;
    if (serverFrames > 4340) return 103;
    // limit = (1 - x) 150 + x 103 with x = (frames - 620) / 3720, rounded to the nearest.
    const int64_t d = int64_t{serverFrames} - 620;
    // Adding half the divisor before dividing rounds to the nearest: at 2480 frames d is 1860, and
    // (558000 - 87420 + 1860) / 3720 gives 127 for the exact 126.5.
    return static_cast<int32_t>((150 * 3720 - 47 * d + 1860) / 3720);
}

// How fast the client's clock ran against the server's: 1302 client frames over 1240 server frames
// give 105. Up to 620 server frames the answer is 0, which passes any limit and also rules out a
// division by zero. Larger results stop at 0x7fffffff.
int32_t server_FireRatePercent(uint32_t serverFrames, uint32_t clientFrames) {
    if (serverFrames <= 620) return 0;
    const uint64_t pct = uint64_t{clientFrames} * 100 / serverFrames;
    return pct > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(pct);
}

// Settles which kind a text really gets. Players other than the host fall back to 0 for kinds they
// may not use. Kinds 4 and 5 follow the sender's own team, so a member of team 1 asking for 4 gets
// 5, which server_OnText sends to team 1.
int32_t server_TextKind(int32_t kind, int32_t team, bool hostOwn) {
    if (!hostOwn && kind != 0 && kind != 2 && kind != 4 && kind != 5) kind = 0;
    if (kind == 4 || kind == 5) return team == 1 ? 5 : team == 2 ? 4 : hostOwn ? kind : 2;
    return kind;
}

// The number of frames until the next shot; 0, meaning no wait, for ammunition, an unknown weapon
// or a weapon without a positive cycle.
uint32_t server_FireDelay(int32_t fireFlags, int32_t index) {
    // Bit 0: the index names ammunition, which has no cycle of its own.
    const WeaponDef* def = (fireFlags & 1) ? nullptr : wpn_GetDef(index);
    return def && def->fireCycle > 0 ? static_cast<uint32_t>(def->fireCycle) : 0;
}

// ---- 0x03 ------------------------------------------------------------------------------------

void server_CheckFireRate(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_FIRED, payload, length, &r)) return;
    const auto fireTime = static_cast<uint32_t>(r.v[0]);
    if (!p->person || !server_State.gameOn || srvwin_State.gameOver || fireTime == 0) return;
    if (r.v[1] != shd_Index(p->person)) return shd_Refuse(p, WIRE_C_FIRED, "shooter is not the sender's person");
    if (!server_FireWatchReady(p, fireTime)) return;
    // A shot that passed the watch withdraws the mark server_OnClientAhead set.
    if (ServerPlayerExtra* x = srvmsg_Extra(p)) x->clientAhead = 0;
    FiredRoundRequest q{};
    q.player = p;
    q.originFlags = kFiredRemote;
    q.shooter = p->person;
    q.fireFlags = static_cast<uint8_t>(r.v[2]);
    q.index = r.v[3];
    q.seed = static_cast<uint32_t>(r.v[4]);
    const int32_t* own = p->person->pos;
    for (int a = 0; a < 3; ++a) {
        q.muzzle[a] = r.v[5 + a];
        // The muzzle is taken as the client sent it, but the server origin is the server's own
        // position plus a signed 16-bit offset, so the client can move it by no more than about
        // half a unit on each axis.
        q.serverOrigin[a] = own[a] + static_cast<int16_t>(r.v[15 + a]);
    }
    // Angles travel as 16 bits and belong in the upper half of the 32-bit angle word.
    q.muzzle[3] = static_cast<int32_t>(static_cast<uint32_t>(r.v[8]) << 16);
    q.muzzle[4] = static_cast<int32_t>(static_cast<uint32_t>(r.v[9]) << 16);
    q.muzzle[5] = p->person->roll;
    q.serverOrigin[3] =
        p->person->yaw + static_cast<int32_t>(static_cast<uint32_t>(static_cast<int16_t>(r.v[18])) << 16);
    q.serverOrigin[4] =
        p->person->pitch + static_cast<int32_t>(static_cast<uint32_t>(static_cast<int16_t>(r.v[19])) << 16);
    q.serverOrigin[5] = p->person->roll;
    q.clientTarget = r.v[10] >= 0 ? shd_Object(r.v[10], kShdPeople) : nullptr;
    q.roundId = static_cast<uint16_t>(r.v[11]);
    q.modeWord = static_cast<uint16_t>(r.v[12] & 0xFF);
    q.aim = static_cast<uint8_t>(r.v[13]);
    q.speedScale = static_cast<uint8_t>(r.v[14]);
    // The client drew the round's spread from this seed: the server draws the same.
    math_SeedRand3(q.seed);
    if (server_ClientFiredRound(&q) != 0 || !p->fireWatch.on) return;

    // Both spans begin with the fire watch: the server's in milliseconds turned into frames (10000
    // ms give 620), the client's counted from the frame stored in the watch's key.
    const uint32_t serverFrames = (msg_Now() - p->fireWatch.startTick) * 62u / 1000u;
    const uint32_t clientFrames = fireTime - p->fireWatch.key;
    const int32_t percent = server_FireRatePercent(serverFrames, clientFrames);
    const int32_t limit = server_FireRateLimit(serverFrames);
    srvmsg_State.lastServerFrames = serverFrames;
    srvmsg_State.lastClientFrames = clientFrames;
    srvmsg_State.lastPercent = percent;
    srvmsg_State.lastLimit = limit;
    // A shot by ammunition waits the cycle of the weapon the person holds.
    const bool byAmmo = q.fireFlags & 1;
    // Counted on the client's clock, since it builds on fireTime; a cycle of 0 allows the next
    // shot at once.
    p->fireWatch.nextAllowed = fireTime + server_FireDelay(byAmmo ? kFireWeapon : int32_t(q.fireFlags),
                                                           byAmmo ? p->person->weapon_index : q.index);
    // Only a dedicated server removes players for this. Elsewhere, and for exempt players, the
    // figures stored above are all that remains of the check.
    if (percent <= limit || !shd_Dedicated() || shd_Exempt(p)) return;
    server_LogPunt(p, "SHF", p->name);
    char line[128];
    std::snprintf(line, sizeof line, "%s fired at %d%% (limit %d%%): %u server frames, %u client frames", p->name,
                  percent, limit, serverFrames, clientFrames);
    server_QueueLog(line);
    server_PuntPlayer(p->slot, 29, serverFrames, clientFrames);
    server_KickPlayer(p->slot);
    server_SystemEvent(p, 29);
}

// ---- Clock probe, setup steps ------------------------------------------------------------------

void server_OnClockEcho(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_CLOCK_ECHO, payload, length, &r)) return;
    // clockProbe: 0 running id, 1 unanswered count, 2 test start tick, 3 probe start tick,
    // 4 first client time, 5 probe-start client time, 6 latest client time.
    uint32_t* c = p->clockProbe;
    // Any answer proves that the client responds, so the unanswered count is cleared even when the
    // id turns out to be stale.
    c[1] = 0;
    const auto id = static_cast<uint32_t>(r.v[0]);
    const auto time = static_cast<uint32_t>(r.v[1]);
    // An id of 0 means no probe is running; answers to an earlier probe are ignored.
    if (c[0] == 0 || id != c[0]) return;
    if (c[4] == 0) c[4] = time;
    if (c[5] == 0) {
        c[5] = time;
        return;
    }
    c[6] = time;
    const uint32_t now = msg_Now();
    const double probeSpan = double(now - c[3]) * 1.03, testSpan = double(now - c[2]) * 1.03;
    // The probe ends once the client's clock is within 3 percent over both spans: against 10000 ms
    // on the server, up to 10300 pass. Clearing the id stops it, while the test's own start times
    // in c[2] and c[4] stay for the next probe. If either span is over, the probe goes on.
    if (double(c[6] - c[5]) <= probeSpan && double(c[6] - c[4]) <= testSpan) c[3] = c[5] = c[6] = 0, c[0] = 0;
}

void server_OnSetupRequest(void* ctx, const uint8_t*, int) {
    ServerPlayer* p = shd_Player(ctx);
    // The set-up is handed out only from this one state, so a repeated request cannot restart a
    // stream that has begun.
    if (p->state != SPS_MEASURED) return shd_Refuse(p, WIRE_C_SETUP_REQUEST, "not admitted and measured");
    server_SetPlayerState(p, SPS_SETUP_REQUESTED);
}

void server_OnLoadedWaiting(void* ctx, const uint8_t*, int) {
    ServerPlayer* p = shd_Player(ctx);
    // The range test relies on the order of the states, with SPS_LOADED after SPS_SETUP_REQUESTED.
    // A repeated report in the loaded state passes and simply gets a fresh server tick.
    if (p->state < SPS_SETUP_REQUESTED || p->state > SPS_LOADED)
        return shd_Refuse(p, WIRE_C_LOADED_WAITING, "no mission setup was requested");
    server_SetPlayerState(p, SPS_LOADED);
    uint8_t b[4];
    shd_Reply(p, WIRE_SERVER_TICK, b, wire_WriteU32Message(b, sizeof b, msg_Now()));
    if (ServerPlayerExtra* x = srvmsg_Extra(p)) x->waiting = 0;
}

void server_OnMissionLoaded(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireMissionLoaded m{};
    if (wire_ReadMissionLoaded(payload, length, &m) != 0)
        return shd_Note(&srvmsg_State.dropped, p, WIRE_C_MISSION_LOADED, "shorter than its layout");
    // A networked host's own player loads the mission itself and never asks for the set-up: its
    // record enters the game from whatever state the last mission left it in. Any other player
    // must have asked for the set-up first.
    const bool hostLoading = p->hostOwn && server_IsNetworked();
    if ((p->state < SPS_SETUP_REQUESTED && !hostLoading) || p->state == SPS_IN_GAME || p->state == SPS_STATISTICS)
        return shd_Refuse(p, WIRE_C_MISSION_LOADED, "not loading a mission");
    // Without a person the report is passed over silently and the state stays as it is, so a later
    // report can still succeed.
    if (!p->person) return;
    server_ClientReady(p, m.mission, m.checks[0], m.checks[1], m.checks[2]);
}

// ---- 0x0a, 0x0b --------------------------------------------------------------------------------

void server_OnObjectEvent(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    if (length < 4 || !payload)
        return shd_Note(&srvmsg_State.dropped, p, WIRE_C_OBJECT_EVENT, "shorter than an event record");
    // An event record begins with the 16-bit object index, which is all this handler reads; the
    // rest goes to objnet_ApplyClientEvent as it came.
    const int32_t index = get_u16le(payload);
    if (shd_OthersPerson(p, index)) return shd_Refuse(p, WIRE_C_OBJECT_EVENT, "names another player's person");
    objnet_ApplyClientEvent(p, payload, length);
}

void server_OnText(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_TEXT, payload, length, &r)) return;
    // The host may speak in any state; other players only during the game or at the statistics.
    if (!p->hostOwn && p->state != SPS_IN_GAME && p->state != SPS_STATISTICS) return;
    const uint32_t now = msg_Now();
    // Texts that follow within a second are dropped without a log line. The time is stamped before
    // the kind is settled, so a text of kind 7 uses up the second too.
    if (now - p->lastTextTick < kShdTextGapMs) return;
    p->lastTextTick = now;
    const int32_t kind = server_TextKind(r.v[0], p->team, p->hostOwn);
    if (kind == 7) return;
    char* text = r.text[0];
    if (!p->hostOwn) shd_StripSoundEscapes(text);
    // What the client wrote before the first colon is discarded and the name comes from the
    // record, so nobody can speak under another name. "BOB: go: now" leaves "go: now" as the
    // message.
    const char* colon = std::strchr(text, ':');
    const char* message = colon ? colon + 1 : text;
    // The client sends "NAME: TEXT": the blank after its colon is not the message's, or the line
    // would read "NAME:  TEXT".
    while (colon && *message == ' ') ++message;
    char line[kWireClientTextMax + 24];
    std::snprintf(line, sizeof line, "%s: %s", p->name, message);
    uint8_t b[sizeof line + 2];
    int32_t flags = SRF_IN_GAME | SRF_NOT_MUTING;
    int32_t team = p->team;
    int32_t sentKind = kind;
    if (kind == 2) flags |= SRF_TEAM;
    // These kinds go to one team under that team's number as kind, 4 to team 2 and 5 to team 1.
    // The flags are replaced, not extended, so mutes do not apply to them.
    if (kind == 4 || kind == 5) flags = SRF_IN_GAME | SRF_TEAM, team = kind == 4 ? 2 : 1, sentKind = kind == 4 ? 2 : 1;
    server_SetRecipients(flags);
    ServerSendBuffer* sb = server_SendBuffer();
    sb->team = team;
    sb->muteIndex = p->slot;
    // Bit 1 in a listener's mute table blocks texts and bit 2 blocks map markers;
    // server_OnMuteToggle sets both.
    sb->muteBit = 1;
    int n = wire_WriteText(b, sizeof b, static_cast<uint8_t>(sentKind), line);
    shd_Send(flags, WIRE_TEXT, 1, kShdTextLifetime, b, n);
    // A dedicated server has no local player to receive the line, so the host gets a copy of its
    // own, lines for a single team included.
    if (!shd_Dedicated()) return;
    n = wire_WriteText(b, sizeof b, static_cast<uint8_t>(kind == 4 || kind == 5 ? 2 : kind), line);
    server_SetRecipients(SRF_HOST_ONLY);
    shd_Send(SRF_HOST_ONLY, WIRE_TEXT, 1, kShdTextLifetime, b, n);
}

// ---- Respawn, resync, fire missions --------------------------------------------------------------

void server_OnRespawned(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_RESPAWNED, payload, length, &r) || !p->person) return;
    server_RestartHistory(p, static_cast<uint32_t>(r.v[0]));
}

// Starts the position history and the movement check afresh at the person's current place, so that
// the jump to the spawn point is not judged as a move from the old one. The first entry is stamped
// one frame early (100 becomes 99), which leaves a move stamped with clientFrame itself later than
// it.
void server_RestartHistory(ServerPlayer* p, uint32_t clientFrame) {
    if (!p || !p->person) return;
    std::memset(p->history, 0, sizeof p->history);
    p->history[0] = ServerHistoryEntry{p->person->pos[0], p->person->pos[1], p->person->pos[2],
                                       clientFrame ? static_cast<int32_t>(clientFrame - 1) : 0};
    p->movement = ServerMovementCheck{};
    std::memcpy(p->movement.position, p->person->pos, sizeof p->movement.position);
}

void server_ProcessClientRequestRespawn(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_RESPAWN, payload, length, &r)) return;
    if (!p->person) {
        char line[128];
        std::snprintf(line, sizeof line, "server_ProcessClientRequestRespawn (): Restart, dcb == NULL, ID: %i!",
                      static_cast<int>(p->networkId));
        server_QueueLog(line);
        return;
    }
    DCB* spawn = nullptr;
    // 0 asks for a respawn without a chosen point, so the object with index 0 cannot be chosen. A
    // named object must be a spawn point of the person's own side.
    if (r.v[0] != 0) {
        spawn = shd_Object(r.v[0], kShdObjectLimit);
        if (!spawn || !(spawn->def->attributes & ITEMATTR_SPAWNPOINT) || spawn->side != p->person->side)
            return shd_Refuse(p, WIRE_C_RESPAWN, "not a spawn point of the player's team");
        // While the revive word is set, a chosen spawn point is not honoured, though a plain
        // request still goes on to the test below.
        if (p->person->revive_word != 0) return;
    }
    const ServerPlayerFrame* f = srvframe_Slot(p);
    const bool dead = shd_Dead(p->person);
    // A dead player has to wait until the frame's respawn delay has run out. Restarting a living
    // person is allowed only outside a networked game.
    if ((dead && f && f->respawnDelay == 0) || (!dead && !server_IsNetworked())) server_RespawnPlayer(p, spawn);
}

void server_ObjectResync(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_RESYNC, payload, length, &r) || !p->person) return;
    if (r.v[0] < 0 || r.v[0] > 1456) return shd_Refuse(p, WIRE_C_RESYNC, "object index out of range");
    DCB* o = shd_Object(r.v[0], kShdItemsEnd);
    // An index in range whose slot is free is normal when the object has just gone, so it is
    // passed over without a refusal.
    if (!o) return;
    uint8_t b[256];
    shd_Reply(p, WIRE_OBJECT_STATE, b, server_PackObjectState(b, sizeof b, o, p->person ? p->person->side : p->team));
}

// Grants a strike if any are left and a mission slot is free. The client is always answered, 1 for
// granted and 0 for not, and a refusal costs nothing from the stock.
void server_FireMissionRequest(void* ctx, const uint8_t*, int) {
    ServerPlayer* p = shd_Player(ctx);
    uint8_t granted = 0;
    if (p->person && server_FireMissions > 0) {
        for (ServerFireMission& m : srvmsg_State.fireMissions) {
            if (m.countdown > 0) continue;
            // The strike starts out aimed at the caller's own position; marks from
            // server_OnMarkPoint move it later. 1280 frames are about 20 seconds.
            m = ServerFireMission{shd_Index(p->person), p->person->pos[0], p->person->pos[1], kShdFireMissionFrames};
            --server_FireMissions;
            granted = 1;
            break;
        }
    }
    uint8_t b[4];
    shd_Reply(p, WIRE_FIRE_MISSION, b, wire_WriteU8Message(b, sizeof b, granted));
}

// ---- Dropped and picked-up objects --------------------------------------------------------------

void server_OnDropObject(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_DROP_OBJECT, payload, length, &r)) return;
    if (!server_IsHost() || shd_Dead(p->person)) return shd_Refuse(p, WIRE_C_DROP_OBJECT, "no live person");
    const ShdPlacement at{r.v[0], {r.v[1], r.v[2], r.v[3]}, r.v[4], r.v[5], r.v[6], 0, {}};
    DCB* o = shd_MakeItem(p, at, WIRE_C_DROP_OBJECT);
    if (o) shd_TellNewObject(o);
}

void server_OnDropWeapon(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_DROP_WEAPON, payload, length, &r)) return;
    if (!server_IsHost() || srvmsg_State.noWeaponDrop) return;
    const int32_t owner = r.v[8];
    const bool own = p->person && owner == shd_Index(p->person);
    if (!own) return shd_Refuse(p, WIRE_C_DROP_WEAPON, "owner is not the sender's person");
    WeaponDef* weapon = wpn_GetDef(r.v[1]);
    // The server's copy of a remote player's inventory loses the weapon whether the person is
    // alive or dead. The host's local player is left out.
    if (server_IsNetworked() && !shd_HostLocal(p) && weapon) {
        if (InventorySlot* slot = wpnslots_FindByDef(weapon, &p->weapons)) wpn_InitSlot(slot, nullptr, nullptr);
    }
    // An item appears in the world only when the person is dead. For a living person the drop ends
    // with the emptied slot and the reply.
    if (shd_Dead(p->person)) {
        // Weapons the person left before keep only the mark that they were dropped.
        for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
            DCB& item = dcb_Arrays.items[i];
            // This runs before the new item is made, so that the newest weapon keeps the value the
            // client sent for it, set below.
            if (item.def_index && item.parent.get() == p->person && item.weapon_index > 0 && item.goal_ref != 0)
                item.goal_ref = 1;
        }
        // If the weapon index is unknown, weapon is 0 and the item is made like a thrown object,
        // without ammunition amounts.
        ShdPlacement at{r.v[0], {r.v[11], r.v[12], r.v[13]}, r.v[14], r.v[15], r.v[16], weapon ? r.v[1] : 0, {}};
        for (int i = 0; i < 6; ++i) at.amounts[i] = r.v[2 + i];
        if (DCB* o = shd_MakeItem(p, at, WIRE_C_DROP_WEAPON)) {
            o->goal_ref = r.v[17];
            shd_TellNewObject(o);
        }
    }
    // -1 in the first word means that the client wants no answer; otherwise both words go back
    // unchanged.
    if (r.v[9] != -1) {
        uint8_t b[8];
        put_u32le(b, static_cast<uint32_t>(r.v[9]));
        put_u32le(b + 4, static_cast<uint32_t>(r.v[10]));
        shd_Reply(p, WIRE_DROP_REPLY, b, 8);
    }
}

void server_OnPickUpWeapon(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_PICK_UP, payload, length, &r) || !server_IsHost()) return;
    // Indices below kShdPeople name people, who cannot be picked up.
    DCB* o = r.v[0] >= kShdPeople ? shd_Object(r.v[0], kShdItemsEnd) : nullptr;
    if (!o || shd_Dead(p->person)) return shd_Refuse(p, WIRE_C_PICK_UP, "no such item or no live person");
    if (!shd_Within(p->person, o->pos, kShdPickupRange)) return shd_Refuse(p, WIRE_C_PICK_UP, "item out of reach");
    if (server_IsNetworked() && !shd_HostLocal(p)) {
        // For a remote player the server's own inventory has to accept the weapon first. If it
        // does not, the item stays in the world for others.
        if (o->weapon_index <= 0 || !wpnslots_AddWeapon(&p->weapons, p->person, o)) return;
    }
    shd_RemoveItem(o);
}

// ---- Person messages ---------------------------------------------------------------------------

void server_OnPersonCode(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_PERSON_CODE, payload, length, &r) || !server_IsHost() || !p->person) return;
    if (!shd_RelayAllowed(p, WIRE_C_PERSON_CODE)) return;
    uint8_t b[4];
    put_u16le(b, static_cast<uint16_t>(shd_Index(p->person)));
    put_u16le(b + 2, static_cast<uint16_t>(r.v[0]));
    server_SetRecipients(SRF_IN_GAME);
    shd_Send(SRF_IN_GAME, WIRE_PERSON_CODE, 1, kShdReliable, b, 4);
}

void server_OnCharChecksum(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_CHECKSUM, payload, length, &r)) return;
    if (ServerPlayerExtra* x = srvmsg_Extra(p)) x->checkPending = 0;
}

void server_OnClassChange(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_CLASS, payload, length, &r) || !server_IsHost() || !shd_SetupOrDelay(p)) return;
    // Classes run from 5 to 12, and anything else becomes 5. The person's player_index must
    // follow, since it holds the same class.
    p->charClass = r.v[0] >= 5 && r.v[0] <= 12 ? r.v[0] : 5;
    if (p->person) p->person->player_index = p->charClass;
}

void server_OnMarkPoint(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_MARK_POINT, payload, length, &r)) return;
    // Only a player whose own strike is still counting down may mark. Missions store the caller's
    // person index, which is what is compared here.
    const bool pending = std::any_of(
        std::begin(srvmsg_State.fireMissions), std::end(srvmsg_State.fireMissions),
        [&](const ServerFireMission& m) { return m.countdown > 0 && p->person && m.person == shd_Index(p->person); });
    if (!pending) return shd_Refuse(p, WIRE_C_MARK_POINT, "no fire mission of the sender's");
    // The client sends whole units, and the shift makes them 16.16. There is one marked point for
    // the whole server: a new mark replaces the old one and pulls the missions for 64 frames.
    srvmsg_State.markedPoint[0] = static_cast<int32_t>(static_cast<uint32_t>(r.v[0]) << 16);
    srvmsg_State.markedPoint[1] = static_cast<int32_t>(static_cast<uint32_t>(r.v[1]) << 16);
    srvmsg_State.markedCountdown = 64;
}

void server_OnVoiceCue(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_VOICE_CUE, payload, length, &r)) return;
    // A cue during the cooldown is dropped without a log line, as quick repeats are ordinary play.
    if (shd_Dead(p->person) || p->cueCooldown > 0) return;
    if (r.v[0] > 63) return shd_Refuse(p, WIRE_C_VOICE_CUE, "cue out of range");
    const uint8_t b[2] = {static_cast<uint8_t>(r.v[0]), static_cast<uint8_t>(shd_Index(p->person))};
    server_SetRecipients(SRF_IN_GAME);
    shd_Send(SRF_IN_GAME, WIRE_VOICE, 0, 0, b, 2);
    p->cueCooldown = 2;
}

void server_OnMuteToggle(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_MUTE, payload, length, &r)) return;
    ServerPlayer* target = r.v[0] >= 0 ? server_GetPlayer(r.v[0]) : nullptr;
    if (!target || !target->inUse) return shd_Refuse(p, WIRE_C_MUTE, "no player in that slot");
    int32_t code = 0;
    // The host's own player cannot be muted; the sender is told so with notice 31 and the table
    // stays as it was.
    if (target->hostOwn) {
        code = 31;
    } else if (r.v[1] == 1 || r.v[1] == 2) {
        const uint8_t bit = r.v[1] == 1 ? 1 : 2;
        // The table belongs to the player who asked and is indexed by the muted player's slot.
        // Each request flips the bit, and the notice reports the new state: 27 and 28 for the
        // first kind, 29 and 30 for the second.
        p->mute[target->slot] ^= bit;
        const bool set = p->mute[target->slot] & bit;
        code = r.v[1] == 1 ? (set ? 27 : 28) : (set ? 29 : 30);
    } else {
        return;
    }
    shd_Notice(p, code, shd_Index(target->person));
}

// ---- Table checks ------------------------------------------------------------------------------

void server_CheckGameCrc(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_GAME_CRC, payload, length, &r)) return;
    const int32_t index = r.v[0];
    // -1 is valid and stands for holding no weapon, which has a checksum of its own.
    if (index < -1 || index >= 60) return shd_Refuse(p, WIRE_C_GAME_CRC, "weapon index out of range");
    // The client combines its checksum with the key it was given, so the server has to apply the
    // same key before comparing.
    const uint32_t expected = (index < 0 ? wpn_GetDefChecksumNone() : wpn_GetDefChecksum(index)) ^ p->checkKeys[0];
    const auto value = static_cast<uint32_t>(r.v[1]);
    if (value == expected || shd_Exempt(p)) return;
    server_LogPunt(p, "GCRC", p->name);
    server_PuntPlayer(p->slot, 21, expected, value);
    server_KickPlayer(p->slot);
    server_SystemEvent(p, 21);
}

void server_CheckAmmoCrc(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_AMMO_CRC, payload, length, &r)) return;
    const int32_t index = r.v[0];
    AmmoDef* def = index >= 0 && index < ammodef_Count() ? ammodef_Get(index) : nullptr;
    if (!def) return shd_Refuse(p, WIRE_C_AMMO_CRC, "ammunition index out of range");
    const uint32_t crc = ammodef_GetChecksum(index);
    const uint32_t expected = crc ^ p->checkKeys[1];
    const auto value = static_cast<uint32_t>(r.v[1]);
    if (value == expected || shd_Exempt(p)) return;
    char extra[128];
    // Unlike the weapon check above, a mismatch here is only logged, with the index, the server's
    // checksum, the value returned and the key. The player stays in the game.
    std::snprintf(extra, sizeof extra, "AmmoCRC crc failed i=%ld, c=$%8.8lx ret=$%8.8lx ck=$%8.8lx", long(index),
                  static_cast<unsigned long>(crc), static_cast<unsigned long>(value),
                  static_cast<unsigned long>(p->checkKeys[1]));
    server_QueueLog(extra);
    server_LogPunt(p, "ACRC", extra);
}

// ---- Tags, markers, weapons, parts -------------------------------------------------------------

void server_OnTagText(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_TAG, payload, length, &r) || !shd_RelayAllowed(p, WIRE_C_TAG)) return;
    str_Copy(p->tagText, sizeof p->tagText, r.text[0]);
    shd_StripSoundEscapes(p->tagText);
    // The message is built directly in the shared send buffer, so no other message may be sent
    // between here and the broadcast.
    WireWriter w = wire_Writer(server_SendBuffer()->payload, kServerSendBufferSize);
    wire_PutU16(&w, static_cast<uint32_t>(shd_Index(p->person)));
    wire_PutString(&w, p->tagText, 31);
    server_SetRecipients(SRF_IN_GAME | SRF_TEAM);
    server_SendBuffer()->team = p->team;
    shd_Send(SRF_IN_GAME | SRF_TEAM, WIRE_TAG, 1, kShdReliable, server_SendBuffer()->payload, w.length);
}

void server_OnMapMarker(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_MAP_MARKER, payload, length, &r)) return;
    ServerPlayer* target = nullptr;
    // -1 addresses the whole team; any other value must name a slot in use.
    if (r.v[0] != -1) {
        target = r.v[0] >= 0 ? server_GetPlayer(r.v[0]) : nullptr;
        if (!target || !target->inUse) return shd_Refuse(p, WIRE_C_MAP_MARKER, "no player in that slot");
    }
    if (!shd_RelayAllowed(p, WIRE_C_MAP_MARKER)) return;
    char text[32];
    str_Copy(text, sizeof text, r.text[0]);
    shd_StripSoundEscapes(text);
    uint8_t b[64];
    const int n = server_PackMarker(b, sizeof b, text, r.v[1], r.v[2], r.v[3], p->slot);
    // Players who muted the sender's markers are left out, by bit 2 of their mute table.
    int32_t flags = SRF_IN_GAME | SRF_TEAM | SRF_NOT_MUTING | (target ? SRF_TARGET : 0);
    server_SetRecipients(flags);
    ServerSendBuffer* sb = server_SendBuffer();
    sb->team = p->team;
    sb->muteIndex = p->slot;
    sb->muteBit = 2;
    sb->target = target;
    shd_Send(flags, WIRE_MARKER, 1, kShdReliable, b, n);
}

void server_OnWeaponChoice(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    // This payload has no fixed layout: up to six signed bytes, each a weapon index, and a shorter
    // one simply names fewer. Values of 0 and below are skipped.
    if (!payload || length < 0) return;
    if (!shd_SetupOrDelay(p) || !p->person) return;
    for (int i = 0; i < 6 && i < length; ++i) {
        const auto index = static_cast<int8_t>(payload[i]);
        if (WeaponDef* def = index > 0 ? wpn_GetDef(index) : nullptr) wpnslots_InitSlotFor(&p->weapons, def, p->person);
    }
    wpnslots_Clear(&p->weapons, p->person);
    wpnslots_loadall(&p->weapons, p->person, p->weaponNames);
}

void server_OnPartState(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_PART_STATE, payload, length, &r)) return;
    DCB* o = shd_Object(r.v[0], kShdObjectLimit);
    const int32_t part = r.v[2];
    // Parts are counted from 1, so the object's part count is itself a valid number.
    if (!o || part < 1 || part > objpart_Count(o)) return shd_Refuse(p, WIRE_C_PART_STATE, "no such object part");
    if (!shd_RelayAllowed(p, WIRE_C_PART_STATE)) return;
    const int32_t stored = objpart_GetState(o, part);
    const int32_t wanted = r.v[1];
    // A part in state 0 or 3 may only go to state 1; from any other state only part 3 may change,
    // to whatever was asked. With state 0 stored and 2 wanted nothing changes.
    if (((stored == 0 || stored == 3) && wanted == 1) || (stored != 0 && stored != 3 && part == 3))
        objpart_SetState(o, part, wanted);
    uint8_t b[5];
    put_u16le(b, static_cast<uint16_t>(r.v[0]));
    // The stored state goes out, not the wanted one, so a change that was not accepted is put
    // right on the sender's side as well.
    put_u16le(b + 2, static_cast<uint16_t>(objpart_GetState(o, part)));
    b[4] = static_cast<uint8_t>(part);
    server_SetRecipients(SRF_IN_GAME | SRF_NOT_HOST);
    shd_Send(SRF_IN_GAME | SRF_NOT_HOST, WIRE_PART_STATE, 1, kShdReliable, b, 5);
}

// ---- Information requests ----------------------------------------------------------------------

void server_OnPlayerInfoRequest(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_PLAYER_INFO, payload, length, &r)) return;
    ServerPlayer* other = r.v[0] >= 0 ? server_GetPlayer(r.v[0]) : nullptr;
    if (!other) return shd_Refuse(p, WIRE_C_PLAYER_INFO, "no such slot");
    uint8_t b[96];
    shd_Reply(p, WIRE_PLAYER_INFO, b, server_PackPlayerInfo(b, sizeof b, other, r.v[1] & 0x7f));
}

void server_OnOwnInfoRequest(void* ctx, const uint8_t*, int) {
    ServerPlayer* p = shd_Player(ctx);
    uint8_t b[1 + 3 * kServerMaxPlayers];
    shd_Reply(p, WIRE_OWN_INFO, b, server_PackOwnInfo(b, sizeof b, p));
}

void server_OnTextCommand(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_COMMAND, payload, length, &r)) return;
    server_PlayerCommand(p, r.text[0]);
}

void server_OnReload(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_RELOAD, payload, length, &r)) return;
    if (!p->person || r.v[0] != shd_Index(p->person)) return shd_Refuse(p, WIRE_C_RELOAD, "not the sender's person");
    if (r.v[1] >= kBlockSlots) return shd_Refuse(p, WIRE_C_RELOAD, "clip slot out of range");
    if (!shd_RelayAllowed(p, WIRE_C_RELOAD)) return;
    // The client's payload is relayed as it came, cut to 64 bytes; its person and slot have been
    // checked above.
    const int n = length < kShdReloadRelayMax ? length : kShdReloadRelayMax;
    server_SetRecipients(SRF_IN_GAME);
    shd_Send(SRF_IN_GAME, WIRE_RELOAD, 1, kShdReliable, payload, n);
    // The server repeats the reload on its own copy of the inventory, except for the host's local
    // player.
    if (server_IsHost() && !shd_HostLocal(p)) wpn_ReloadClip(p->person, r.v[1]);
}

// Lists the destroyed objects whose mission id lies between low and high, in pages of at most 33.
// The reply carries the index to continue from, or 0 when the whole block has been searched.
void server_OnObjectQuery(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_OBJECT_QUERY, payload, length, &r)) return;
    const auto low = static_cast<uint32_t>(r.v[0]), high = static_cast<uint32_t>(r.v[1]);
    int32_t start = r.v[2];
    if (start < 0 || start > kShdObjectLimit) return shd_Refuse(p, WIRE_C_OBJECT_QUERY, "start index out of range");
    int32_t found[33];
    int32_t count = 0, i = start;
    // Both ends of the loop leave i on the first index not yet looked at, which is exactly where
    // the client's next request has to start.
    for (; i < kShdObjectLimit && count < 33; ++i) {
        const DCB* o = shd_Object(i, kShdObjectLimit);
        if (!o || !(o->flags & DCB_DESTROYED)) continue;
        const auto id = static_cast<uint32_t>(o->mission_id);
        if (id >= low && id <= high) found[count++] = i;
    }
    uint8_t b[80];
    const int n = server_PackObjectList(b, sizeof b, i >= kShdObjectLimit ? 0 : i, found, count);
    server_SetRecipients(SRF_TARGET | SRF_IN_GAME);
    server_SendBuffer()->target = p;
    shd_Send(SRF_TARGET | SRF_IN_GAME, WIRE_OBJECT_LIST, 1, kShdReliable, b, n);
}

void server_OnIdQuery(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_ID_QUERY, payload, length, &r)) return;
    // The first used entry with the id answers; an id not on the list gets no reply at all.
    for (const ServerIdEntry& e : srvmsg_State.idList) {
        if (!e.used || e.id != r.v[0]) continue;
        uint8_t b[5];
        put_u16le(b, e.id);
        put_u16le(b + 2, e.person);
        b[4] = e.team;
        server_SetRecipients(SRF_TARGET | SRF_IN_GAME);
        server_SendBuffer()->target = p;
        shd_Send(SRF_TARGET | SRF_IN_GAME, WIRE_ID_ANSWER, 1, kShdReliable, b, 5);
        return;
    }
}

void server_OnStatsRequest(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_STATS, payload, length, &r)) return;
    int32_t size = 0;
    // The client fetches the game-over statistics piece by piece and names the offset it wants in
    // each request.
    const uint8_t* block = server_GameOverBuffer(&size);
    uint8_t b[256];
    shd_Reply(p, WIRE_STATS_PIECE, b, server_PackStatsAnswer(b, sizeof b, block, size, r.v[0]));
}

void server_OnPing(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_PING, payload, length, &r)) return;
    const auto tick = static_cast<uint32_t>(r.v[0]);
    // A set second value means that the client is measuring: its tick goes straight back, without
    // resending if lost. Otherwise the message returns a tick the server sent, and the difference
    // to now is this player's ping.
    if (r.v[1]) {
        uint8_t b[5];
        put_u32le(b, tick);
        b[4] = 0;
        server_SetRecipients(SRF_TARGET);
        server_SendBuffer()->target = p;
        shd_Send(SRF_TARGET, WIRE_PING_ECHO, 0, 0, b, 5);
        return;
    }
    const uint32_t ping = p->hostOwn ? 0 : msg_Now() - tick;
    p->lastPing = ping;
    // The ring keeps the last ten pings.
    p->pingRing[p->pingIndex % 10] = ping;
    p->pingIndex = (p->pingIndex + 1) % 10;
    if (!server_IsNetworked() || p->hostOwn || p->joinFields[3] != 0) return;
    const int32_t limits[2] = {srvmsg_State.lowPingLimit, srvmsg_State.highPingLimit};
    for (int k = 0; k < 2; ++k) {
        // A limit of 0 or below is switched off. The first limit is for pings that are too low,
        // the second for those that are too high.
        if (limits[k] <= 0) continue;
        const bool beyond = k == 0 ? ping < uint32_t(limits[k]) : ping > uint32_t(limits[k]);
        int16_t& count = p->pingLimitCounts[k];
        if (!beyond) {
            // The count is of pings in a row, so a single one within the limit starts it again.
            count = 0;
            continue;
        }
        if (count < INT16_MAX) ++count;
        // The notice goes out from the 21st ping in a row beyond the limit and then with each
        // further one; reason 4 is the low limit and 5 the high one.
        if (count > kShdPingCountLimit) {
            uint8_t b[1] = {static_cast<uint8_t>(k == 0 ? 4 : 5)};
            shd_Reply(p, WIRE_REMOVAL_NOTICE, b, 1);
        }
    }
}

void server_OnGameInfoRequest(void* ctx, const uint8_t*, int) {
    ServerPlayer* p = shd_Player(ctx);
    server_BuildGameInfo();
    uint8_t b[512];
    int32_t n = 0;
    // The packer reports the length it needs, and a reply that failed or would not fit is not sent
    // at all.
    if (score_PackGameInfo(&server_GameInfo, b, sizeof b, &n) != 0 || n > int32_t(sizeof b)) return;
    shd_Reply(p, WIRE_GAME_INFO, b, n);
}

// A wounded player's call for help: a marker message and a text to the team's medics, the same
// text back to the caller, and a sound for everyone in the game. Nothing happens if the text table
// has no line for it or the player is not wounded.
void server_MedicRequest(void* ctx, const uint8_t*, int) {
    ServerPlayer* p = shd_Player(ctx);
    const char* format = text_Get("Server", "STRSRV_MEDREQ");
    ServerPlayerExtra* x = srvmsg_Extra(p);
    if (!format || !format[0] || p->woundCountdown <= 0 || !p->person || !x) return;
    // The marker goes out only on the first call, as medicCalled is set further down; the texts
    // and the sound follow on later calls too. The countdown has to fit one byte and so stops at
    // 255.
    if (p->joinValue != 0 && !x->medicCalled) {
        uint8_t b[3];
        put_u16le(b, static_cast<uint16_t>(shd_Index(p->person)));
        b[2] = static_cast<uint8_t>(p->woundCountdown > 255 ? 255 : p->woundCountdown);
        server_SetRecipients(SRF_IN_GAME | SRF_TEAM | SRF_MEDIC);
        server_SendBuffer()->team = p->team;
        shd_Send(SRF_IN_GAME | SRF_TEAM | SRF_MEDIC, WIRE_MEDIC, 1, kShdReliable, b, 3);
    }
    // The text holds at most one "%s", for the name; any other conversion is not honoured.
    char text[160];
    const char* s = std::strstr(format, "%s");
    // The format comes from the text table, so it is never passed to snprintf as a format. Its
    // first percent sign must be the "%s" and no other may follow; "100% %s" fails that test and
    // is sent as it stands.
    if (s && !std::strchr(s + 2, '%') && std::strchr(format, '%') == s)
        std::snprintf(text, sizeof text, "%.*s%s%s", int(s - format), format, p->name, s + 2);
    else str_Copy(text, sizeof text, format);
    uint8_t b[200];
    const int n = wire_WriteText(b, sizeof b, 2, text);
    // The caller is left out here and gets a separate copy below, so a medic who calls sees the
    // line once and a caller who is no medic still sees it.
    const int32_t teamFlags = SRF_NOT_TARGET | SRF_IN_GAME | SRF_TEAM | SRF_MEDIC;
    server_SetRecipients(teamFlags);
    server_SendBuffer()->team = p->team;
    server_SendBuffer()->target = p;
    shd_Send(teamFlags, WIRE_TEXT, 1, kShdTextLifetime, b, n);
    server_SetRecipients(SRF_TARGET);
    server_SendBuffer()->target = p;
    shd_Send(SRF_TARGET, WIRE_TEXT, 1, kShdTextLifetime, b, n);
    x->medicCalled = 1;
    if (!server_IsHost() || !srvmsg_State.medicSound[0]) return;
    char sound[sizeof srvmsg_State.medicSound];
    str_Copy(sound, sizeof sound, srvmsg_State.medicSound);
    const int m = server_PackSound(b, sizeof b, 1, sound, p->person->pos);
    server_SetRecipients(SRF_IN_GAME);
    shd_Send(SRF_IN_GAME, WIRE_SOUND, 0, 0, b, m);  // a passing sound, like the voice cues
}

// ---- 0x2f loadout ------------------------------------------------------------------------------

namespace {

// Classes 5 to 8 and 9 to 12 share the same four bits: class 10 gives (10 - 5) % 4 = 1 and so bit
// value 2, as class 6 does. The class has to be 5 or above.
uint32_t shd_ClassBit(int32_t charClass) { return 1u << ((charClass - 5) % 4); }

// Appends one name and advances the count. A full list or an empty name is passed over, so the
// entries stay without gaps.
void shd_ListAdd(ServerPlayer* p, int32_t* n, const char* name) {
    if (*n >= kWeaponListEntries || !name || !name[0]) return;
    WeaponListEntry& e = p->weaponNames[(*n)++];
    e.inUse = 1;
    str_Copy(e.name, sizeof e.name, name);
    e.weaponIndex = wpn_FindIndexByName(name);
}

// The person takes the class and the class's camouflage item for the terrain (its definition and
// models); an unknown camouflage item leaves the person's look as it is.
void shd_DressPerson(ServerPlayer* p) {
    DCB* person = p->person;
    if (!person) return;
    person->player_index = p->charClass;
    // Terrain word 1 selects the jungle item, 2 the arctic one, and every other value the desert
    // one.
    const int32_t code = world_State.terrainWord == 1   ? kAttrJungleCammo
                         : world_State.terrainWord == 2 ? kAttrArcticCammo
                                                        : kAttrDesertCammo;
    const int32_t defIndex = itemdef_FindById(charattr_GetCammo(p->charClass, code));
    ItemDef* def = defIndex > 0 ? itemdef_Get(defIndex) : nullptr;
    if (!def) return;
    person->def_index = defIndex;
    person->def = def;
    person->model = def->models[0];
    person->model_dead = def->models[1];
    person->model_husk_final = def->models[2];
}

// A chosen weapon the server lets the class carry: the definition's class mask has the class's bit
// and the server's availability allows it (0 never, 2 only in the set-up condition).
bool shd_WeaponAllowed(const ServerPlayer* p, int32_t index) {
    const WeaponDef* def = index > 0 ? wpn_GetDef(index) : nullptr;
    if (!def) return false;
    // Outside a networked game neither the class mask nor the availability applies, but the index
    // must still name a weapon.
    if (!server_IsNetworked()) return true;
    if (!(def->classFilter & shd_ClassBit(p->charClass))) return false;
    const int32_t available = server_WeaponAvailability(index);
    const bool setup = p->person && (p->person->flags & kShdSetupFlag);
    return available != 0 && (available != 2 || setup);
}

// "WPN_KNIFE", "WPN_MEDPACK" for medics, then each chosen weapon with the weapons that follow it in
// the table (the definition's count); packed as NUL-separated names within the 600-byte loadout.
void shd_BuildWeaponList(ServerPlayer* p, const int32_t chosen[6]) {
    std::memset(p->weaponNames, 0, sizeof p->weaponNames);
    int32_t n = 0;
    shd_ListAdd(p, &n, "WPN_KNIFE");
    if (p->charClass == 6 || p->charClass == 10) shd_ListAdd(p, &n, "WPN_MEDPACK");
    for (int i = 0; i < 6; ++i) {
        const WeaponDef* def = chosen[i] > 0 ? wpn_GetDef(chosen[i]) : nullptr;
        if (!def) continue;
        shd_ListAdd(p, &n, def->name);
        const int32_t follow = def->loadoutSubclasses > 0 ? def->loadoutSubclasses : 0;
        // A weapon at index 10 with a count of 2 brings in 11 and 12 as well. The table's end
        // stops the run early.
        for (int32_t k = 1; k <= follow && chosen[i] + k < kWeaponDefMax; ++k)
            if (const WeaponDef* next = wpn_GetDef(chosen[i] + k)) shd_ListAdd(p, &n, next->name);
    }
    std::memset(p->loadout, 0, sizeof p->loadout);
    size_t at = 0;
    for (int32_t i = 0; i < n; ++i) {
        const size_t length = std::strlen(p->weaponNames[i].name);
        // The 2 covers this name's NUL and the empty name that ends the list. In 600 bytes, a name
        // of 8 at offset 590 just fits: its NUL lands on 598 and the final empty name on 599. The
        // buffer was cleared above, so stopping here leaves a proper end.
        if (at + length + 2 > sizeof p->loadout) break;  // the list ends with an empty name
        std::memcpy(p->loadout + at, p->weaponNames[i].name, length);
        at += length + 1;
    }
}

// Slots from the list, the class's start ammunition, the chosen rounds of the last three weapons
// (at most the class's start rounds), the clips loaded and every listed weapon's first clip.
void shd_ArmFromList(ServerPlayer* p, const int32_t chosen[6], const int32_t rounds[3], int32_t given[3]) {
    wpnslots_Clear(&p->weapons, p->person);
    wpnslots_loadall(&p->weapons, p->person, p->weaponNames);
    int32_t start[kPoolCount] = {};
    wpnslots_SumStartAmmo(&p->weapons, start, p->charClass);
    std::memcpy(p->pools.pools, start, sizeof start);
    for (int i = 0; i < 3; ++i) {
        const WeaponDef* def = chosen[3 + i] > 0 ? wpn_GetDef(chosen[3 + i]) : nullptr;
        // A weapon without an ammunition pool is skipped, and given then keeps the number the
        // client asked for.
        if (!def || def->ammoClass <= 0 || def->ammoClass >= kPoolCount) continue;
        const int32_t most = wpn_GetStartRounds(def, p->charClass);
        // Asking for 300 where the class starts with 180 gives 180. If two of the weapons share a
        // pool, the later one's number stands.
        given[i] = rounds[i] < most ? rounds[i] : most;
        p->pools.pools[def->ammoClass] = given[i];
    }
    if (!p->person) return;
    wpnslots_LoadClips(nullptr, &p->weapons, p->person);
    for (InventorySlot& slot : p->weapons.slots)
        if (slot.def && slot.def->clipSize > 0) wpn_SetSlotAmmo(&slot, p->person, slot.def->clipSize);
}

// The host's local player: its first primary weapon becomes current, and the local profile keeps
// the record's loadout and class.
void shd_HostLocalLoadout(ServerPlayer* p) {
    // If no slot holds a weapon of class 1, -1 goes to player_SelectSlot.
    int32_t primary = -1;
    for (int32_t i = 0; i < kBlockSlots && primary < 0; ++i)
        if (p->weapons.slots[i].def && p->weapons.slots[i].def->weaponClass == 1) primary = i;
    player_SelectSlot(primary);
    localplayer_SetCharClass(p->charClass);
    loadout_CopyToList(p->loadout);
}

}  // namespace

int32_t server_WeaponAvailability(int32_t index) {
    if (index < 0 || index >= kWeaponDefMax) return 0;
    // Until a table has been installed, every weapon counts as available (1); an index outside the
    // table is never available.
    return srvmsg_State.availabilitySet ? srvmsg_State.weaponAvailability[index] : 1;
}

void server_SetWeaponAvailability(const int32_t values[kWeaponDefMax]) {
    srvmsg_State.availabilitySet = values ? 1 : 0;
    for (int32_t i = 0; i < kWeaponDefMax; ++i)
        srvmsg_State.weaponAvailability[i] =
            static_cast<uint8_t>(values && values[i] >= 0 && values[i] <= 2 ? values[i] : 1);
}

// Handles a loadout request: settles the class first, since the look, the weapon mask and the
// ammunition all depend on it, then filters the weapons, rebuilds the list and arms the person.
// Remote players get the result back.
void server_ChangeLoadout(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_LOADOUT, payload, length, &r)) return;
    int32_t chosen[6];
    for (int i = 0; i < 6; ++i) chosen[i] = r.v[1 + i];
    const int32_t rounds[3] = {r.v[7], r.v[8], r.v[9]};
    int32_t given[3] = {rounds[0], rounds[1], rounds[2]};
    // In the game a loadout is fixed unless bit 1 of playFlags is set or the set-up window is
    // open. An accepted change clears the bit, so it is good for one change only.
    const bool locked = p->state == SPS_IN_GAME && !(p->playFlags & 2) && !shd_SetupOrDelay(p);
    if (!locked) {
        p->playFlags &= static_cast<uint8_t>(~2u);
        // A class of 0 keeps the present one.
        if (r.v[0] != 0) p->charClass = r.v[0];
        if (p->charClass < 5 || p->charClass > 12) p->charClass = 5;
        shd_DressPerson(p);
        for (int32_t& index : chosen)
            if (!shd_WeaponAllowed(p, index)) index = 0;
        shd_BuildWeaponList(p, chosen);
        if (p->state == SPS_IN_GAME || p->person) shd_ArmFromList(p, chosen, rounds, given);
        if (uint8_t* selection = dcb_WeaponSelection(p->person))
            for (int i = 0; i < 6; ++i) selection[i] = static_cast<uint8_t>(chosen[i]);
    }
    // The host's local player needs no message: its slots are the ones just armed, so its current
    // weapon and local profile are set directly.
    if (shd_HostLocal(p)) return shd_HostLocalLoadout(p);
    if (p->hostOwn) {
        localplayer_SetCharClass(p->charClass);
        loadout_CopyToList(p->loadout);
    }
    // The byte order differs from the request: class, the first three weapons, the three round
    // counts, then the last three weapons. The counts belong to those last three, after the limit
    // in shd_ArmFromList.
    uint8_t b[10] = {static_cast<uint8_t>(p->charClass), static_cast<uint8_t>(chosen[0]),
                     static_cast<uint8_t>(chosen[1]),    static_cast<uint8_t>(chosen[2]),
                     static_cast<uint8_t>(given[0]),     static_cast<uint8_t>(given[1]),
                     static_cast<uint8_t>(given[2]),     static_cast<uint8_t>(chosen[3]),
                     static_cast<uint8_t>(chosen[4]),    static_cast<uint8_t>(chosen[5])};
    shd_Reply(p, WIRE_LOADOUT, b, sizeof b);
}

// ---- The rest ----------------------------------------------------------------------------------

void server_OnPong(void* ctx, const uint8_t*, int) { shd_Reply(shd_Player(ctx), WIRE_PONG, nullptr, 0); }

void server_OnFreeSlotsRequest(void* ctx, const uint8_t*, int) {
    ServerPlayer* p = shd_Player(ctx);
    uint8_t b[512];
    int n = 0;
    // Free person slots are those without a definition, sent as 16-bit indices. The buffer takes
    // 256 of them, and the rest are left out.
    for (int32_t i = 0; i < dcb_Arrays.peopleCount && i < kShdPeople && n + 2 <= int(sizeof b); ++i) {
        if (dcb_Arrays.people[i].def_index) continue;
        put_u16le(b + n, static_cast<uint16_t>(i));
        n += 2;
    }
    shd_Reply(p, WIRE_FREE_SLOTS, b, n);
}

void server_OnServerInfoRequest(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_SERVER_INFO, payload, length, &r)) return;
    const uint32_t version = srvmsg_State.serverInfoVersion;
    // An offset only makes sense within the version the client is collecting. If that has changed,
    // it starts again at 0, so pieces of two versions are never joined.
    const uint32_t offset = static_cast<uint32_t>(r.v[0]) == version ? static_cast<uint32_t>(r.v[1]) : 0;
    uint8_t b[256];
    shd_Reply(p, WIRE_INFO_PIECE, b,
              server_PackServerInfoPiece(b, sizeof b, version, srvmsg_State.serverInfo, srvmsg_State.serverInfoLength,
                                         int32_t(offset)));
}

void server_OnSessionInfoRequest(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    if (!shd_Decode(p, WIRE_C_SESSION_INFO, payload, length, &r)) return;
    const uint32_t number = srvmsg_State.sessionNumber;
    uint32_t offset = static_cast<uint32_t>(r.v[0]) == number ? static_cast<uint32_t>(r.v[1]) : 0;
    // The offset comes from the client; limiting it to the record's size also keeps the cast to a
    // signed value from going negative.
    if (offset > uint32_t(kServerSessionRecordSize)) offset = kServerSessionRecordSize;
    uint8_t b[256];
    shd_Reply(p, WIRE_SESSION_PIECE, b,
              server_PackSessionInfoPiece(b, sizeof b, number, srvmsg_State.session, int32_t(offset)));
}

void server_OnClientTime(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    ServerPlayerExtra* x = srvmsg_Extra(p);
    if (!shd_Decode(p, WIRE_C_CLIENT_TIME, payload, length, &r) || !x || !p->fireWatch.on) return;
    const auto time = static_cast<uint32_t>(r.v[0]);
    // Reports only move forwards, and a time from before the fire watch began is ignored.
    // server_OnClientAhead needs such a report before it acts.
    if (time >= p->fireWatch.key && time >= x->highestReport) x->highestReport = time;
}

void server_OnByteList(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    if (!payload || length <= 0) return;
    // A longer list is cut to 51 bytes and the count stored is that of the bytes copied, so the
    // two always match.
    const int n = length < kShdByteListMax ? length : kShdByteListMax;
    std::memcpy(p->byteList, payload, static_cast<size_t>(n));
    p->byteListCount = static_cast<uint8_t>(n);
}

void server_OnClientAhead(void* ctx, const uint8_t* payload, int length) {
    ServerPlayer* p = shd_Player(ctx);
    WireClientRecord r;
    ServerPlayerExtra* x = srvmsg_Extra(p);
    if (!shd_Decode(p, WIRE_C_CLIENT_AHEAD, payload, length, &r) || !x || x->highestReport == 0) return;
    const auto time = static_cast<uint32_t>(r.v[0]);
    if (time < x->highestReport) return;
    x->clientAhead = 1;
    // The next report of this kind counts only from 15 frames further on: after one at 1000,
    // anything below 1015 is ignored. The mark itself lasts until server_CheckFireRate takes a
    // shot.
    x->highestReport = time + 15;
}

const MsgHandler* server_MessageTable() { return server_HandlerTable(); }

const MsgHandler* server_HandlerTable() {
    // The names are empty, as every entry's is; the null name ends the table.
    static constexpr MsgHandler kTable[] = {
        shd_Row(WIRE_C_FIRED, server_CheckFireRate),
        shd_Row(WIRE_C_SPARE_04, nullptr),
        shd_Row(WIRE_C_CLOCK_ECHO, server_OnClockEcho),
        shd_Row(WIRE_C_JOIN, server_AdmitClient),
        shd_Row(WIRE_C_SETUP_REQUEST, server_OnSetupRequest),
        shd_Row(WIRE_C_LOADED_WAITING, server_OnLoadedWaiting),
        shd_Row(WIRE_C_MISSION_LOADED, server_OnMissionLoaded),
        shd_Row(WIRE_C_OBJECT_EVENT, server_OnObjectEvent),
        shd_Row(WIRE_C_TEXT, server_OnText),
        shd_Row(WIRE_C_RESPAWNED, server_OnRespawned),
        shd_Row(WIRE_C_RESPAWN, server_ProcessClientRequestRespawn),
        shd_Row(WIRE_C_RESYNC, server_ObjectResync),
        shd_Row(WIRE_C_FIRE_MISSION, server_FireMissionRequest),
        shd_Row(WIRE_C_DROP_OBJECT, server_OnDropObject),
        shd_Row(WIRE_C_DROP_WEAPON, server_OnDropWeapon),
        shd_Row(WIRE_C_PERSON_CODE, server_OnPersonCode),
        shd_Row(WIRE_C_CHECKSUM, server_OnCharChecksum),
        shd_Row(WIRE_C_CLASS, server_OnClassChange),
        shd_Row(WIRE_C_PICK_UP, server_OnPickUpWeapon),
        shd_Row(WIRE_C_MARK_POINT, server_OnMarkPoint),
        shd_Row(WIRE_C_VOICE_CUE, server_OnVoiceCue),
        shd_Row(WIRE_C_MUTE, server_OnMuteToggle),
        shd_Row(WIRE_C_GAME_CRC, server_CheckGameCrc),
        shd_Row(WIRE_C_AMMO_CRC, server_CheckAmmoCrc),
        shd_Row(WIRE_C_TAG, server_OnTagText),
        shd_Row(WIRE_C_MAP_MARKER, server_OnMapMarker),
        shd_Row(WIRE_C_WEAPON_CHOICE, server_OnWeaponChoice),
        shd_Row(WIRE_C_PART_STATE, server_OnPartState),
        shd_Row(WIRE_C_SPARE_1E, nullptr),
        shd_Row(WIRE_C_PLAYER_INFO, server_OnPlayerInfoRequest),
        shd_Row(WIRE_C_OWN_INFO, server_OnOwnInfoRequest),
        shd_Row(WIRE_C_COMMAND, server_OnTextCommand),
        shd_Row(WIRE_C_RELOAD, server_OnReload),
        shd_Row(WIRE_C_SEAT_ENTER, server_OnSeatEnter),
        shd_Row(WIRE_C_SEAT_LEAVE, server_OnSeatLeave),
        shd_Row(WIRE_C_OBJECT_QUERY, server_OnObjectQuery),
        shd_Row(WIRE_C_ID_QUERY, server_OnIdQuery),
        shd_Row(WIRE_C_SEAT_QUERY, server_OnSeatQuery),
        shd_Row(WIRE_C_STATS, server_OnStatsRequest),
        shd_Row(WIRE_C_PING, server_OnPing),
        shd_Row(WIRE_C_GAME_INFO, server_OnGameInfoRequest),
        shd_Row(WIRE_C_MEDIC, server_MedicRequest),
        shd_Row(WIRE_C_LOADOUT, server_ChangeLoadout),
        shd_Row(WIRE_C_EMPTY, server_OnPong),
        shd_Row(WIRE_C_SPARE_31, nullptr),
        shd_Row(WIRE_C_FREE_SLOTS, server_OnFreeSlotsRequest),
        shd_Row(WIRE_C_SERVER_INFO, server_OnServerInfoRequest),
        shd_Row(WIRE_C_CLIENT_TIME, server_OnClientTime),
        shd_Row(WIRE_C_BYTE_LIST, server_OnByteList),
        shd_Row(WIRE_C_SPARE_36, nullptr),
        shd_Row(WIRE_C_CLIENT_AHEAD, server_OnClientAhead),
        shd_Row(WIRE_C_SPARE_38, nullptr),
        shd_Row(WIRE_C_SESSION_INFO, server_OnSessionInfoRequest),
        shd_Row(WIRE_C_SPARE_3A, nullptr),
        shd_Row(WIRE_C_SPARE_3B, nullptr),
        shd_Row(WIRE_C_PROBE_ECHO, server_MeasureLink),
        shd_Row(WIRE_C_POSITION_OFFSET, server_OnPositionOffset),
        shd_Row(WIRE_C_FULL_POSITION, server_OnFullPosition),
        shd_Row(WIRE_C_MODEL_CHECKS, server_OnModelChecksums),
        shd_Row(WIRE_C_SPARE_41, nullptr),
        {0, nullptr, nullptr},
    };
    // The one extra entry is the null row that ends the table. Spare message types keep rows with
    // a null handler so that the list stays complete.
    static_assert(sizeof kTable / sizeof kTable[0] == kServerHandlerEntries + 1);
    // Checked while compiling, so a client message type added to the wire header without a row
    // here stops the build.
    static_assert(wire_TableMatches(kTable, kWireToServer), "one row for each client-to-server type");
    return kTable;
}
