// The session record and the server information block: what a host tells every client about the
// running game before the client loads the mission. Both travel in pieces of at most 200 bytes
// (requests 0x39 / 0x33, answers 0x61 / 0x5d); in single play the process builds them in place.
//
// SessionInfo, 176 bytes, little-endian:
//   +0   32 random bytes (not interpreted)
//   +32  u32 session value (never 0 on a host)
//   +36  s32 player slots (maximum players, minus 1 on a dedicated server, at most 51)
//   +40  s32 game type (0..9)
//   +44  u32 game option bits ("mpattrib"; 0x4204 in single play)
//   +48  char[32] server name, +80 char[32] mission file name, +112 char[32] co-operative mission
//        name (each NUL-terminated)
//   +144 32 random bytes
//
// Server information block: entries {tag with its NUL; u32 length; value}, written in the order
// "SERVERNAME", "MISSIONNAME", "GAMETYPE" (s32, length 4), "CUSTOMTEXT".
#pragma once

#include <cstdint>

#include "server/session_start.h"

constexpr int32_t kSessionInfoSize = 176;
constexpr int32_t kSessionSlotsMax = 51;
constexpr uint32_t kSessionSinglePlayOptions = 0x4204;
constexpr int32_t kSessionPieceMax = 200;
// The largest server information block a client keeps.
constexpr int32_t kServerInfoMax = 4096;
constexpr int32_t kSessionGameTypeMax = 9;

enum : int32_t {
    SESSION_OFF_SESSION_VALUE = 32,
    SESSION_OFF_SLOTS = 36,
    SESSION_OFF_GAME_TYPE = 40,
    SESSION_OFF_OPTIONS = 44,
    SESSION_OFF_SERVER_NAME = 48,
    SESSION_OFF_MISSION_FILE = 80,
    SESSION_OFF_COOP_NAME = 112,
    SESSION_OFF_RANDOM2 = 144,
};

// The process's server information (what a reader keeps).
struct ServerInfo {
    char serverName[32];
    char missionName[64];
    int32_t gameType;
    char customText[512];
};

struct SessionState {
    uint8_t record[kSessionInfoSize];
    uint32_t number;   // the session number held
    uint32_t version;  // the server-information version held
    uint8_t block[kServerInfoMax];
    int32_t blockLength;
    int32_t sessionComplete;
    int32_t infoComplete;
    ServerInfo info;
    char serverName[32];
    char missionFile[32];
    char coopName[32];
    uint32_t randomState;  // the host's draws (random bytes, session value)
};
extern SessionState session_State;
void session_Reset();
// Takes a whole session record (kSessionInfoSize bytes) as the one held.
void session_SetRecord(const uint8_t* record);

// Zeroes the record; session value 0, player slots and game type as given.
void mission_ResetSessionInfo(uint8_t* record, int32_t slots, int32_t gameType);
// The player slots a host announces: maximum players, minus 1 when dedicated, limited to 0..51.
int32_t session_PlayerSlots(int32_t maxPlayers, int32_t dedicated);
// Host: resets and fills the record, counts the session number up (the local copy too). `seed`
// feeds the random bytes and the session value.
void mission_BuildSessionInfo(const SessionHostValues& host, uint32_t seed, uint8_t* record, uint32_t* number);
// Client: asks for the record and waits (0 whole, 3 Escape, 4 lost or gave up).
int32_t mission_RequestSessionInfo();
// Reads a block into the process's server information; a null or empty block clears it. Entries
// whose length runs past the block end the walk. 0, or -1 when an entry was malformed.
int32_t mission_ParseServerInfo(const uint8_t* block, int32_t length);
// Host: parses its own block; client: asks for the block, waits, then parses what arrived
// (nothing when it did not complete). 0, or the wait's result.
int32_t mission_RequestServerInfo(const uint8_t* hostBlock, int32_t hostLength);
// The process's server information from the server's block (host) or the host's answers (client);
// 0, or the client's wait result.
int32_t session_FetchServerInfo();

// A piece of message 0x61 (session) or 0x5d (server information) arrived: checked, stored, and the
// next piece asked for. 0, or -1 when refused (offset and length outside the record or block).
int32_t session_OnPiece(int32_t type, const uint8_t* payload, int32_t length);
