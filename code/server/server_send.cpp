/*
 * Decides who receives a server message, packs several of them and runs the step that brings a
 * player into the game. The packers write into a given buffer, often the payload of the one shared
 * g_sendBuffer, and server_Broadcast queues the bytes under the filter made of
 * server_RecipientFilter and the buffer's arguments. server_SetRecipients clears those arguments,
 * so a target must be set after it and before the broadcast. server_ClientReady ties the parts
 * together: it places and arms the player, sends its state, checks its map values and announces
 * it.
 */
#include "server/server_send.h"

#include "character/charattr.h"
#include "engine/text.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "server/outgoing.h"
#include "server/server.h"
#include "server/server_gamestate.h"
#include "server/server_handlers.h"
#include "server/server_ident.h"
#include "server/server_player.h"
#include "server/server_relay.h"
#include "server/server_win.h"
#include "wire/mpwire.h"
#include "world/dcb.h"

#include <algorithm>
#include <cstring>

namespace {

// One buffer serves every packed message here, so a payload has to be broadcast before the next
// one is packed into it.
ServerSendBuffer g_sendBuffer;

// Recipient flags of the messages about players joining, leaving and entering.
constexpr int32_t kInGame = SRF_IN_GAME;
constexpr int32_t kInGameNotHost = SRF_IN_GAME | SRF_NOT_HOST;
constexpr int16_t kReliable = -1;
constexpr int16_t kTextLifetime = 80;
constexpr int32_t kProtectionFrames = 620;
// 55 is 0x37, the bits 0x01, 0x02, 0x04, 0x10 and 0x20: server_PackPlayerInfo then writes both
// names, the online id, the team and one zero byte, and skips the 0x08 byte.
constexpr int32_t kPlayerInfoCode = 55;
constexpr int32_t kObjectivePairsMax = 128;  // co-operative objectives sent on entering the game
constexpr int32_t kWaypointMarkByte = 2;     // the mission byte that marks a waypoint as an objective

uint32_t send_DrawFiller(void*) { return server_Random(); }

// Fills a text from the text bank with one number. The text is data, not a format: only the first
// %d, %i, %u (optionally with l) takes the number and %% becomes %; anything else stays as written.
void send_FillNumber(char* dst, int capacity, const char* text, uint32_t value) {
    int n = 0;
    bool used = false;
    // Stopping at capacity - 1 keeps room for the terminator. With the value 5, "%d of %d, 10%%"
    // becomes "5 of %d, 10%".
    for (const char* c = text; *c && n < capacity - 1; ++c) {
        if (c[0] == '%' && c[1] == '%') {
            dst[n++] = '%';
            ++c;
            continue;
        }
        // Points at the letter after "%" or "%l". At the end of the text it lands on the
        // terminator, which matches no conversion, so a lone "%" is copied as written.
        const char* conv = c[0] == '%' && c[1] == 'l' ? c + 2 : c + 1;
        if (c[0] == '%' && !used && (*conv == 'd' || *conv == 'i' || *conv == 'u')) {
            char number[16];
            str_Format(number, sizeof number, *conv == 'u' ? "%u" : "%d", *conv == 'u' ? value : int32_t(value));
            for (const char* d = number; *d && n < capacity - 1; ++d) dst[n++] = *d;
            used = true;
            c = conv;
            continue;
        }
        dst[n++] = *c;
    }
    dst[n] = 0;
}

// Builds with the packer's result in the send buffer and broadcasts it.
int send_Buffered(int type, int32_t flags, int lifetime, int length) {
    // Only the flags are set here. The target and the other arguments stay as the caller left
    // them, so server_SetRecipients comes first.
    server_RecipientFilter = flags;
    g_sendBuffer.length = length;
    return server_Broadcast(type, 1, lifetime, g_sendBuffer.payload, length);
}

}  // namespace

ServerSendBuffer* server_SendBuffer() { return &g_sendBuffer; }

// Clearing the arguments keeps a target or unit of an earlier message from steering this one.
void server_SetRecipients(int32_t flags) {
    server_RecipientFilter = flags;
    g_sendBuffer.target = nullptr;
    g_sendBuffer.team = 0;
    g_sendBuffer.muteIndex = 0;
    g_sendBuffer.muteBit = 0;
    g_sendBuffer.unit = nullptr;
}

// Free records, overflowed connections and robots are refused whatever the flags say. After that
// each set flag can only veto, so a flags word of 0 lets the rest through.
bool server_PassesFilter(const ServerPlayer* p) {
    if (!p || !p->inUse || p->connection.overflowed || p->robot) return false;
    if (server_IsParked(p) && (p->state == SPS_IN_GAME || p->state == SPS_STATISTICS)) return false;
    const int32_t f = server_RecipientFilter;
    const ServerSendBuffer& b = g_sendBuffer;
    if ((f & SRF_TARGET) && p != b.target) return false;
    if ((f & SRF_NOT_TARGET) && p == b.target) return false;
    if ((f & SRF_IN_GAME) && p->state != SPS_IN_GAME && p->state != SPS_STATISTICS) return false;
    if ((f & SRF_NOT_HOST) && p->hostOwn) return false;
    if ((f & SRF_TEAM) && p->team != b.team) return false;
    // The index is range-checked before it reads the mute table, and an index outside it refuses
    // everyone.
    if ((f & SRF_NOT_MUTING) &&
        (b.muteIndex < 0 || b.muteIndex >= kServerMaxPlayers || (p->mute[b.muteIndex] & b.muteBit)))
        return false;
    if ((f & SRF_HOST_ONLY) && !p->hostOwn) return false;
    if ((f & SRF_MEDIC) && !(p->person && charattr_HasFlag(p->charClass, 8))) return false;
    // Without the null check, players who have no unit would match a message sent to no unit.
    if ((f & SRF_UNIT) && (!b.unit || p->unit != b.unit)) return false;
    return true;
}

// This replaces the current filter, so a caller in the middle of a group broadcast must set its
// recipients again afterwards.
int server_SendTo(ServerPlayer* player, int type, int lifetime, const uint8_t* payload, int length) {
    if (!player) return 0;
    server_SetRecipients(SRF_TARGET);
    g_sendBuffer.target = player;
    return server_Broadcast(type, 1, lifetime, payload, length);
}

int server_PackAdmission(uint8_t* dst, int capacity, const ServerPlayer* p, int32_t reason) {
    WireAdmission a{};
    a.reason = reason;
    // A refusal, with a reason of 0 or below, carries only the reason and the difficulty; the
    // other fields stay zero.
    if (p && reason > 0) {
        std::memcpy(a.link, p->linkValues, sizeof a.link);
        a.slot = static_cast<uint8_t>(p->slot);
        const int32_t tableSize = p->table ? p->table->count : 0;
        const int32_t slots = server_State.settings.sessionSlots;
        a.tableSize = static_cast<uint8_t>(slots < tableSize ? slots : tableSize);
    }
    a.difficulty = static_cast<int8_t>(server_State.settings.difficulty);
    return wire_WriteAdmission(dst, capacity, a);
}

int server_PackProbe(uint8_t* dst, int capacity, uint32_t tick, uint32_t counter, uint32_t value, int size) {
    return wire_WriteProbe(dst, capacity, WireProbe{tick, counter, value}, size, send_DrawFiller, nullptr);
}

int server_PackPlayerInfo(uint8_t* dst, int capacity, const ServerPlayer* p, int32_t code) {
    WireWriter w = wire_Writer(dst, capacity);
    if (!p) return 0;
    wire_PutU8(&w, static_cast<uint32_t>(p->slot));
    if (!p->inUse || !p->person) {
        // The high bit says that no details follow: code 55 goes out as 0xB7 and the message ends
        // after two bytes.
        wire_PutU8(&w, static_cast<uint32_t>(code) | 0x80);
        return w.length;
    }
    wire_PutU8(&w, static_cast<uint32_t>(code));
    const int32_t index = dcb_PersonIndex(p->person) - 1;  // 0-based; -1 outside the block
    wire_PutU8(&w, index >= 0 && index < 255 ? static_cast<uint32_t>(index) : 255);
    // The order of these lines is the order on the wire, and it does not follow the bit values:
    // the online id (0x10) comes before the team (0x04).
    if (code & 0x01) wire_PutString(&w, p->name, 15);
    if (code & 0x02) wire_PutString(&w, p->secondName, 15);
    if (code & 0x10) wire_PutString(&w, p->onlineId, 15);
    if (code & 0x04) wire_PutU8(&w, p->team);
    if (code & 0x08) wire_PutU8(&w, 0);
    if (code & 0x20) wire_PutU8(&w, 0);
    return w.length;
}

int server_PackGameState(uint8_t* dst, int capacity, const ServerPlayer* p) {
    WireWriter w = wire_Writer(dst, capacity);
    if (!p) return 0;
    const DCB* person = p->person;
    wire_PutU32(&w, msg_Now());
    for (int a = 0; a < 3; ++a) wire_PutU32(&w, person ? static_cast<uint32_t>(person->pos[a]) : 0);
    // Angles are sent as their high 16 bits, so 0x40000000 goes out as 0x4000.
    wire_PutU16(&w, person ? static_cast<uint32_t>(person->yaw) >> 16 : 0);
    wire_PutU16(&w, person ? static_cast<uint32_t>(person->pitch) >> 16 : 0);
    wire_PutU16(&w, person ? static_cast<uint32_t>(person->roll) >> 16 : 0);
    for (int32_t pool : p->pools.pools) wire_PutU32(&w, static_cast<uint32_t>(pool));
    // Team 1's objectives: {marker slot, name number} of the waypoints in the group of the first
    // waypoint marked as an objective (the name number is the waypoint's id).
    const int32_t countAt = w.length;
    // A zero count holds the place until the loop has found the pairs; it is overwritten at
    // countAt below.
    wire_PutU16(&w, 0);
    const DCB* markers = dcb_Arrays.markers;
    const int32_t markerCount = markers ? std::min(dcb_Arrays.markerCount, int32_t(DCB_MARKERS)) : 0;
    int32_t group = -1, pairs = 0;
    // The team test sits in the loop condition, so a player of another team gets a count of 0 and
    // no pairs.
    for (int32_t i = 0; p->team == 1 && i < markerCount && pairs < kObjectivePairsMax; ++i) {
        const DCB& m = markers[i];
        if (!m.def_index || !m.mission_bytes[kWaypointMarkByte]) continue;
        // The first marked waypoint fixes the group. Marked waypoints in groups 3, 5 and 3 give
        // two pairs, the first and the third.
        if (group < 0) group = m.group;
        if (m.group != group) continue;
        wire_PutU16(&w, static_cast<uint32_t>(i));
        wire_PutU16(&w, static_cast<uint32_t>(m.goal_id));
        ++pairs;
    }
    // The count is patched only when the writer did not fail and its two bytes lie inside the
    // buffer.
    if (!w.failed && countAt + 2 <= capacity) put_u16le(dst + countAt, static_cast<uint16_t>(pairs));
    return w.length;
}

void server_SendPlayerNotice(int kind, ServerPlayer* p) {
    if (!p) return;
    const int n = wire_WritePlayerNotice(g_sendBuffer.payload, kServerSendBufferSize, static_cast<uint8_t>(kind),
                                         p->name, p->team);
    server_SetRecipients(kInGame);
    send_Buffered(WIRE_PLAYER_NOTICE, kInGame, kReliable, n);
    // This comes after the notice is broadcast because it packs into the same payload.
    if (kind == 1) server_SendPlayerInfo(p);
}

void server_SendPlayerInfo(ServerPlayer* p) {
    const int n = server_PackPlayerInfo(g_sendBuffer.payload, kServerSendBufferSize, p, kPlayerInfoCode);
    server_SetRecipients(kInGame);
    send_Buffered(WIRE_PLAYER_INFO, kInGame, kReliable, n);
}

void server_SendObjectRemoved(DCB* object) {
    const int32_t index = dcb_PersonIndex(object) - 1;
    // An object outside the block has no index to send, so nothing goes out.
    if (index < 0) return;
    const int n = wire_WriteU16Message(g_sendBuffer.payload, kServerSendBufferSize, static_cast<uint16_t>(index));
    server_SetRecipients(kInGameNotHost);
    send_Buffered(WIRE_OBJECT_REMOVED, kInGameNotHost, kReliable, n);
}

void server_ClientReady(ServerPlayer* p, const char*, uint32_t check1, uint32_t check2, uint32_t check3) {
    // A repeated ready message from a player already in the game ends here, so it cannot place or
    // arm the player again.
    if (!p || p->state == SPS_IN_GAME || !p->person) return;
    p->lastTextTick = msg_Now() - 1000;
    p->playFlags = server_State.startDelay > 0 ? 3 : 1;
    // The state changes before the messages below, so the WIRE_ENTERED broadcast to the in-game
    // players can reach this player too.
    server_SetPlayerState(p, SPS_IN_GAME);
    if (server_IsNetworked()) {
        CharSelection selection{static_cast<uint8_t>(p->slot), p->team, p->spawnChoice[0], p->person};
        server_PlaceAtSpawn(&selection, p->spawnChoice[0]);
    }
    p->person->flags &= ~uint32_t(2);
    uint8_t b[16];
    static constexpr uint8_t kOptionCodes[4] = {0, 5, 6, 7};
    // Each option that is on gets a message of its own; option 2, for example, sends code 6.
    for (int i = 0; i < 4; ++i)
        if (server_State.settings.options[i])
            server_SendTo(p, WIRE_OPTION, kReliable, b, wire_WriteU8Message(b, sizeof b, kOptionCodes[i]));
    server_SendTo(p, WIRE_CLASS_MASK, 0, b,
                  wire_WriteU16Message(b, sizeof b, static_cast<uint16_t>(charattr_GetDisabledMask())));
    std::strcpy(p->tagText, "None");
    if (server_IsNetworked()) server_SendPlayerStates(p);
    if (!server_State.settings.keepsMissionWeapons) {
        server_ReloadWeapons(p);
        server_ArmPlayer(p);
    }
    // Packed after the placement, because the message carries the person's position and angles.
    const int n = server_PackGameState(g_sendBuffer.payload, kServerSendBufferSize, p);
    server_SetRecipients(SRF_TARGET);
    g_sendBuffer.target = p;
    send_Buffered(WIRE_GAME_STATE, SRF_TARGET, kReliable, n);
    p->person->spawn_protection = p->robot ? 0 : kProtectionFrames;
    if (!p->hostOwn && !p->robot) {
        uint32_t tiles[2] = {};
        server_MapChecks(tiles);
        // The height map's check is judged first: a player wrong in both is punted for it.
        const int bad = check1 != tiles[0] ? 0 : check2 != tiles[1] ? 1 : -1;
        // With the first value right and the second wrong, bad is 1: the log says "CMCRC" and the
        // punt has code 10 with check2 and tiles[1].
        if (bad >= 0) {
            server_LogPunt(p, bad == 0 ? "HMCRC" : "CMCRC", p->name);
            if (!p->punted) {
                server_PuntPlayer(p->slot, bad == 0 ? 9 : 10, bad == 0 ? check1 : check2, tiles[bad]);
                server_KickPlayer(p->slot);
            }
        }
    }
    // The third value is only stored here, not compared.
    p->checkValue3 = check3;
    server_SetRecipients(kInGame);
    send_Buffered(WIRE_ENTERED, kInGame, kReliable, wire_WriteU8Message(g_sendBuffer.payload, 16, uint8_t(p->slot)));
    server_SetFireWatch(p, 1);
    p->firstEntry = 0;
    server_RestartHistory(p, 0);
    // A player who enters after the game has ended goes through the whole entry first, then has
    // its fire watch turned off, gets the result and moves on to the statistics state.
    if (server_GameState == 2) {
        server_SetFireWatch(p, 0);
        const int n2 = server_PackGameOverFor(g_sendBuffer.payload, kServerSendBufferSize, p);
        server_SetRecipients(SRF_TARGET);
        g_sendBuffer.target = p;
        send_Buffered(WIRE_GAME_OVER, SRF_TARGET, kReliable, n2);
        server_SetPlayerState(p, SPS_STATISTICS);
    }
    // Clearing the flag makes this a one-time text.
    if (p->pendingNotice) {
        char text[200];
        send_FillNumber(text, sizeof text, text_GetOr("Client", "STRCLI02", "%d"), p->linkValues[3]);
        uint8_t message[256];
        server_SendTo(p, WIRE_TEXT, kTextLifetime, message, wire_WriteText(message, sizeof message, 3, text));
        p->pendingNotice = 0;
    }
}

// Starts or stops the watch on the player's firing and tells the client its key. A stop sends key
// 0, which is why a start draws until the key is not 0.
void server_SetFireWatch(ServerPlayer* p, int on) {
    if (!p) return;
    ServerFireWatch& f = p->fireWatch;
    const uint32_t now = msg_Now();
    if (on) {
        uint32_t key = 0;
        while (key == 0) key = server_Random();
        f = ServerFireWatch{now, 0, key, key, {key, key}, 1};
    } else {
        // The stop time lets server_FireWatchReady count the 500 ticks after the watch ends.
        f.stopTick = now;
        f.key = f.nextAllowed = 0;
        f.on = 0;
    }
    uint8_t b[4];
    server_SendTo(p, WIRE_FIRE_KEY, kReliable, b, wire_WriteU32Message(b, sizeof b, f.key));
}

// While the watch is on, the fire time must be later than nextAllowed: with 1000 stored, 1000
// gives 0 and 1001 gives 1. While it is off, the answer is 1 once 500 ticks have passed since a
// recorded stop. A fire time of 0 gives 0 in both cases.
int server_FireWatchReady(const ServerPlayer* p, uint32_t fireTime) {
    if (!p || fireTime == 0) return 0;
    const ServerFireWatch& f = p->fireWatch;
    if (f.on) return f.nextAllowed != 0 && f.nextAllowed < fireTime;
    return f.stopTick != 0 && msg_Now() - f.stopTick >= 500;
}

void server_SendTextTo(ServerPlayer* p, int kind, const char* text) {
    if (!p || !server_IsHost() || !text || !text[0]) return;
    uint8_t b[300];
    const int n = wire_WriteText(b, sizeof b, static_cast<uint8_t>(kind), text);
    server_SendTo(p, WIRE_TEXT, 80, b, n);
}

int32_t server_GetStartDelay() { return server_State.startDelay; }
