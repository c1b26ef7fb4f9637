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
//   0x2a removal notice: byte reason (1 banned or parked, 4 ping too low, 5 too high)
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
//   0x02 session rules:  10 x s32 values (max players, connection type, speed, game type, start
//                        delay s, flag return time, option bits, one-shot, fat rounds, building
//                        damage); 7 bytes (the four session options, keeps mission weapons, 0, 0);
//                        s8 difficulty (48 bytes)
//   0x03 round fired:    byte fire flags; byte ammunition or weapon index; u32 spread seed;
//                        s32 x, y, z; u16 yaw, pitch (high halves); s16 1-based shooter; u16 round
//                        id; byte aim; byte speed scale (28 bytes)
//   0x05 player state:   3 x u32 reference values; byte flags (low byte); u16 1-based carried
//                        object; u16 spare; byte timer; byte medic time; byte spawn-point time;
//                        byte gauge; s16 hit points; s16 second meter; s16 respawn seconds (27 bytes)
//   0x07 create person:  s16 person index; byte kind (0: the slot is only cleared); s16 item id;
//                        u32 network state; string name (15); u16 flags (low half); s32 x, y, z;
//                        u32 yaw; byte side; s8 ammunition kind; s8 class; s8 skill; 6 option
//                        bytes; byte spare; byte owner slot; byte link group; byte sub-weapon slot;
//                        s16 1-based person ridden
//   0x08 create item:    s16 item slot; s16 item id; string name (15); u32 flags; s32 x, y, z;
//                        u32 broken parts; s16 yaw, pitch (high halves); byte side; u16 1-based
//                        carrier; u16 1-based parent; byte class state; byte auxiliary;
//                        s32 synchronised x, y; byte link group; byte sub-weapon slot
//   0x0b decorations:    s16 first slot; s16 n; n records {s16 item id; unless 0: s32 x, y, z;
//                        s16 yaw, pitch (high halves); u32 broken parts; byte side; s8 flags;
//                        byte auxiliary; byte link group; byte sub-weapon slot}
//   0x11 score list:     byte list flags; s8 n (at most 64); n x {s8 slot; s16 person index;
//                        s16 value A; s16 value B}; s8 m; m + 1 team records {s16 a; s16 b; byte c;
//                        byte d} (none when m < 0)
//   0x13 object state:   s16 object index; s16 item id; byte exists; when it exists: byte side;
//                        u16 flags (low half); u32 network state; string name (15); u16 1-based
//                        carrier, parent, ridden; s32 x, y, z; s16 yaw, pitch (high halves);
//                        byte ammunition kind; s8 class; 6 option bytes; byte spare; byte owner
//                        slot; byte link group; byte sub-weapon slot
//   0x18 game over:      s8 winning side; s16 score 1, score 2; byte side; byte row (255 none);
//                        string name (15); string second name (15); s8 side; 30 x s16 values
//   0x1c markers:        s16 first slot; s16 n (at most 10); n records of 28 bytes {s16 item id;
//                        s32 x, y, z; u32 yaw (high half); byte side; s32 radius; s8 auxiliary;
//                        s32 mission object id}
//   0x1e new object:     s16 object index; s16 item id; string name (15); u32 flags; s32 x, y, z;
//                        s16 yaw, pitch (high halves); byte side; u16 1-based carrier, parent;
//                        ordnance words s16 w2, byte w1, s16 w4, byte w3, s16 w6, byte w5, s16 w7
//   0x4c player stats:   empty (no record), or byte player number; string name (31); string rank
//                        (31); 15 x s32; byte has team; when not 0: s8 team; 17 x s32
//   0x53 stats piece:    u16 total; u16 offset; the piece (to the end)
//   0x58 pings:          records to the end: s8 slot; u16 ping in ms
//   0x5d info piece:     u32 version; u32 total; u32 offset; up to 200 bytes of the block
//   0x61 session piece:  u32 session number; u32 total (176); u32 offset; up to 200 bytes
#pragma once

#include <cstddef>
#include <cstdint>

// Every message type, one list per direction: its name, its number and what it carries (the client
// table's entry names come from the last column). The enums, the handler tables and the checks
// below are all made from these lists, so a new message is one line here plus its handler.
#define WIRE_TO_SERVER_MESSAGES(X)                                 \
    X(WIRE_C_FIRED, 0x03, "fired round")                           \
    X(WIRE_C_SPARE_04, 0x04, "no handler")                         \
    X(WIRE_C_CLOCK_ECHO, 0x05, "clock probe echo")                 \
    X(WIRE_C_JOIN, 0x06, "join request")                           \
    X(WIRE_C_SETUP_REQUEST, 0x07, "mission setup requested")       \
    X(WIRE_C_LOADED_WAITING, 0x08, "mission loaded, waiting")      \
    X(WIRE_C_MISSION_LOADED, 0x09, "mission loaded, ready")        \
    X(WIRE_C_OBJECT_EVENT, 0x0a, "object event")                   \
    X(WIRE_C_TEXT, 0x0b, "text")                                   \
    X(WIRE_C_RESPAWN, 0x0c, "respawn request")                     \
    X(WIRE_C_RESYNC, 0x0d, "object full-state request")            \
    X(WIRE_C_DROP_OBJECT, 0x0f, "object thrown or dropped")        \
    X(WIRE_C_FIRE_MISSION, 0x10, "fire-mission request")           \
    X(WIRE_C_MARK_POINT, 0x11, "marked map point")                 \
    X(WIRE_C_VOICE_CUE, 0x13, "voice cue")                         \
    X(WIRE_C_MUTE, 0x14, "mute toggle")                            \
    X(WIRE_C_TAG, 0x15, "player tag text")                         \
    X(WIRE_C_WEAPON_CHOICE, 0x16, "weapon choice during set-up")   \
    X(WIRE_C_MAP_MARKER, 0x17, "map marker for the team")          \
    X(WIRE_C_DROP_WEAPON, 0x18, "weapon dropped by a dead player") \
    X(WIRE_C_PICK_UP, 0x19, "weapon picked up")                    \
    X(WIRE_C_PART_STATE, 0x1a, "object part state")                \
    X(WIRE_C_CLASS, 0x1b, "character class change")                \
    X(WIRE_C_CHECKSUM, 0x1c, "character-record checksum answer")   \
    X(WIRE_C_PERSON_CODE, 0x1d, "person state code")               \
    X(WIRE_C_SPARE_1E, 0x1e, "no handler")                         \
    X(WIRE_C_RESPAWNED, 0x1f, "respawn done")                      \
    X(WIRE_C_GAME_CRC, 0x20, "weapon-table check value")           \
    X(WIRE_C_AMMO_CRC, 0x21, "ammunition-table check value")       \
    X(WIRE_C_PLAYER_INFO, 0x22, "player information request")      \
    X(WIRE_C_OWN_INFO, 0x23, "own information request")            \
    X(WIRE_C_COMMAND, 0x24, "text command")                        \
    X(WIRE_C_RELOAD, 0x25, "reload")                               \
    X(WIRE_C_SEAT_ENTER, 0x26, "seat enter request")               \
    X(WIRE_C_SEAT_LEAVE, 0x27, "seat leave request")               \
    X(WIRE_C_OBJECT_QUERY, 0x28, "destroyed-object query")         \
    X(WIRE_C_ID_QUERY, 0x29, "object-by-id query")                 \
    X(WIRE_C_SEAT_QUERY, 0x2a, "seat link query")                  \
    X(WIRE_C_STATS, 0x2b, "statistics request")                    \
    X(WIRE_C_PING, 0x2c, "ping")                                   \
    X(WIRE_C_GAME_INFO, 0x2d, "game information request")          \
    X(WIRE_C_MEDIC, 0x2e, "medic call")                            \
    X(WIRE_C_LOADOUT, 0x2f, "class and loadout choice")            \
    X(WIRE_C_EMPTY, 0x30, "empty request, empty answer")           \
    X(WIRE_C_SPARE_31, 0x31, "no handler")                         \
    X(WIRE_C_FREE_SLOTS, 0x32, "free person slots request")        \
    X(WIRE_C_SERVER_INFO, 0x33, "server-information request")      \
    X(WIRE_C_CLIENT_TIME, 0x34, "client clock report")             \
    X(WIRE_C_BYTE_LIST, 0x35, "byte list for the setup steps")     \
    X(WIRE_C_SPARE_36, 0x36, "no handler")                         \
    X(WIRE_C_CLIENT_AHEAD, 0x37, "client clock ahead")             \
    X(WIRE_C_SPARE_38, 0x38, "no handler")                         \
    X(WIRE_C_SESSION_INFO, 0x39, "session-information request")    \
    X(WIRE_C_SPARE_3A, 0x3a, "no handler")                         \
    X(WIRE_C_SPARE_3B, 0x3b, "no handler")                         \
    X(WIRE_C_PROBE_ECHO, 0x3c, "link probe echo")                  \
    X(WIRE_C_POSITION_OFFSET, 0x3d, "position offset")             \
    X(WIRE_C_FULL_POSITION, 0x3e, "full position")                 \
    X(WIRE_C_MODEL_CHECKS, 0x40, "model check words")              \
    X(WIRE_C_SPARE_41, 0x41, "no handler")

#define WIRE_TO_CLIENT_MESSAGES(X)                           \
    X(WIRE_SPARE_01, 0x01, "-")                              \
    X(WIRE_SESSION_RULES, 0x02, "game settings")             \
    X(WIRE_ROUND, 0x03, "round fired")                       \
    X(WIRE_PLAYER_STATE, 0x05, "player state")               \
    X(WIRE_MISSION_HEADER, 0x06, "mission header")           \
    X(WIRE_PERSON, 0x07, "create person")                    \
    X(WIRE_ITEM, 0x08, "create item")                        \
    X(WIRE_GAME_STATE, 0x0a, "game state")                   \
    X(WIRE_DECORATIONS, 0x0b, "create decorations")          \
    X(WIRE_SETUP_DONE, 0x0c, "setup done")                   \
    X(WIRE_OBJECT_REMOVED, 0x0d, "remove object")            \
    X(WIRE_PERSON_KILLED, 0x0e, "person killed")             \
    X(WIRE_TEXT, 0x0f, "text")                               \
    X(WIRE_RESPAWN, 0x10, "respawn")                         \
    X(WIRE_SCORE_LIST, 0x11, "kill list")                    \
    X(WIRE_OBJECT_EVENT, 0x12, "object event")               \
    X(WIRE_OBJECT_STATE, 0x13, "object state")               \
    X(WIRE_SERVER_TICK, 0x14, "load tick")                   \
    X(WIRE_SYNC_TICK, 0x15, "sync tick")                     \
    X(WIRE_NET_DELAY, 0x16, "net delay")                     \
    X(WIRE_SPARE_17, 0x17, "-")                              \
    X(WIRE_GAME_OVER, 0x18, "game over")                     \
    X(WIRE_NOTICE, 0x19, "canned message")                   \
    X(WIRE_ADMISSION, 0x1a, "admission result")              \
    X(WIRE_RESPAWN_TIME, 0x1b, "respawn time")               \
    X(WIRE_MARKERS, 0x1c, "create markers")                  \
    X(WIRE_PART_BROKEN, 0x1d, "part broken")                 \
    X(WIRE_NEW_OBJECT, 0x1e, "create thrown")                \
    X(WIRE_FIRE_MISSION, 0x1f, "fire-mission answer")        \
    X(WIRE_SPARE_BYTE, 0x20, "spare byte")                   \
    X(WIRE_MISSION_END, 0x21, "mission end")                 \
    X(WIRE_OBJECT_DESTROYED, 0x22, "object destroyed")       \
    X(WIRE_EFFECT, 0x23, "effect")                           \
    X(WIRE_DIALOG, 0x24, "dialog")                           \
    X(WIRE_SIDE_CHANGE, 0x25, "side change")                 \
    X(WIRE_COMMAND_WORD, 0x26, "command word")               \
    X(WIRE_LEAVE_GAME, 0x27, "leave game")                   \
    X(WIRE_MISSION_NAMES, 0x28, "mission names")             \
    X(WIRE_VOICE, 0x29, "emote")                             \
    X(WIRE_REMOVAL_NOTICE, 0x2a, "kick")                     \
    X(WIRE_FLAG_STATE, 0x2b, "flag state")                   \
    X(WIRE_WEAPON_CHECK, 0x2c, "weapon check")               \
    X(WIRE_AMMO_CHECK, 0x2d, "ammo check")                   \
    X(WIRE_TAG, 0x2e, "tag text")                            \
    X(WIRE_PLAYER_NOTICE, 0x2f, "player notice")             \
    X(WIRE_MARKER, 0x30, "map marker")                       \
    X(WIRE_SOUND, 0x31, "sound event")                       \
    X(WIRE_PICK_UP_WEAPON, 0x32, "pick up weapon")           \
    X(WIRE_DROP_WEAPON, 0x33, "drop weapon")                 \
    X(WIRE_PART_STATE, 0x34, "object anim state")            \
    X(WIRE_DROP_REPLY, 0x35, "placed reply")                 \
    X(WIRE_CHAR_CHECKSUM, 0x36, "char checksum")             \
    X(WIRE_MEDIC_KIT, 0x37, "medic kit")                     \
    X(WIRE_JOIN_AGAIN, 0x38, "join again")                   \
    X(WIRE_PERSON_CODE, 0x39, "person code")                 \
    X(WIRE_PARKED, 0x3a, "leave game")                       \
    X(WIRE_HUD_CLEAR_MARKS, 0x3b, "clear HUD marks")         \
    X(WIRE_UNUSED_NOTICE, 0x3c, "unused notice")             \
    X(WIRE_HUD_MARK, 0x3d, "HUD mark")                       \
    X(WIRE_OPTION, 0x3e, "attribute disabled")               \
    X(WIRE_CLASS_MASK, 0x3f, "class options")                \
    X(WIRE_TIME_PROBE, 0x40, "time probe")                   \
    X(WIRE_ROUND_EVENT, 0x41, "round event")                 \
    X(WIRE_TILE_DATA, 0x42, "tile data")                     \
    X(WIRE_PLAYER_INFO, 0x43, "roster entry")                \
    X(WIRE_TEXT_COMMAND, 0x44, "text command")               \
    X(WIRE_RECORD_LIST, 0x45, "record list")                 \
    X(WIRE_RELOAD, 0x46, "reload clip")                      \
    X(WIRE_SEAT_ENTERED, 0x47, "seat entered")               \
    X(WIRE_SEAT_LEFT, 0x48, "seat left")                     \
    X(WIRE_OWN_INFO, 0x49, "timer list")                     \
    X(WIRE_ENTERED, 0x4a, "roster clear")                    \
    X(WIRE_OBJECT_LIST, 0x4b, "death list")                  \
    X(WIRE_PLAYER_STATS, 0x4c, "player stats")               \
    X(WIRE_SIDE_RECHECK, 0x4d, "side recheck")               \
    X(WIRE_ID_ANSWER, 0x4e, "side chain")                    \
    X(WIRE_SPARE_4F, 0x4f, "-")                              \
    X(WIRE_CAPTURE, 0x50, "capture progress")                \
    X(WIRE_MEDIC, 0x51, "roster timer")                      \
    X(WIRE_SEAT_LINK_STATE, 0x52, "seat link state")         \
    X(WIRE_STATS_PIECE, 0x53, "game-over stats")             \
    X(WIRE_PING_ECHO, 0x54, "ping")                          \
    X(WIRE_GAME_INFO, 0x55, "game info")                     \
    X(WIRE_CHARGE_PLACED, 0x56, "charge placed")             \
    X(WIRE_LOADOUT, 0x57, "loadout")                         \
    X(WIRE_PINGS, 0x58, "roster pings")                      \
    X(WIRE_PONG, 0x59, "load pending")                       \
    X(WIRE_FREE_SLOTS, 0x5a, "delete list")                  \
    X(WIRE_SPARE_5B, 0x5b, "-")                              \
    X(WIRE_SPARE_5C, 0x5c, "-")                              \
    X(WIRE_INFO_PIECE, 0x5d, "server info piece")            \
    X(WIRE_FIRE_KEY, 0x5e, "fire clock")                     \
    X(WIRE_POOF, 0x60, "poof")                               \
    X(WIRE_SESSION_PIECE, 0x61, "session piece")             \
    X(WIRE_SPARE_62, 0x62, "-")                              \
    X(WIRE_WEAPON_AVAILABILITY, 0x63, "weapon availability") \
    X(WIRE_PRESTO, 0x64, "presto")                           \
    X(WIRE_INTERVALS, 0x65, "send interval")                 \
    X(WIRE_PROBE, 0x66, "probe")                             \
    X(WIRE_MODEL_CHECK, 0x67, "model check")

#define WIRE_ENUM_ROW(name, value, text) name = (value),
#define WIRE_TYPE_ROW(name, value, text) name,
#define WIRE_TEXT_ROW(name, value, text) text,
enum WireToServer : int { WIRE_TO_SERVER_MESSAGES(WIRE_ENUM_ROW) };
enum WireToClient : int { WIRE_TO_CLIENT_MESSAGES(WIRE_ENUM_ROW) };
inline constexpr WireToServer kWireToServer[] = {WIRE_TO_SERVER_MESSAGES(WIRE_TYPE_ROW)};
inline constexpr WireToClient kWireToClient[] = {WIRE_TO_CLIENT_MESSAGES(WIRE_TYPE_ROW)};
inline constexpr const char* kWireToServerText[] = {WIRE_TO_SERVER_MESSAGES(WIRE_TEXT_ROW)};
inline constexpr const char* kWireToClientText[] = {WIRE_TO_CLIENT_MESSAGES(WIRE_TEXT_ROW)};
#undef WIRE_ENUM_ROW
#undef WIRE_TYPE_ROW
#undef WIRE_TEXT_ROW

// What a server-to-client type carries, as its list says ("-" for a type the client ignores); null
// for a number that is not in the list.
constexpr const char* wire_ToClientText(WireToClient type) {
    for (std::size_t i = 0; i < sizeof kWireToClient / sizeof kWireToClient[0]; ++i)
        if (kWireToClient[i] == type) return kWireToClientText[i];
    return nullptr;
}
// What a client-to-server type carries, as its list says; null for a number that is not in the list.
constexpr const char* wire_ToServerText(WireToServer type) {
    for (std::size_t i = 0; i < sizeof kWireToServer / sizeof kWireToServer[0]; ++i)
        if (kWireToServer[i] == type) return kWireToServerText[i];
    return nullptr;
}

// True when a handler table (rows with a type and a name, ended by a row with a null name) holds
// each type of its direction's list exactly once and no other row. The tables check themselves
// with it at compile time.
template <typename Row, std::size_t N, typename Type, std::size_t M>
constexpr bool wire_TableMatches(const Row (&rows)[N], const Type (&types)[M]) {
    if (N != M + 1 || rows[M].name != nullptr) return false;
    for (std::size_t i = 0; i < M; ++i) {
        if (rows[i].name == nullptr) return false;
        int seen = 0;
        for (std::size_t j = 0; j < M; ++j) seen += rows[j].type == static_cast<int>(types[i]) ? 1 : 0;
        if (seen != 1) return false;
    }
    return true;
}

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
// The same for a server-to-client type (0x07 and 0x08 mean other things in each direction).
int wire_MinLengthToClient(int type);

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

// ---- Server to client: session, objects, scores ------------------------------------------------
constexpr int WIRE_SESSION_RULES_SIZE = 48;
constexpr int WIRE_ROUND_SIZE = 28;
constexpr int WIRE_PLAYER_STATE_SIZE = 27;
constexpr int WIRE_DECORATIONS_MAX = 8;  // records in one 0x0b batch
constexpr int WIRE_SCORE_ENTRIES = 64;
constexpr int WIRE_TEAM_RECORDS = 8;  // team records kept by a reader (m + 1 at most)
constexpr int WIRE_GAME_OVER_VALUES = 30;
constexpr int WIRE_STATS_PERSONAL = 15;
constexpr int WIRE_STATS_TEAM = 17;
constexpr int WIRE_PIECE_MAX = 200;  // bytes of a record in one 0x5d / 0x61 piece
constexpr int WIRE_PINGS_MAX = 64;

struct WireSessionRules {
    int32_t values[10];
    uint8_t bytes[7];
    int8_t difficulty;
};
int wire_WriteSessionRules(uint8_t* dst, int capacity, const WireSessionRules& m);
int wire_ReadSessionRules(const uint8_t* src, int length, WireSessionRules* out);

struct WireRound {
    uint8_t fireFlags;
    uint8_t index;
    uint32_t seed;
    int32_t pos[3];
    uint16_t yaw, pitch;
    int16_t shooter;  // 1-based
    uint16_t roundId;
    uint8_t aim;
    uint8_t speedScale;
};
int wire_WriteRound(uint8_t* dst, int capacity, const WireRound& m);
int wire_ReadRound(const uint8_t* src, int length, WireRound* out);

struct WirePlayerState {
    uint32_t reference[3];
    uint8_t flags;
    uint16_t carried;  // 1-based
    uint8_t timer, medic, spawnTime, gauge;
    int16_t hitPoints, meter2, respawnSeconds;
};
int wire_WritePlayerState(uint8_t* dst, int capacity, const WirePlayerState& m);
int wire_ReadPlayerState(const uint8_t* src, int length, WirePlayerState* out);

struct WirePerson {
    int16_t index;
    uint8_t kind;
    int16_t itemId;
    uint32_t netState;
    char name[WIRE_NAME_MAX];
    uint16_t flags;
    int32_t pos[3];
    uint32_t yaw;
    uint8_t side;
    int8_t ammoKind, charClass, skill;
    uint8_t options[6];
    uint8_t ownerSlot, linkGroup, subweaponSlot;
    int16_t ridden;  // 1-based
};
int wire_WritePerson(uint8_t* dst, int capacity, const WirePerson& m);
int wire_ReadPerson(const uint8_t* src, int length, WirePerson* out);

struct WireItem {
    int16_t slot;
    int16_t itemId;
    char name[WIRE_NAME_MAX];
    uint32_t flags;
    int32_t pos[3];
    uint32_t brokenParts;
    int16_t yaw, pitch;
    uint8_t side;
    uint16_t carrier, parent;  // 1-based
    uint8_t classState, aux;
    int32_t sync[2];
    uint8_t linkGroup, subweaponSlot;
};
int wire_WriteItem(uint8_t* dst, int capacity, const WireItem& m);
int wire_ReadItem(const uint8_t* src, int length, WireItem* out);

struct WireDecoration {
    int16_t itemId;  // 0: an empty slot, nothing more is sent
    int32_t pos[3];
    int16_t yaw, pitch;
    uint32_t brokenParts;
    uint8_t side;
    int8_t flags;
    uint8_t aux, linkGroup, subweaponSlot;
};
struct WireDecorations {
    int16_t first;
    int16_t count;
    WireDecoration records[WIRE_DECORATIONS_MAX];
};
int wire_WriteDecorations(uint8_t* dst, int capacity, const WireDecorations& m);
// A count past WIRE_DECORATIONS_MAX or below 0 fails.
int wire_ReadDecorations(const uint8_t* src, int length, WireDecorations* out);

struct WireScoreEntry {
    int8_t slot;
    int16_t person;
    int16_t a, b;
};
struct WireTeamScore {
    int16_t a, b;
    uint8_t c, d;
};
struct WireScoreList {
    uint8_t listFlags;
    int8_t count;
    WireScoreEntry entries[WIRE_SCORE_ENTRIES];
    int8_t teams;  // m: m + 1 team records follow; none when below 0
    WireTeamScore teamRecords[WIRE_TEAM_RECORDS];
};
int wire_WriteScoreList(uint8_t* dst, int capacity, const WireScoreList& m);
// Counts past the arrays fail.
int wire_ReadScoreList(const uint8_t* src, int length, WireScoreList* out);

struct WireObjectState {
    int16_t index;
    int16_t itemId;
    uint8_t exists;
    uint8_t side;
    uint16_t flags;
    uint32_t netState;
    char name[WIRE_NAME_MAX];
    uint16_t carrier, parent, ridden;  // 1-based
    int32_t pos[3];
    int16_t yaw, pitch;
    uint8_t ammoKind;
    int8_t charClass;
    uint8_t options[6];
    uint8_t ownerSlot, linkGroup, subweaponSlot;
};
int wire_WriteObjectState(uint8_t* dst, int capacity, const WireObjectState& m);
int wire_ReadObjectState(const uint8_t* src, int length, WireObjectState* out);

struct WireGameOver {
    int8_t winner;
    int16_t scores[2];
    uint8_t side;
    uint8_t row;
    char name[WIRE_NAME_MAX];
    char secondName[WIRE_NAME_MAX];
    int8_t side2;
    int16_t values[WIRE_GAME_OVER_VALUES];
};
int wire_WriteGameOver(uint8_t* dst, int capacity, const WireGameOver& m);
int wire_ReadGameOver(const uint8_t* src, int length, WireGameOver* out);

struct WireNewObject {
    int16_t index;
    int16_t itemId;
    char name[WIRE_NAME_MAX];
    uint32_t flags;
    int32_t pos[3];
    int16_t yaw, pitch;
    uint8_t side;
    uint16_t carrier, parent;
    int16_t words[7];  // w1..w7; w1, w3 and w5 travel as bytes
};
int wire_WriteNewObject(uint8_t* dst, int capacity, const WireNewObject& m);
int wire_ReadNewObject(const uint8_t* src, int length, WireNewObject* out);

struct WirePlayerStats {
    uint8_t present;  // 0: the empty payload that removes the record
    uint8_t player;
    char name[32];
    char rank[32];
    int32_t personal[WIRE_STATS_PERSONAL];
    uint8_t hasTeam;
    int8_t team;
    int32_t teamValues[WIRE_STATS_TEAM];
};
int wire_WritePlayerStats(uint8_t* dst, int capacity, const WirePlayerStats& m);
int wire_ReadPlayerStats(const uint8_t* src, int length, WirePlayerStats* out);

// 0x53, 0x5d and 0x61: a piece of a longer record. `head` holds the leading words (0x53: total and
// offset as u16; the others: version or number, total, offset as u32).
struct WirePiece {
    uint32_t key;  // 0x5d version, 0x61 session number; unused by 0x53
    uint32_t total;
    uint32_t offset;
    const uint8_t* data;  // points into the payload when read
    int length;
};
int wire_WriteStatsPiece(uint8_t* dst, int capacity, const WirePiece& m);
int wire_ReadStatsPiece(const uint8_t* src, int length, WirePiece* out);
// 0x5d and 0x61 share one layout.
int wire_WriteRecordPiece(uint8_t* dst, int capacity, const WirePiece& m);
int wire_ReadRecordPiece(const uint8_t* src, int length, WirePiece* out);

struct WirePing {
    int8_t slot;
    uint16_t ping;
};
struct WirePings {
    int count;
    WirePing records[WIRE_PINGS_MAX];
};
int wire_WritePings(uint8_t* dst, int capacity, const WirePings& m);
// A length that is no whole number of records, or more than WIRE_PINGS_MAX records, fails.
int wire_ReadPings(const uint8_t* src, int length, WirePings* out);

// 0x1c: a batch of markers (mpwire_objects.cpp).
constexpr int WIRE_MARKERS_MAX = 10;  // records in one batch (284 bytes)
constexpr int WIRE_MARKER_SIZE = 28;
struct WireMarker {
    int16_t itemId;
    int32_t pos[3];
    uint32_t yaw;  // the high half of the angle word
    uint8_t side;
    int32_t radius;
    int8_t aux;
    int32_t missionId;
};
struct WireMarkers {
    int16_t first;
    int16_t count;
    WireMarker records[WIRE_MARKERS_MAX];
};
int wire_WriteMarkers(uint8_t* dst, int capacity, const WireMarkers& m);
// A count below 0 or past WIRE_MARKERS_MAX, or records past the payload, fail.
int wire_ReadMarkers(const uint8_t* src, int length, WireMarkers* out);
