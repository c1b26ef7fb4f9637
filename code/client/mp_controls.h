// The multiplayer client and server calls the game commands and the console use (through the
// program's game-command record): the start delay, the client's send call (which also keeps the
// last messages in a bounded outgoing list that tests and tools read), the packers the commands use
// and the console hooks. The host's operator commands are the server's (server/server_controls.h).
#pragma once

#include <cstdint>

#include "server/server_controls.h"

// Ticks left of the multiplayer start delay; 0 none. A pure client reads the timer of message
// 0x05; a host its own countdown, client_StartDelay.
int32_t client_GetStartDelay();
extern int32_t client_StartDelay;

// One message handed to the client's sender.
struct ClientMessage {
    int32_t type;
    int32_t flags;
    int32_t lifetime;
    int32_t size;
    uint8_t data[1024];
};
constexpr int32_t kClientOutgoingMax = 64;
extern ClientMessage client_Outgoing[kClientOutgoingMax];
extern int32_t client_OutgoingCount;
void client_ClearOutgoing();

// Queues a message on the client's connection (msg_Queue's result: 0 queued, -1 refused; a
// payload above 640 bytes is refused) and records it in the outgoing list while that has room.
int32_t client_Send(int32_t type, const void* data, int32_t size, int32_t flags, int32_t lifetime);
// Packers: write into out[capacity] and answer the bytes written (0 when it does not fit).
int32_t client_PackString(uint8_t* out, int32_t capacity, const char* text);
int32_t client_PackByteString(uint8_t* out, int32_t capacity, uint8_t value, const char* text);
int32_t client_PackShort(uint8_t* out, int32_t capacity, int16_t value);
struct DCB;
int32_t client_PackDcbIndex(uint8_t* out, int32_t capacity, const DCB* person);

// The client's console hook: non-zero when taken (a host without a local player: server_ConsoleCommand).
int32_t client_ConsoleCommand(const char* line);
// The console's operator line: matched against the server's command-word records (message 0x26);
// 1 when it matched and message 0x04 was queued, 0 when no record matched.
int32_t client_SendCommandWord(const char* line);
// Operator requests: appended to the outgoing list with the request as the type.
void client_SendOperator(int32_t request, int32_t a, int32_t b);
// The emote menu's choice (1 to 9): message 19 with the number as a 16-bit value; the server plays
// it to the players in the game as the person's voice cue.
constexpr int32_t kClientEmoteMessage = 19;
void client_SendEmote(int32_t emote);
// The weapon-choice command: networked, when no index is negative, asks the server to reload the
// player's weapons from its weapon-name list (message 0x16); in single play it opens or closes the
// loadout overlay instead.
void client_SendWeaponChoice(int32_t a, int32_t b, int32_t c);
// Co-operative game (after the mission the prompt keys load saves as in single player).
extern int32_t client_Coop;
// The player-list page of the client (0..2) and its column (0, 1).
extern int32_t client_PlayerListPage;
extern int32_t client_PlayerListColumn;
// The developer requests of the game commands, each reliable: kind 0 asks to vanish or come back
// (0x38 {1 unless hidden, 0}), kind 1 the held form of it (0x38 {v, v}, v 0 when hidden and the
// local person is held, else 1), kind 2 a warp (0x3b {value}), kind 3 a kill (0x41 {value}).
void client_SendDevRequest(int32_t kind, uint32_t value);
