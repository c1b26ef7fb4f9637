// The hosted session's settings: the host screens fill them, the server runs by them, and the
// mission start and the local client's console read them.
#pragma once

#include <cstdint>

// The size of the server's player table.
constexpr int32_t kServerMaxPlayers = 51;

// The longest game the settings can ask for, in minutes (the time left is counted in frames).
constexpr int32_t kServerMaxTimeLimitMinutes = 10000;

struct ServerSettings {
    int32_t maxPlayers = 8;       // players besides the host's own record
    int32_t connectionSpeed = 3;  // row id of net_ConnectionSpeeds
    int32_t connectionType = 2;   // 1 the online service, 2 LAN / internet, 4 direct
    int32_t gameType = 0;
    char teamPasswords[4][17] = {};
    int32_t sessionTeam = 0;
    int32_t sessionClass = 0;
    int32_t difficulty = 0;
    int32_t sessionSlots = kServerMaxPlayers;
    uint8_t options[4] = {};  // the session record's four option flags (sent as 0x3e 0, 5, 6, 7)
    int32_t startDelayMinutes = 0;
    int32_t keepsMissionWeapons = 0;
    int32_t onlineLogin = 0;  // players of an online-service game must carry a valid player id
    // The hosted game's limits, which every mission's start hands to the win test: the kill or
    // score limit (0 none), the hold limit in minutes, the game's length in minutes (0 unlimited).
    int32_t scoreLimit = 0;
    int32_t holdLimitMinutes = 0;
    int32_t timeLimitMinutes = 0;
    int32_t numTeams = 2;
};

// The running session's settings (the server's record).
const ServerSettings& server_Settings();
// What the host's menus and start-up choose: the players besides the host's own record, the host's
// own team (0 the assignment's), and the hosted game's type, teams and limits.
void server_SetMaxPlayers(int32_t count);
void server_SetSessionTeam(int32_t team);
void server_SetHostedGame(int32_t gameType, int32_t numTeams, int32_t scoreLimit, int32_t holdLimitMinutes,
                          int32_t timeLimitMinutes);
