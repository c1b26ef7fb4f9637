// Mission object loading: a ".bms" mission file becomes the objects of the DCB arrays, the marker
// paths, the group table, the areas and the location boxes.
//
// ".bms" layout (little-endian, read field by field; every count and length is checked against
// the file before anything is read):
//   0      616 bytes   MissionHeader (fields below)
//   616    info1       information block 1 (length int16 at header 578)
//   next   info2       information block 2 (length int16 at header 582)
//   next   176 x n     MissionObject records: items, decorations, markers, people (counts 164..176)
//   next   17408       128 marker paths of 136 bytes: int32 flags, int32 count, 32 x int32 marker index
//   next   2048        64 group records of 32 bytes: int32 status, int32 unused, int32 A, int32 B, 16 unused
//   next   640         32 records of 20 bytes, skipped
//   next   32 x areas  MissionArea records (area count int16 at header 576)
//   next   12+24E+32T+32A  event block: int32 E, T, A, then the records (read by event_Load)
//   next   4           int32 box count N
//   next   36 x N      MissionBox: int32 min x, y, z, max x, y, z (16.16), int32 kind, 8 bytes value
//
// MissionHeader: 0 "BMS"; 3 int8 version (17 or higher loads; the header readers want exactly 17);
// 4 char[64] mission name; 68 char[16] terrain settings name; 84, 116 uint8; 88 char[28] the gunship's
// loadout name (".ldo" appended; empty for the built-in loadout); 132 int32 terrain word
// (1 jungle, 2 arctic, else desert); 136 uint32 mission flags; 148-160 four int32 words; 164, 168,
// 172, 176 int32 item, decoration, marker and people counts; 220 char[32] second terrain name;
// 252, 256 int32 wind direction and speed; 555 uint8 rating divisor; 556 uint8 rating factor;
// 572 float; 576 int16 area count; 578, 582 int16 information block lengths.
//
// MissionObject (176 bytes): 0 item id; 4 name number; 8 mission id; 12 flags; 16 position x, y, z;
// 28 radius (whole units); 32, 34 int16 skills; 36, 40 percentages; 44, 48 distances; 52 int16
// heading; 54 int16 pitch; 56 int16 start heading; 58-64 int16 delays 1-4; 66 byte option; 67 side;
// 68 most players; 69 fewest players; 70, 71 byte options; 72 int8 group; 73 order kind; 74 order
// value; 75 int8 view angle; 76 int8 script word; 84 int32 delay 5; 88 waypoint id; 97 int32
// waypoint word; 109 char[8] AI name; 117 char[31] marker name; 149 link number; 150 mission byte
// 1; 152 int16 waypoint link; 156 distance; 160 goal id; 168 mission byte 4.
#pragma once

#include <cstddef>
#include <cstdint>

struct DCB;
struct TextBank;

constexpr int32_t kMissionHeaderSize = 616;
constexpr int32_t kMissionObjectSize = 176;
constexpr int32_t kMarkerPaths = 128;
constexpr int32_t kMarkerPathSize = 136;
constexpr int32_t kMarkerPathLength = 32;
constexpr int32_t kGroups = 64;
constexpr int32_t kGroupRecordSize = 32;
constexpr int32_t kSkippedRecords = 32;
constexpr int32_t kSkippedRecordSize = 20;
constexpr int32_t kMissionAreaSize = 32;
constexpr int32_t kMissionBoxSize = 36;
constexpr uint32_t kMissionCrcNone = 0xCCCCCCCCu;
constexpr int32_t kMissionVersion = 17;
constexpr int32_t kMissionHeaderLoadout = 88;  // the loadout name's field and its size
constexpr int32_t kMissionLoadoutName = 28;

// Item ids the loader treats specially.
enum : int32_t {
    MISSION_START_PLACE = 5305,  // the local player's start place in single player
    MISSION_WAYPOINT = 6005,
    MISSION_AREA = 6006,
    MISSION_NAMED_MARKER = 6088,
};

// MissionObject flags.
enum : uint32_t {
    MOBJ_MIN_PLAYERS = 0x10,     // only in a networked game of at least `fewest` players
    MOBJ_MAX_PLAYERS = 0x20,     // left out of a networked game above `most` players
    MOBJ_NOT_NETWORKED = 0x40,   // left out of a networked game
    MOBJ_NETWORK_ONLY = 0x80,    // left out of a game that is not networked
    MOBJ_ALERT_START = 0x20000,  // person starts with class state 0x14000000, orders 1.0
    MOBJ_NO_HIT_POINTS = 0x200000,
    MOBJ_WAYPOINT_FLAG = 0x400000,
};

struct MissionHeader {
    char magic[3];
    int8_t version;
    char name[64];
    char terrain[16];
    uint8_t byte84, byte116;
    char loadout[kMissionLoadoutName];
    int32_t terrainWord;
    uint32_t flags;
    int32_t words148[4];
    int32_t itemCount, decorationCount, markerCount, peopleCount;
    char terrain2[32];
    int32_t windDirection, windSpeed;
    uint8_t ratingDivisor, ratingFactor;
    float characterValue;
    int16_t areaCount, info1Length, info2Length;
    uint8_t raw[kMissionHeaderSize];  // the bytes as read, for the fields other subsystems read
};

struct MissionObject {
    int32_t itemId, nameNumber, missionId;
    uint32_t flags;
    int32_t pos[3];
    int32_t radius;
    int16_t skills[2];
    int32_t percentages[2];
    int32_t distance44, distance48;
    int16_t heading, pitch, startHeading;
    int16_t delays[4];
    uint8_t byteOption, side;
    int8_t mostPlayers, fewestPlayers;
    uint8_t byteOptions[2];
    int8_t group;
    uint8_t orderKind, orderValue;
    int8_t viewAngle, scriptWord;
    int32_t delay5;
    int32_t waypointId;
    int32_t waypointWord;
    char aiName[9];
    char markerName[32];
    uint8_t linkNumber, missionByte1;
    int16_t waypointLink;
    int32_t distance156;
    int32_t goalId;
    uint8_t missionByte4;
};

struct MarkerPath {
    int32_t flags;  // 0x1: a path of one marker
    int32_t count;
    int32_t markers[kMarkerPathLength];
};

struct GroupState {
    int32_t status;
    int32_t total;
    int32_t alive;
    int32_t valueA, valueB;
    int32_t recount;
    int32_t missionWords[4];
};
// The mission events' group orders: a group's alert status (0 calm, 1 cautious, 2 alerted) and its
// speed (missionWords[0], 16.16 units a second). Nothing for a group outside 0..kGroups-1.
void world_SetGroupStatus(int32_t group, int32_t status);
void world_SetGroupSpeed(int32_t group, int32_t speed);

struct MissionArea {
    uint8_t raw[kMissionAreaSize];
};

struct MissionBox {
    int32_t min[3], max[3];
    int32_t kind;
    uint8_t value[8];
};

// What the mission file brought (header, marker paths, groups, areas, boxes) and the loader's
// outputs are world_State's (world/world_state.h).

// The loader's error box until start-up installs the program's message box: one error-log line,
// "<caption>: <text>".
void world_LogErrorBox(const char* caption, const char* text);
// Where the loader's "Error" boxes go from now on (start-up installs the program's message box).
void world_SetErrorBox(void (*show)(const char* caption, const char* text));

// Parses the 616 header bytes field by field.
void world_ParseMissionHeader(const uint8_t* bytes, MissionHeader* out);
// Parses one 176-byte record field by field.
void world_ParseMissionObject(const uint8_t* bytes, MissionObject* out);
// Binary yaw of a heading in degrees (0 along +y): ((90 - h) * 65536 / 360) * 65536, wrapping.
int32_t world_HeadingToYaw(int32_t degrees);

// Checks a mission file: CRC-32 of the whole file (0xCCCCCCCC and "_crcfail.txt" when it cannot
// be loaded), header magic and version, and an "Error" box per count over its limit. 1 when the
// header is acceptable. viaCLibrary reads from disk, else through the file layer.
int world_CheckMissionFile(const char* path, int viaCLibrary);
// The same on a file image in memory.
int world_CheckMissionImage(const uint8_t* file, size_t size);
// Clears the world and loads the whole file into the object arrays and tables. 1 on success; 0
// when the file is missing, the header is wrong or the file is shorter than its counts say (the
// world is left cleared then).
int world_LoadMissionObjects(const char* path, int viaCLibrary);
int world_LoadMissionImage(const uint8_t* file, size_t size);
// Finishes every loaded object once terrain and models are ready.
void world_BindLoadedObjects();
// Builds one object from one record; the slot stays zeroed when the record is filtered out.
void dcb_CreateFromMission(DCB* slot, const MissionObject* record, const TextBank* bank);
// Clears every array, pool and table of the object world.
void world_ClearAll();
uint32_t world_GetMissionCrc();

// Header and information readers of the menus: 1 when the magic is "BMS" and the version exactly
// 17, else the buffers are zeroed and 0 returned. The information blocks go into the two buffers
// of the given capacities; a block longer than its buffer fails the read.
int world_ReadMissionHeader(const char* path, uint8_t header[kMissionHeaderSize]);
int world_ReadMissionHeaderFile(const char* path, uint8_t header[kMissionHeaderSize]);
int world_ReadMissionInfo(const char* path, uint8_t header[kMissionHeaderSize], uint8_t* block1, size_t capacity1,
                          uint8_t* block2, size_t capacity2);
int world_ReadMissionInfoFile(const char* path, uint8_t header[kMissionHeaderSize], uint8_t* block1, size_t capacity1,
                              uint8_t* block2, size_t capacity2);

// Marker `i` of marker path `path`: null when the path, the position or the marker index is
// outside what was loaded.
DCB* world_MarkerPathEntry(int32_t path, int32_t i);

void world_InitGroupCounts();
void world_CountGroupMembers();
void world_SetGroupStatus0(int32_t group);
void world_SetGroupStatus1(int32_t group);
void world_SetGroupStatus2(int32_t group);
// Writes the object report under the given name (first 15 characters, extension ".nfo"). 1 when
// written.
int world_WriteObjectReport(const char* fileName);
double world_GetMissionScore();
