// Kill, damage, destruction and item events on the host. The object and weapon code call these
// when something happens to an object; each updates the scoring (score_Event) and tells the
// in-game players with a message. Object references in messages are 16-bit indices over the whole
// object block (dcb_PersonIndex - 1).
#pragma once

#include <cstdint>

struct DCB;
struct ServerPlayer;

// Notice codes of message 0x19.
enum : int32_t {
    NOTICE_SUICIDE = 1,      // 1-3
    NOTICE_ENEMY_KILL = 4,   // 4-6
    NOTICE_TEAM_KILL = 7,    // 7-9
    NOTICE_HEAD_SHOT = 10,   // 10-12
    NOTICE_KNIFE_KILL = 13,  // 13-15 (victim flag 0x10000)
    NOTICE_ITEM_TAKEN = 20,
    NOTICE_ITEM_DROPPED = 21,
    NOTICE_OTHER_DEATH = 22,
    NOTICE_CARRIER_KILLED = 24,
    NOTICE_DROWNED = 26,
    NOTICE_DOUBLE_KILL = 32,    // 32-34 (victim flag 0x10000000)
    NOTICE_FLAG_RETURNED = 35,  // 35, 36, 37 by flag 4091, 4093, 4095
    NOTICE_REVIVED = 38,
    NOTICE_HEALED = 45,
    NOTICE_FELL = 48,
};

// Kill flags: the player's last-death flags, read by the client's death page.
enum : int32_t {
    KILLFLAG_HEAD = 1,
    KILLFLAG_KNIFE = 2,
    KILLFLAG_TEAM = 4,
    KILLFLAG_CARRIER = 8,
    KILLFLAG_SUICIDE = 16,
    KILLFLAG_ENVIRONMENT = 32,  // drowned or a fatal fall
};

// Victim flags the kill notice reads (object flags set by the round hits and the fall).
constexpr uint32_t kVictimHeadShot = 0x8000;
constexpr uint32_t kVictimKnife = 0x10000;
constexpr uint32_t kVictimFell = 0x2000000;
constexpr uint32_t kVictimDoubleHit = 0x10000000;
constexpr int32_t kWoundSeconds = 120;
constexpr int32_t kDrownedFrames = 2880;

// Message 0x19 {code, person A, person B, x, y} to the in-game players, reliably.
void server_SendNotice(int32_t code, int32_t personA, int32_t personB, int32_t x, int32_t y);
// The first code of a range plus 0, 1 or 2 from the seeded generator.
int32_t server_NoticeCode(int32_t first);

// A person died: a player's person goes to server_OnPlayerKilled; any other is told with 0x0e
// {u16 index, u16 death animation} and scored for its killer.
void server_SendDeath(DCB* person);
// A player's person died: 0x0e, respawn delay and choice lock, wound countdown, 0x4f to the
// player, the kill notice and kill flags, the medics' 0x51; a carried object is dropped.
void server_OnPlayerKilled(DCB* victim);
// Every person (without spawn protection), item and decoration (not of category 5) inside the box
// between the two corners, bounds included, gets hit points 0.
void server_KillInBox(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2);

// What the kill steps keep besides the player records: each player's last-death kill flags, the
// underwater counters the drowning notice reads, and the respawn-delay setting (seconds).
struct SrvkillState {
    int32_t killFlags[51];
    int32_t underwater[51];
    int32_t respawnDelaySetting = 3;
    int32_t killNotices = 1;  // the kill-notices setting
    int32_t deaths;           // player deaths handled since the reset
    // Per player slot: revived by a medic (the respawn then keeps the ammunition), the position
    // the revive stored (death position raised by 0.25 units), the wounded mark, the reviver.
    uint8_t revived[51];
    int32_t revivePos[51][3];
    uint8_t wounded[51];
    int32_t reviver[51];
};
extern SrvkillState srvkill_State;
void srvkill_Reset();
// A player leaves slot `slot`: its kill flags, revive and wounded marks go with it, so the next
// player in that slot is not placed at an old revive point.
void srvkill_ForgetSlot(int32_t slot);
