// The hosted game's checks of its players: the positions they report (against a history of their
// last 64 accepted positions), the timing of their answers, their clock, check keys, model
// checksums, movement speed, floating, kill counts and flag carrying. A failed check punts the
// player (server_PuntPlayer) and, for most checks, kicks it and kills its person.
//
// Frames are server frames (server_State.frameCount): a client's own frame numbers order its
// reports, but the distance a report may cover is bounded by the server frames really elapsed, so
// a client that inflates its counter gains no room to move.
#pragma once

#include <cstdint>

#include "server/server_controls.h"

struct ServerPlayer;

// One reported position and the reporting client's frame number.
struct PositionReport {
    int32_t x, y, z;
    uint32_t frame;
};

// The check state of one player slot, cleared by server_ResetPlayerChecks.
struct ServerCheckRecord {
    int32_t historyIndex;  // slot of the next entry, 0..63 (the entries: ServerPlayer::history)
    int32_t historyValid;
    int32_t historyFresh;  // only the loose limits apply until 64 more reports are stored
    int32_t exempt;        // the last report came while riding, manning or touching a neighbour
    int32_t carried;       // the last report came while the person's parent moved
    uint8_t sideways, upward;
    uint32_t storedAt[64];  // the server frame each history entry was stored at
    uint32_t baseClientFrame, baseServerFrame;
    uint32_t highestFrame;  // kept until the player leaves the game
    uint32_t positionTick;  // server frame of the last report (0: none asked for)
    int32_t checkCountdown;
    int32_t charCheckPending;
    uint32_t modelCheckTick;
    uint32_t modelCheckIndex;
    uint32_t charCheckKey;
    int32_t markCountdown;
    int32_t markPhase;
    int32_t markResume;  // the decoration an unfinished full refresh resumes at
    int32_t carryCount;  // seconds carrying a flag
};

struct SrvchkState {
    ServerCheckRecord players[51];
    int32_t keyToggle;
    int32_t skinsAllowed;    // the host's skins setting: no model checksums are asked for
    int32_t bannedChanged;   // the banned lists differ from "banned.txt"
    int32_t killLimit = -1;  // team kills a player may make; -1 no limit
    // The system event hook; none is installed by the game, so punts report to nobody.
    int32_t (*eventHook)(const uint8_t* record, int32_t size);
    // Test seam: where the server's model checksums come from (null: the loaded models').
    void (*checksums)(const uint32_t** sums, int32_t* count);
};
extern SrvchkState srvchk_State;
void srvchk_Reset();

// The check record of a player of the running table; null for a null or foreign record.
ServerCheckRecord* server_CheckRecord(const ServerPlayer* player);

// Starts (or repeats) a clock probe: 0x40 {u32 probe id}.
void server_StartClockProbe(ServerPlayer* player);
// Every 310 frames: the weapon-table and the ammunition-table check keys in turn.
void server_SendCheckKeys();
// Once a second: the flag-carry limit, team kills against the kill limit and suicides.
void server_CheckCarryAndKills();
// From the per-player update: floating and movement speed.
void server_CheckMovementSpeed(ServerPlayer* player);

// Once per server frame: the timing checks, the batches of check requests.
void server_CheckPositions();
// Clears the check state; with keepClock 0 also the clock probe and the highest frame.
void server_ResetPlayerChecks(ServerPlayer* player, int32_t keepClock);
// Judges and stores one report. 0 when stored or ignored (a dead person's reports are kept unjudged
// and do not move the body: it stays where it fell), the punt code when it failed.
int32_t server_ApplyPosition(ServerPlayer* player, const PositionReport& report);
// Per received packet: the distance over the player's second send interval.
void server_CheckMovement(ServerPlayer* player);
// Handlers of 0x3d {s16 dx, dy, dz}, 0x3e {u32 frame; s32 x, y, z}, 0x40 {u32 first; u32 sums[]}.
void server_OnPositionOffset(void* player, const uint8_t* payload, int length);
void server_OnFullPosition(void* player, const uint8_t* payload, int length);
void server_OnModelChecksums(void* player, const uint8_t* payload, int length);
// A HUD mark: its type (-1: the object shows none), colour and flags (bit 0 dead or destroyed, bit 4
// from a full refresh or a spawn point).
struct HudMark {
    int32_t type, colour, flags;
};
struct DCB;
HudMark server_ClassifyHudMark(const DCB* object);
// The player's HUD marks (every 32 frames from server_CheckPositions): a full refresh while its
// play flag bit 0 is set, the spawn points, a quarter of the other items, and in single play a
// quarter of the people; flag carriers in game types 8 and 9.
void server_SendHudMarks(int32_t slot);

// The airborne count the floating check reads (the air steps the character update counts).
int32_t server_CountAirborne(ServerPlayer* player);
void server_ClearAirborne(ServerPlayer* player);

// Hands the system event hook {u32 44, handle, code, value, 0...}; 0 when it answered 0 or more,
// -1 without a hook or when it refused.
int32_t sys_CallEventHook(int32_t handle, int32_t code, int32_t value);

// The host's ban of a player: server_BanPlayer (server/server_controls.h).
// Writes "banned.txt" when the lists changed: one "%20s   \"%s\"\n" line per entry.
void server_WriteBannedList();
// Whether the address or name is in the banned lists ("?" stands for no name and matches none).
bool server_IsBanned(uint32_t address, const char* name);
// One line of "banned.txt" as its words: "a.b.c.d" and a name ("?" when missing or 16 characters
// or longer). False once the lists hold 512 entries (the line is not stored).
bool server_ReadBanLine(int32_t count, const char* const* tokens);
// Empties the banned lists and reads them from the bytes of a "banned.txt": lines whose first word
// begins with "/" are skipped; reading stops at 512 entries with one log line. The entries read.
int32_t server_ReadBannedText(const char* text, int32_t length);
// The same from the file (no file: empty lists).
int32_t server_ReadBannedFile();
// A text from a peer made safe for a log line or a quoted field: quotes, CR, LF and other control
// characters become '_'; at most capacity - 1 bytes. The destination, always terminated.
char* server_CleanText(char* dest, int32_t capacity, const char* text);
