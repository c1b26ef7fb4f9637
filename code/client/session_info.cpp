// The session record and the server information block (layouts in session_info.h).
#include "client/session_info.h"

#include "client/client.h"
#include "client/client_send.h"
#include "client/mp_controls.h"
#include "engine/bytes.h"
#include "engine/containers.h"
#include "engine/util.h"
#include "net/netmode.h"
#include "server/server_handlers.h"
#include "weapons/round.h"
#include "wire/mpwire.h"
#include "world/game_type.h"

#include <strings.h>
#include <cstring>

SessionState session_State{};

void session_Reset() { session_State = SessionState{}; }

// The record must hold 176 readable bytes. Only the raw copy and the round's option bits change
// here; the number, the completion flag and the separate name copies stay as they were.
void session_SetRecord(const uint8_t* record) {
    std::memcpy(session_State.record, record, kSessionInfoSize);
    round_SetSessionOptions(get_u32le(record + SESSION_OFF_OPTIONS));
}

namespace {

constexpr int32_t kSessionTagMax = 511;

// One linear congruential step modulo 2^32. The low 8 bits, which repeat after few steps in such a
// generator, are shifted out: from state 1 the next state is 1015568748, the draw is 3967065 and
// its low byte is 89.
uint32_t session_Draw(uint32_t* state) {
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

// The zeroed buffer gives a fixed 32-byte field, padded with zeros after a short name; null text
// becomes an empty name.
void session_PutName(uint8_t* record, int32_t offset, const char* text) {
    char name[32] = {};
    util_StrCopy(name, text ? text : "", sizeof name);
    std::memcpy(record + offset, name, sizeof name);
}

void session_GetName(const uint8_t* record, int32_t offset, char* out) {
    std::memcpy(out, record + offset, 32);
    out[31] = 0;
}

// Copies a value into a text field: at most `capacity` - 1 bytes, stopping at a NUL.
void session_TakeText(char* dst, int32_t capacity, const uint8_t* value, uint32_t length) {
    uint32_t n = 0;
    while (n < length && n + 1 < static_cast<uint32_t>(capacity) && value[n]) ++n;
    std::memcpy(dst, value, n);
    dst[n] = 0;
}

}  // namespace

void mission_ResetSessionInfo(uint8_t* record, int32_t slots, int32_t gameType) {
    if (!record) return;
    std::memset(record, 0, kSessionInfoSize);
    put_u32le(record + SESSION_OFF_SESSION_VALUE, 0);
    put_i32le(record + SESSION_OFF_SLOTS, slots);
    put_i32le(record + SESSION_OFF_GAME_TYPE, gameType);
}

int32_t session_PlayerSlots(int32_t maxPlayers, int32_t dedicated) {
    // With 16 players a dedicated host announces 15; 0 players would give -1 and is raised to 0,
    // while 60 is cut to 51.
    int32_t slots = dedicated ? maxPlayers - 1 : maxPlayers;
    return slots < 0 ? 0 : slots > kSessionSlotsMax ? kSessionSlotsMax : slots;
}

void mission_BuildSessionInfo(const SessionHostValues& host, uint32_t seed, uint8_t* record, uint32_t* number) {
    if (!record) return;
    mission_ResetSessionInfo(record, session_PlayerSlots(host.maxPlayers, host.dedicated), host.gameType);
    uint32_t state = seed | 1u;
    for (int32_t i = 0; i < 32; ++i) record[i] = static_cast<uint8_t>(session_Draw(&state));
    // The mask can leave 0, which a host's record must not carry, so it draws again until the
    // value is 1..65535.
    uint32_t value = 0;
    while (value == 0) value = session_Draw(&state) & 0xFFFF;
    put_u32le(record + SESSION_OFF_SESSION_VALUE, value);
    put_u32le(record + SESSION_OFF_OPTIONS, host.networked ? host.mpattrib : kSessionSinglePlayOptions);
    session_PutName(record, SESSION_OFF_SERVER_NAME, host.serverName);
    session_PutName(record, SESSION_OFF_MISSION_FILE, host.missionFile);
    session_PutName(record, SESSION_OFF_COOP_NAME, host.coopName);
    // These draws continue the same series, so changing the order or number of earlier draws
    // changes these bytes for a given seed.
    for (int32_t i = 0; i < 32; ++i) record[SESSION_OFF_RANDOM2 + i] = static_cast<uint8_t>(session_Draw(&state));
    if (number) {
        ++*number;
        session_State.number = *number;
    }
}

int32_t mission_ParseServerInfo(const uint8_t* block, int32_t length) {
    ServerInfo& info = session_State.info;
    // Cleared before any check, so a refused block leaves no old values, though entries read
    // before a malformed one stay.
    info = ServerInfo{};
    if (!block || length <= 0) return 0;
    const uint32_t end = static_cast<uint32_t>(length);
    uint32_t at = 0;
    while (at < end) {
        // The tag must end within the block, and the length word and value after it.
        const void* nul = std::memchr(block + at, 0, end - at);
        if (!nul) return -1;
        const uint32_t tagLength = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - (block + at));
        char tag[kSessionTagMax + 1];
        session_TakeText(tag, sizeof tag, block + at, tagLength);
        // Steps over the full tag even when its copy was cut to 511 characters. The NUL was found
        // inside the block, so the position stays within the end and the subtraction below cannot
        // wrap.
        at += tagLength + 1;
        if (end - at < 4) return -1;
        const uint32_t valueLength = get_u32le(block + at);
        at += 4;
        // Compared with the bytes left instead of added to the position, since a huge length could
        // wrap the sum.
        if (valueLength > end - at) return -1;
        const uint8_t* value = block + at;
        if (!strcasecmp(tag, "SERVERNAME"))
            session_TakeText(info.serverName, sizeof info.serverName, value, valueLength);
        else if (!strcasecmp(tag, "MISSIONNAME"))
            session_TakeText(info.missionName, sizeof info.missionName, value, valueLength);
        else if (!strcasecmp(tag, "CUSTOMTEXT"))
            session_TakeText(info.customText, sizeof info.customText, value, valueLength);
        else if (!strcasecmp(tag, "GAMETYPE") && valueLength >= 4) {
            const int32_t t = get_i32le(value);
            info.gameType = t < 0 ? 0 : t > kSessionGameTypeMax ? kSessionGameTypeMax : t;
        }
        // Unknown tags and a GAMETYPE shorter than 4 bytes are skipped the same way. A normal
        // GAMETYPE entry moves on by 9 + 4 + 4 = 17 bytes.
        at += valueLength;
    }
    return 0;
}

int32_t session_OnPiece(int32_t type, const uint8_t* payload, int32_t length) {
    WirePiece m{};
    if (wire_ReadRecordPiece(payload, length, &m) != 0) return -1;
    const bool session = type == WIRE_SESSION_PIECE;
    const uint32_t capacity = session ? kSessionInfoSize : kServerInfoMax;
    // A negative length becomes a huge unsigned one and fails the range test below.
    const uint32_t pieceLength = static_cast<uint32_t>(m.length);
    // The total is the record's own size (or fits the block); the piece lies inside it.
    if ((session && m.total != kSessionInfoSize) || m.total > capacity || m.offset > m.total ||
        pieceLength > m.total - m.offset)
        return -1;
    SessionState& s = session_State;
    uint8_t* target = session ? s.record : s.block;
    // Offset 0 starts the transfer over and discards what was held, so a shorter new block does
    // not keep the old length.
    if (m.offset == 0) {
        if (session) mission_ResetSessionInfo(s.record, 0, 0);
        else s.blockLength = 0;
    }
    if (pieceLength) std::memcpy(target + m.offset, m.data, pieceLength);
    const uint32_t next = m.offset + pieceLength;
    if (session) s.number = m.key;
    else {
        s.version = m.key;
        if (static_cast<int32_t>(next) > s.blockLength) s.blockLength = static_cast<int32_t>(next);
    }
    // Each piece triggers the request for the next: a 450-byte block in pieces of 200 gives next
    // values of 200, 400 and 450, and the last one completes it.
    if (next < m.total) {
        // A piece that brings nothing would ask for the same offset forever.
        if (pieceLength == 0) return -1;
        uint8_t b[8];
        const int32_t n = session ? client_PackSessionRequest(b, sizeof b, m.key, next)
                                  : client_PackServerInfoRequest(b, sizeof b, m.key, next);
        client_Send(session ? WIRE_C_SESSION_INFO : WIRE_C_SERVER_INFO, b, n, 1, -1);
        return 0;
    }
    if (session) {
        s.sessionComplete = 1;
        round_SetSessionOptions(get_u32le(s.record + SESSION_OFF_OPTIONS));
        session_GetName(s.record, SESSION_OFF_SERVER_NAME, s.serverName);
        session_GetName(s.record, SESSION_OFF_MISSION_FILE, s.missionFile);
        session_GetName(s.record, SESSION_OFF_COOP_NAME, s.coopName);
    } else {
        s.infoComplete = 1;
    }
    return 0;
}

int32_t mission_RequestSessionInfo() {
    uint8_t b[8];
    client_Send(WIRE_C_SESSION_INFO, b, client_PackSessionRequest(b, sizeof b, session_State.number, 0), 1, -1);
    // Must be cleared before the wait, as a flag left from an earlier record would satisfy its
    // test at once.
    session_State.sessionComplete = 0;
    client_SendPending();
    return client_WaitRecord([] { return session_State.sessionComplete != 0; });
}

int32_t mission_RequestServerInfo(const uint8_t* hostBlock, int32_t hostLength) {
    SessionState& s = session_State;
    s.blockLength = 0;
    if (!server_IsClient()) {
        if (hostBlock && hostLength > 0) {
            // A longer host block is cut to 4096 bytes; with none, the length stays 0 and the
            // parse just clears the information.
            s.blockLength = hostLength < kServerInfoMax ? hostLength : kServerInfoMax;
            std::memcpy(s.block, hostBlock, static_cast<size_t>(s.blockLength));
        }
        mission_ParseServerInfo(s.block, s.blockLength);
        return 0;
    }
    uint8_t b[8];
    client_Send(WIRE_C_SERVER_INFO, b, client_PackServerInfoRequest(b, sizeof b, s.version, 0), 1, -1);
    s.infoComplete = 0;
    client_SendPending();
    const int32_t rc = client_WaitRecord([] { return session_State.infoComplete != 0; });
    // An incomplete transfer is passed as null, which clears the information instead of reading a
    // partial block.
    mission_ParseServerInfo(s.infoComplete ? s.block : nullptr, s.infoComplete ? s.blockLength : 0);
    return rc;
}

int32_t session_FetchServerInfo() {
    return mission_RequestServerInfo(srvmsg_State.serverInfo, srvmsg_State.serverInfoLength);
}
