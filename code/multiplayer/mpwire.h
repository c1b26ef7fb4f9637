// Game message payloads on the wire: every layout the server and its peers exchange, one writer and
// one checked reader each. Packers, handlers, tests, fuzz seeds and the tools use only these.
//
// All fields little-endian and packed; strings end with a NUL; "byte" is 8-bit.
//
// Client to server:
//   0x06 join request:   u32 client kind (0); u32 version (1); u32 sub-version (1); u32 kept (0);
//                        u32 protocol (59); u32 build (5); u32 session key; 3 x u32 (0, not read);
//                        string join code; u32 session-record size (176); u32 join value;
//                        string join text
//   0x07 setup requested, 0x08 loaded and waiting: no payload
//   0x09 mission loaded: string mission name; u32 check 1; u32 check 2; u32 check 3
//   0x3c probe echo:     u32 server tick; u32 probe counter; u32 probe value; filler to the probe's length
// Server to client:
//   0x0a enter the game: u32 tick; s32 x, y, z; s16 yaw, pitch, roll (high halves); 30 x s32 pools;
//                        s16 n; n x {s16 marker slot; s16 name number}
//   0x0d object removed: u16 index
//   0x0f text:           byte kind; string text
//   0x1a admission:      s32 reason; when above 0: 4 x u32 link values; s8 difficulty; byte slot;
//                        byte table size (23 bytes in all)
//   0x1d part broken:    byte kind (0 explosion, 2 debris); byte strength; s16 object index;
//                        s32 x, y, z; s16 heading (high half) (18 bytes)
//   0x23 effect:         s32 x, y, z; u16 particle id; string sound-set name
//   0x10 respawn:        s16 person index; s16 orders; s32 x, y, z; s32 yaw, pitch, roll (28 bytes)
//   0x19 notice:         byte code; s8 person A; s8 person B; s16 x; s16 y (7 bytes)
//   0x2b flag state:     s16 person index; byte flags; s32 x, y, z; u16 carrier; u16 parent (19 bytes)
//   0x30 map marker:     string name; s32 a, b, c; s16 person index
//   0x31 sound event:    byte kind; string set name; with kind 1 s16 x, y, z (high halves)
//   0x3d HUD mark:       u16 object index; byte type; byte colour; byte flags
//   0x49 own info:       0x43's layout with code 1
//   0x4b object list:    u16 next index; up to 33 u16 object indices
//   0x50 capture:        u16 object index; byte side; byte capturing side; byte done; byte needed
//   0x2f player notice:  byte kind (1 joined, 2 left); string name; byte team
//   0x3a parked:         u32 parked value
//   0x3e option on:      byte option
//   0x3f class mask:     s16 disabled-class mask
//   0x43 player info:    byte slot; byte code (0x80: the record is free or has no person); unless
//                        0x80: byte person index (255 none), then as the code says 0x01 name,
//                        0x02 second name, 0x10 online id (strings of at most 15), 0x04 byte team,
//                        0x08 byte timer, 0x20 byte extra
//   0x4a entered:        byte slot
//   0x5e fire key:       u32 key
//   0x65 intervals:      s16 send interval; s16 second interval
//   0x66 link probe:     u32 server tick; u32 probe counter; u32 256; filler (each byte a random
//                        number shifted right by 3) to the probe size
#pragma once

#include <cstdint>

enum : int {
    WIRE_JOIN = 0x06,
    WIRE_SETUP_REQUEST = 0x07,
    WIRE_LOADED_WAITING = 0x08,
    WIRE_MISSION_LOADED = 0x09,
    WIRE_PROBE_ECHO = 0x3c,
    WIRE_GAME_STATE = 0x0a,
    WIRE_OBJECT_REMOVED = 0x0d,
    WIRE_TEXT = 0x0f,
    WIRE_SERVER_TICK = 0x14,
    WIRE_GAME_OVER = 0x18,
    WIRE_ADMISSION = 0x1a,
    WIRE_PART_BROKEN = 0x1d,
    WIRE_MISSION_END = 0x21,
    WIRE_EFFECT = 0x23,
    WIRE_PLAYER_NOTICE = 0x2f,
    WIRE_PARKED = 0x3a,
    WIRE_OPTION = 0x3e,
    WIRE_CLASS_MASK = 0x3f,
    WIRE_PLAYER_INFO = 0x43,
    WIRE_ENTERED = 0x4a,
    WIRE_FIRE_KEY = 0x5e,
    WIRE_INTERVALS = 0x65,
    WIRE_PROBE = 0x66,
};

constexpr uint32_t WIRE_PROTOCOL = 59;
constexpr uint32_t WIRE_BUILD = 5;
constexpr uint32_t WIRE_SESSION_RECORD_SIZE = 176;
constexpr int WIRE_PROBE_SIZE = 512;
constexpr int WIRE_ADMISSION_SIZE = 23;
constexpr int WIRE_JOIN_CODE_MAX = 8;   // bytes the server keeps, terminator included
constexpr int WIRE_JOIN_TEXT_MAX = 32;  // the same for the join text
constexpr int WIRE_NAME_MAX = 16;

// The smallest payload each known type may have; -1 for a type this module does not know.
int wire_MinLength(int type);
// The name of a known type ("join", "probe echo"), or null.
const char* wire_TypeName(int type);

// Appends fields while they fit; a field that does not fit is not written and the failure sticks.
struct WireWriter {
    uint8_t* dst;
    int capacity;
    int length;
    bool failed;
};
WireWriter wire_Writer(uint8_t* dst, int capacity);
void wire_PutU8(WireWriter* w, uint32_t v);
void wire_PutU16(WireWriter* w, uint32_t v);
void wire_PutU32(WireWriter* w, uint32_t v);
// Writes at most `maxChars` characters and the terminator; a null text writes an empty string.
void wire_PutString(WireWriter* w, const char* text, int maxChars);

// Reads fields in order; a read past the end yields zeros and the failure sticks.
struct WireReader {
    const uint8_t* src;
    int length;
    int pos;
    bool failed;
};
WireReader wire_Reader(const uint8_t* src, int length);
uint32_t wire_GetU8(WireReader* r);
uint32_t wire_GetU16(WireReader* r);
uint32_t wire_GetU32(WireReader* r);
// Copies a terminated string into dst (cut to capacity - 1, always terminated). A string whose
// terminator lies past the end fails.
void wire_GetString(WireReader* r, char* dst, int capacity);

// ---- 0x06 join request -----------------------------------------------------------------------
struct WireJoin {
    uint32_t values[6];  // client kind, version, sub-version, kept, protocol, build
    uint32_t sessionKey;
    char code[WIRE_JOIN_CODE_MAX];
    uint32_t recordSize;
    uint32_t joinValue;
    char text[WIRE_JOIN_TEXT_MAX];
};
// A join request as a client of this build sends it.
WireJoin wire_DefaultJoin();
int wire_WriteJoin(uint8_t* dst, int capacity, const WireJoin& j);
// 0, or -1 when the payload is short or a string runs off its end.
int wire_ReadJoin(const uint8_t* src, int length, WireJoin* out);

// ---- 0x09 mission loaded ---------------------------------------------------------------------
struct WireMissionLoaded {
    char mission[32];
    uint32_t checks[3];
};
int wire_WriteMissionLoaded(uint8_t* dst, int capacity, const WireMissionLoaded& m);
int wire_ReadMissionLoaded(const uint8_t* src, int length, WireMissionLoaded* out);

// ---- 0x66 link probe and its 0x3c echo ---------------------------------------------------------
struct WireProbe {
    uint32_t tick;
    uint32_t counter;
    uint32_t value;  // 256 from the server; the client's answered rounds in the echo
};
// Writes the three words and filler up to `size` (limited to 12..capacity); `draw` gives the
// filler's random numbers (null: zeros).
int wire_WriteProbe(uint8_t* dst, int capacity, const WireProbe& p, int size, uint32_t (*draw)(void*), void* ctx);
int wire_ReadProbe(const uint8_t* src, int length, WireProbe* out);

// ---- 0x1a admission --------------------------------------------------------------------------
struct WireAdmission {
    int32_t reason;
    uint32_t link[4];
    int8_t difficulty;
    uint8_t slot;
    uint8_t tableSize;
};
// 4 bytes for a reason of 0 or below, 23 otherwise.
int wire_WriteAdmission(uint8_t* dst, int capacity, const WireAdmission& a);
int wire_ReadAdmission(const uint8_t* src, int length, WireAdmission* out);

// ---- 0x65 send intervals ---------------------------------------------------------------------
int wire_WriteIntervals(uint8_t* dst, int capacity, int16_t interval, int16_t second);
int wire_ReadIntervals(const uint8_t* src, int length, int16_t* interval, int16_t* second);

// ---- Small messages --------------------------------------------------------------------------
int wire_WriteU8Message(uint8_t* dst, int capacity, uint8_t value);    // 0x3e, 0x4a
int wire_WriteU16Message(uint8_t* dst, int capacity, uint16_t value);  // 0x0d, 0x3f
int wire_WriteU32Message(uint8_t* dst, int capacity, uint32_t value);  // 0x3a, 0x5e, 0x14
int wire_WriteText(uint8_t* dst, int capacity, uint8_t kind, const char* text);
int wire_ReadText(const uint8_t* src, int length, uint8_t* kind, char* text, int capacity);
int wire_WritePlayerNotice(uint8_t* dst, int capacity, uint8_t kind, const char* name, uint8_t team);
int wire_ReadPlayerNotice(const uint8_t* src, int length, uint8_t* kind, char* name, int capacity, uint8_t* team);

// ---- Player block --------------------------------------------------------------------------------
// The 64-byte block a joining client attaches to its network player (net/net.h, msg_SetPlayerData):
//   +0 char[17] team password; +17 byte spawn choice; +18 byte requested team; +19 u16 class;
//   +21 char[32] mod name; the rest zero.
struct WirePlayerBlock {
    char teamPassword[17];
    uint8_t spawnChoice;
    uint8_t team;
    uint16_t charClass;
    char modName[32];
};
constexpr int WIRE_PLAYER_BLOCK = 64;
int wire_WritePlayerBlock(uint8_t* dst, int capacity, const WirePlayerBlock& b);
int wire_ReadPlayerBlock(const uint8_t* src, int length, WirePlayerBlock* out);
