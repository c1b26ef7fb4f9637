#include "multiplayer/hud_client_standin.h"

#include "character/player.h"
#include "multiplayer/server.h"
#include "world/dcb.h"

uint32_t client_GameOptionWord() { return 0; }
int32_t client_GetPing() { return 0; }
int32_t client_GetGameClock() { return -1; }
int32_t client_GetGameType() { return server_GameInfo.gameType; }
int32_t client_RosterCount() { return player_State.object ? 1 : 0; }
const HudRosterEntry* client_RosterAt(int32_t index) {
    static HudRosterEntry self;
    if (index != 0 || !player_State.object) return nullptr;
    self = HudRosterEntry{1, 0, 0, player_State.object->name, player_State.object};
    return &self;
}
