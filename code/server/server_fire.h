// Fired rounds on the server. Every shot of a hosted game passes here: the host's own weapon code
// (its player, AI soldiers, vehicles) hands a request in through client_FireRound, a client's
// message 0x03 through its handler. A request is checked against what the server knows of the
// shooter (weapon, owner, ammunition, muzzle distance); an accepted round is created in the round
// table, remembered in a ring of the 256 most recent rounds and relayed to the other in-game
// players, the rounds whose line passes nearest to a player's character first.
#pragma once

#include <cstdint>

#include "server/host_fire.h"

struct DCB;
struct RankedList;
struct ServerPlayer;

// Origin flags of a request.
constexpr uint8_t kFiredRemote = 0x1;  // rebuilt from a client's message 0x03

// One fired round handed to server_ClientFiredRound. Positions 16.16, angles 32-bit angle words.
struct FiredRoundRequest {
    ServerPlayer* player;  // the shooter's player record, null for a shooter without one (AI)
    uint8_t originFlags;
    DCB* shooter;
    uint32_t fireFlags;       // bit 0: `index` is an ammunition index; bit 1: a weapon index
    int32_t index;            // weapon (1..59) or ammunition index, by bit 0 of the fire flags
    int32_t muzzle[6];        // x, y, z, yaw, pitch, roll
    int32_t serverOrigin[6];  // remote: the shooter as the server holds it plus the message's offsets
    DCB* clientTarget;        // the object the message named; not read here
    uint16_t roundId;         // shared by all machines
    uint16_t modeWord;        // the shooter's mode word as the client reports it
    uint32_t aim;             // bit 7 aimed through a scope, bits 0-5 the recoil step
    uint8_t speedScale;       // 1/256 of the ammunition's speed; 0 and 255 full speed
    DCB* associated;          // handed to the new round
    uint32_t seed;            // the client's spread seed (remote requests; already loaded)
};

// Result codes of server_ClientFiredRound.
enum : int32_t {
    FIRED_OK = 0,
    FIRED_RISING = -2,          // the shooter is airborne and rising
    FIRED_NO_WEAPON = -3,       // the index names no weapon definition
    FIRED_AMMO_FAILED = -4,     // a round by ammunition index could not be created
    FIRED_SINGLE_PLAY = -5,     // no player record in single play: the round was created
    FIRED_NOT_CREATED = -6,     // an accepted local round could not be created
    FIRED_NO_PLAYER = -7,       // no player record in a networked game, or no round created
    FIRED_NO_PERSON = -8,       // the player has no character
    FIRED_WRONG_OWNER = -9,     // the shooter is not the player's character
    FIRED_NOT_MANNED = -12,     // an emplaced weapon fired by someone not manning an object
    FIRED_NO_CAPABILITY = -14,  // ammunition 0 for a class without capability 8
    FIRED_NO_AMMO = -15,        // the weapon slot may not fire
    FIRED_EMPTIED = -16,        // remote: the fire action emptied the slot
    FIRED_TOO_FAR = -17,        // the muzzle is too far from the shooter
    FIRED_DEAD_NOT_MANNED = -18,
    FIRED_BAD_AMMO = -19,  // an ammunition index outside the ammunition table
};

// Checks and fires one round; 0 accepted (for a remote request: its weapon actions ran), else a
// negative code above. Nothing is sent back for a refused shot.
int32_t server_ClientFiredRound(const FiredRoundRequest* request);

// Creates the round through the round table and appends it to the recent-round ring: 1, or 0 when
// the table made no round. `muzzle` is x, y, z, yaw, pitch, roll; `displacement` the shooter's
// movement during the last step.
int32_t server_AddRound(const int32_t muzzle[6], DCB* shooter, uint32_t fireFlags, int32_t index, int32_t ammoIndex,
                        uint32_t aim, int32_t speedScale, int32_t fireValue, const int32_t displacement[3],
                        DCB* associated);

// Relays the rounds made since the player's last relay: at most 12, the best by 1024 - the
// distance of the round's line from the player's character, never the player's own, as message
// 0x03 sent once (send flags 0, lifetime 0). Nothing while the player's last-relay frame is 0.
void server_SendRecentRounds(ServerPlayer* player);

// One remembered round.
struct RoundRecord {
    uint32_t stamp;     // the server frame counter when it was made
    int32_t shooter;    // 1-based people index, 0 none
    int32_t muzzle[5];  // x, y, z, yaw, pitch
    int32_t index;
    uint32_t seed;  // math_Rand3's seed just before the round was made
    uint16_t roundId;
    uint8_t fireFlags;
    uint8_t aim;
    uint8_t speedScale;
};

constexpr int32_t kRecentRounds = 256;
constexpr int32_t kRelayPerTick = 12;

struct SrvfireState {
    RoundRecord ring[kRecentRounds];
    int32_t writeIndex;  // 0..255
    int32_t fillCount;   // up to 256
    RankedList* scratch;
    int32_t requests;    // requests handed in since the reset
    int32_t lastResult;  // the last request's result
    int32_t relayed;     // rounds relayed since the reset
    DCB* remoteShooter;  // while a remote request's fire action runs: its shooter and aim value
    uint32_t remoteAim;
};
extern SrvfireState srvfire_State;
// Empties the ring and the counters and frees the scratch list (mission start).
void srvfire_Reset();

// The round id of a shot by ammunition index: the player's slot in bits 9 and up, or 0x6600
// (slot 51) for a shooter without a player, over the low 9 bits of the client's id.
uint16_t server_AmmoRoundId(const ServerPlayer* player, uint16_t roundId);
// The score of a round for a character at `at`: 1024 - the distance (whole units) of the round's
// line from it, 0 when 1024 or farther.
int32_t server_RoundScore(const RoundRecord& round, const int32_t at[3]);
