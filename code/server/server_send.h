// The server's send side: the shared send buffer with its recipient filter, the packers of the
// messages the player table and the client-ready step send, and those steps.
#pragma once

#include <cstdint>

struct DCB;
struct ServerPlayer;
struct ServerUnit;

// Recipient flags (server_RecipientFilter, server/outgoing.h): all that are set must pass.
enum : int32_t {
    SRF_TARGET = 0x01,      // the target player only
    SRF_NOT_TARGET = 0x02,  // all but the target
    SRF_IN_GAME = 0x04,     // states 8 and 9
    SRF_NOT_HOST = 0x08,    // not the host's own record
    SRF_TEAM = 0x10,        // one team
    SRF_NOT_MUTING = 0x20,  // the mute byte at the mute index has the mute bit clear
    SRF_HOST_ONLY = 0x40,   // the host's own record only
    SRF_MEDIC = 0x80,       // a person whose class has capability 8
    SRF_UNIT = 0x100,       // one unit
};

constexpr int32_t kServerSendBufferSize = 1024;

// The arguments of the filter and the payload being built; the flags word is server_RecipientFilter.
struct ServerSendBuffer {
    ServerPlayer* target;
    int32_t team;
    int32_t muteIndex;
    uint8_t muteBit;
    ServerUnit* unit;
    uint8_t payload[kServerSendBufferSize];
    int32_t length;
};
ServerSendBuffer* server_SendBuffer();
// Sets the flags and clears the filter's arguments.
void server_SetRecipients(int32_t flags);
// Whether the record passes the always-skip rules and the current filter.
bool server_PassesFilter(const ServerPlayer* player);

// Queues a message for one player (flag 1); the Broadcast result.
int server_SendTo(ServerPlayer* player, int type, int lifetime, const uint8_t* payload, int length);

// ---- Packers (destination, capacity, values): the bytes written, never past the capacity ----
int server_PackAdmission(uint8_t* dst, int capacity, const ServerPlayer* player, int32_t reason);
int server_PackProbe(uint8_t* dst, int capacity, uint32_t tick, uint32_t counter, uint32_t value, int size);
int server_PackPlayerInfo(uint8_t* dst, int capacity, const ServerPlayer* player, int32_t code);
int server_PackGameState(uint8_t* dst, int capacity, const ServerPlayer* player);

// ---- Steps -----------------------------------------------------------------------------------
// Tells the in-game players that a player joined (kind 1) or left (kind 2): 0x2f, then for a join 0x43.
void server_SendPlayerNotice(int kind, ServerPlayer* player);
// 0x43 built with code 55 to the in-game players.
void server_SendPlayerInfo(ServerPlayer* player);
// 0x0d {index} to the in-game players other than the host.
void server_SendObjectRemoved(DCB* object);
// After admission: the person (while the game is on) and the joined notice.
void server_AnnouncePlayer(ServerPlayer* player);
// The client-ready step (message 0x09, or at once for a robot).
void server_ClientReady(ServerPlayer* player, const char* mission, uint32_t check1, uint32_t check2, uint32_t check3);
void server_SetFireWatch(ServerPlayer* player, int on);
int server_FireWatchReady(const ServerPlayer* player, uint32_t clientFireTime);
// 0x0f {kind, text} to one player; only while hosting and for a text that is not empty.
void server_SendTextTo(ServerPlayer* player, int kind, const char* text);
// The start-delay countdown in frames (0 once the game runs).
int32_t server_GetStartDelay();

struct PosRecord;
// 0x23 {s32 x, y, z; u16 particle id; sound-set name}.
int server_PackEffect(uint8_t* dst, int capacity, const int32_t position[3], int32_t particleId, const char* sound);
// 0x1d {byte kind (0 explosion, 2 debris); byte strength; s16 object index; s32 x, y, z; s16 heading}.
int server_PackPartBroken(uint8_t* dst, int capacity, int32_t kind, int32_t strength, int32_t objectIndex,
                          const PosRecord* at);
// 0x31 {byte kind; name; for kind 1 s16 x, y, z (high halves)}.
int server_PackSound(uint8_t* dst, int capacity, int32_t kind, const char* name, const int32_t point[3]);
// 0x10 {s16 person index; s16 orders; s32 x, y, z; s32 yaw, pitch, roll}.
int server_PackRespawn(uint8_t* dst, int capacity, const DCB* person, int32_t orders);
// 0x19 {byte code; s8 person A; s8 person B; s16 x; s16 y}.
int server_PackNotice(uint8_t* dst, int capacity, int32_t code, int32_t personA, int32_t personB, int32_t x, int32_t y);
// 0x30 {name; s32 a, b, c; s16 person index}.
int server_PackMarker(uint8_t* dst, int capacity, const char* name, int32_t a, int32_t b, int32_t c, int32_t person);
// 0x3d {u16 object index; byte type; byte colour; byte flags}.
int server_PackHudMark(uint8_t* dst, int capacity, int32_t objectIndex, int32_t type, int32_t colour, int32_t flags);
// 0x50 {u16 object index; byte side; byte capturing side; byte seconds done; byte seconds needed}.
int server_PackCaptureProgress(uint8_t* dst, int capacity, int32_t objectIndex, int32_t side, int32_t capturing,
                               int32_t done, int32_t needed);
// 0x2b {s16 person index; byte flags; s32 x, y, z; u16 1-based carrier; u16 1-based parent}.
int server_PackPersonEvent(uint8_t* dst, int capacity, const DCB* object, int32_t flags, int32_t carrier,
                           int32_t parent);
// 0x4b {u16 next index; up to 33 u16 object indices}.
int server_PackObjectList(uint8_t* dst, int capacity, int32_t next, const int32_t* indices, int32_t count);
// 0x49 (the answer to 0x23): the roster timer list {byte n; n {byte slot; s16 person index (-1 none)}}
// of the in-use players of the asker's table.
int server_PackOwnInfo(uint8_t* dst, int capacity, const ServerPlayer* player);

struct WireRound;
// 0x02 the session rules from the server's settings.
int server_PackSessionRules(uint8_t* dst, int capacity);
// 0x03 a fired round as the recent-round relay recorded it.
int server_PackRound(uint8_t* dst, int capacity, const WireRound& round);
// 0x05 the player's own state: its person's position as the reference, flags, carried object,
// timer (start delay in seconds while alive), hit points and second meter.
int server_PackPlayerState(uint8_t* dst, int capacity, const ServerPlayer* player);
// 0x07 a person of the people array (kind 0 for an empty slot); 0 for an object outside the block.
int server_PackPerson(uint8_t* dst, int capacity, const DCB* person);
// 0x08 an item of the items array; 0 for anything else.
int server_PackItem(uint8_t* dst, int capacity, const DCB* item);
// 0x1e a thrown, dropped or placed object with its seven ordnance words.
int server_PackNewObject(uint8_t* dst, int capacity, const DCB* object);
// 0x0b up to 8 decorations from the player's decoration cursor, which moves past them.
int server_PackDecorations(uint8_t* dst, int capacity, ServerPlayer* player);
// 0x13 an object's full state; the person options only for an asker on the object's side.
int server_PackObjectState(uint8_t* dst, int capacity, const DCB* object, int32_t askingTeam);
// 0x18 the player's personal result: winner, scores, row, names and 30 statistics values.
int server_PackGameOver(uint8_t* dst, int capacity, const ServerPlayer* player, int32_t winner, int32_t score1,
                        int32_t score2, int32_t row);
// 0x4c the player's statistics and its team record; empty for a null or free record.
int server_PackStats(uint8_t* dst, int capacity, const ServerPlayer* player);
// 0x53 the game-over statistics block from an offset (clamped to the block), as much as fits.
int server_PackStatsAnswer(uint8_t* dst, int capacity, const uint8_t* block, int32_t total, int32_t offset);
// 0x58 the pings of the in-game players.
int server_PackPingList(uint8_t* dst, int capacity);
// 0x5d / 0x61 up to 200 bytes of the server information block / the 176-byte session record from an
// offset clamped to the record.
int server_PackServerInfoPiece(uint8_t* dst, int capacity, uint32_t version, const uint8_t* block, int32_t total,
                               int32_t offset);
int server_PackSessionInfoPiece(uint8_t* dst, int capacity, uint32_t number, const uint8_t* record, int32_t offset);
