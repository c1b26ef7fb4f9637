// What the host's screens and "kqv.cfg" choose for a hosted game, handed to the server's records
// whenever a game or mission starts (the front end fills it from the settings).
#pragma once

#include <cstdint>

struct ServerHostOptions {
    int32_t connectionType = 2;      // 1 the online service, 2 LAN / internet, 4 direct
    int32_t onlineLogin = 0;         // players of an online-service game must carry a valid player id
    int32_t startDelayMinutes = 0;   // the start delay before play (0 to 3 minutes)
    char teamPasswords[4][17] = {};  // red, blue, yellow, violet: empty for an open team
    int32_t killNotices = 1;         // kill notices go to the players in a networked game
    int32_t respawnWait = 3;         // seconds a player killed soon after his last respawn waits (0 to 120)
    int32_t noWeaponDrop = 0;        // a dead player's weapons make no object
    int32_t customSkins = 0;         // any skin may be worn: no model checks
    int32_t lowPingLimit = 0;        // ms: players pinging below it are removed (0 off)
    int32_t highPingLimit = 0;       // ms: players pinging above it are removed (0 off)
    char serverName[32] = {};        // the status screen's header and the listing
    // What the online listing shows of the game besides.
    char missionTitle[64] = {};
    char password[17] = {};  // only whether one is set is listed
    char country[8] = {};
    char message[64] = {};
    int32_t allowPing = 1;
    int32_t listPlayers = 1;
    int32_t tracersOff = 0;  // the game option bits' bit 0
};

// Puts the options into the server's session settings, kill, message, model-check and status
// records.
void server_ApplyHostOptions(const ServerHostOptions& options);
