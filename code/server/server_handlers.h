// The server's handlers of client messages: the 60-entry table, what each handler keeps between
// messages, and the pure rules the tests check on their own (the fire-rate limit, text kinds).
//
// Every handler reads its payload through wire_ReadClient (wire/mpwire_client.h): a payload
// shorter than its layout is dropped and counted. The sender is always the connection's record;
// an index in a payload that names another player's person is refused.
#pragma once

#include <cstdint>

struct MsgHandler;
struct ServerPlayer;

constexpr int32_t kServerHandlerEntries = 60;
constexpr int32_t kServerFireMissionSlots = 16;
constexpr int32_t kServerIdListEntries = 64;
constexpr int32_t kServerSessionRecordSize = 176;
constexpr int32_t kServerInfoBlockMax = 512;
constexpr int32_t kServerDropsPerSecond = 8;
// Messages one player may have relayed to the others per second (person codes, tags, markers,
// part states, reloads): a flood from one client must not fill everyone's queues.
constexpr int32_t kServerRelaysPerSecond = 32;

// What a handler keeps per player record beyond the record itself; cleared whenever the slot is
// found holding another connection (see srvmsg_Extra).
struct ServerPlayerExtra {
    uint32_t networkId;
    uint32_t joinTick;
    uint32_t highestReport;  // 0x34: the highest client clock report
    uint8_t clientAhead;     // 0x37 sets it, 0x03 clears it
    uint8_t checkPending;    // 0x1c clears it
    uint8_t waiting;         // 0x08 clears it
    uint8_t medicCalled;     // 0x2e: the call was made
    uint32_t dropWindowStart;
    int32_t dropsInWindow;  // 0x0f and 0x18 objects made in the current second
    uint32_t relayWindowStart;
    int32_t relaysInWindow;  // messages relayed for the player in the current second
};

struct ServerFireMission {
    int32_t person;  // 0-based person index of the requester
    int32_t x, y;
    int32_t countdown;  // frames; the slot is free at 0
};

struct ServerIdEntry {
    uint16_t id;
    uint16_t person;
    uint8_t team;
    uint8_t used;
};

struct SrvmsgState {
    ServerPlayerExtra extra[51];
    ServerFireMission fireMissions[kServerFireMissionSlots];
    int32_t markedPoint[2];
    int32_t markedCountdown;
    ServerIdEntry idList[kServerIdListEntries];
    // Ping limits in ms (0: off).
    int32_t lowPingLimit;
    int32_t highPingLimit;
    int32_t noWeaponDrop;  // the session's switch: dropped weapons make no object
    // The records the 0x39 and 0x33 answers hand out in pieces.
    uint32_t sessionNumber;
    uint8_t session[kServerSessionRecordSize];
    uint32_t serverInfoVersion;
    uint8_t serverInfo[kServerInfoBlockMax];
    int32_t serverInfoLength;
    // The hosted game's name and mission title as last published; each mission's start hands them
    // to the game information record.
    char gameName[32];
    char missionTitle[64];
    // Malformed or refused messages, and the last line said about one.
    uint32_t dropped;
    uint32_t refused;
    char lastDrop[128];
    // The last fire-rate judgement (0x03): frames and the percentage against its limit.
    uint32_t lastServerFrames;
    uint32_t lastClientFrames;
    int32_t lastPercent;
    int32_t lastLimit;
    // The server's per-weapon availability (0 never, 1 always, 2 only in the set-up condition);
    // every weapon is available until it is set.
    uint8_t availabilitySet;
    uint8_t weaponAvailability[60];
    // The named sound set a medic call plays at the caller (0x31); empty: none.
    char medicSound[24];
};
extern SrvmsgState srvmsg_State;
void srvmsg_Reset();

// The server's message table: 60 entries for types 3..0x41 in the table's order, empty entries
// with a null handler, ended by an entry with a null name.
const MsgHandler* server_HandlerTable();
// The handler extras of a record (cleared when the slot now holds another connection); null for a
// record outside the table.
ServerPlayerExtra* srvmsg_Extra(const ServerPlayer* player);

// The fire-rate rule: the highest allowed percentage after `serverFrames` frames of watching
// (150 up to 620 frames, falling linearly to 103 at 4340 and staying there), and the percentage
// counted (0 up to 620 frames).
int32_t server_FireRateLimit(uint32_t serverFrames);
int32_t server_FireRatePercent(uint32_t serverFrames, uint32_t clientFrames);
// The kind a text of `kind` from a player of `team` is sent as: a client's kind other than
// 0, 2, 4, 5 reads as 0; kinds 4 and 5 reach only the sender's own team.
int32_t server_TextKind(int32_t kind, int32_t team, bool hostOwn);
// The frames a client must wait after a round before its next (the weapon's fire cycle; none for
// ammunition, fire flags bit 0).
uint32_t server_FireDelay(int32_t fireFlags, int32_t index);
// A weapon's availability on this server (1 for every weapon until set; 0 outside the table), and
// its setting from 60 values (null: every weapon available; a value outside 0..2 reads as 1).
int32_t server_WeaponAvailability(int32_t index);
void server_SetWeaponAvailability(const int32_t values[60]);

// Restarts the player's movement history at its person's position: the first entry's frame is the
// client frame - 1 (0 for frame 0), the counters start again.
void server_RestartHistory(ServerPlayer* player, uint32_t clientFrame);

// The handlers (context: the sender's ServerPlayer).
void server_CheckFireRate(void* player, const uint8_t* payload, int length);
void server_OnClockEcho(void* player, const uint8_t* payload, int length);
void server_OnSetupRequest(void* player, const uint8_t* payload, int length);
void server_OnLoadedWaiting(void* player, const uint8_t* payload, int length);
void server_OnMissionLoaded(void* player, const uint8_t* payload, int length);
void server_OnObjectEvent(void* player, const uint8_t* payload, int length);
void server_OnText(void* player, const uint8_t* payload, int length);
void server_OnRespawned(void* player, const uint8_t* payload, int length);
void server_ProcessClientRequestRespawn(void* player, const uint8_t* payload, int length);
void server_ObjectResync(void* player, const uint8_t* payload, int length);
void server_FireMissionRequest(void* player, const uint8_t* payload, int length);
void server_OnDropObject(void* player, const uint8_t* payload, int length);
void server_OnDropWeapon(void* player, const uint8_t* payload, int length);
void server_OnPersonCode(void* player, const uint8_t* payload, int length);
void server_OnCharChecksum(void* player, const uint8_t* payload, int length);
void server_OnClassChange(void* player, const uint8_t* payload, int length);
void server_OnPickUpWeapon(void* player, const uint8_t* payload, int length);
void server_OnMarkPoint(void* player, const uint8_t* payload, int length);
void server_OnVoiceCue(void* player, const uint8_t* payload, int length);
void server_OnMuteToggle(void* player, const uint8_t* payload, int length);
void server_CheckGameCrc(void* player, const uint8_t* payload, int length);
void server_CheckAmmoCrc(void* player, const uint8_t* payload, int length);
void server_OnTagText(void* player, const uint8_t* payload, int length);
void server_OnMapMarker(void* player, const uint8_t* payload, int length);
void server_OnWeaponChoice(void* player, const uint8_t* payload, int length);
void server_OnPartState(void* player, const uint8_t* payload, int length);
void server_OnPlayerInfoRequest(void* player, const uint8_t* payload, int length);
void server_OnOwnInfoRequest(void* player, const uint8_t* payload, int length);
void server_OnTextCommand(void* player, const uint8_t* payload, int length);
void server_OnReload(void* player, const uint8_t* payload, int length);
void server_OnObjectQuery(void* player, const uint8_t* payload, int length);
void server_OnIdQuery(void* player, const uint8_t* payload, int length);
void server_OnStatsRequest(void* player, const uint8_t* payload, int length);
void server_OnPing(void* player, const uint8_t* payload, int length);
void server_OnGameInfoRequest(void* player, const uint8_t* payload, int length);
void server_MedicRequest(void* player, const uint8_t* payload, int length);
void server_ChangeLoadout(void* player, const uint8_t* payload, int length);
void server_OnPong(void* player, const uint8_t* payload, int length);
void server_OnFreeSlotsRequest(void* player, const uint8_t* payload, int length);
void server_OnServerInfoRequest(void* player, const uint8_t* payload, int length);
void server_OnClientTime(void* player, const uint8_t* payload, int length);
void server_OnByteList(void* player, const uint8_t* payload, int length);
void server_OnClientAhead(void* player, const uint8_t* payload, int length);
void server_OnSessionInfoRequest(void* player, const uint8_t* payload, int length);
