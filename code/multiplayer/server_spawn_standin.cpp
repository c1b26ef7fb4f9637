#include "character/organic.h"
#include "multiplayer/playerlink.h"
#include "multiplayer/server_spawn.h"
#include "world/dcb.h"

void server_InitHostPlayer() {}

void server_SpawnPlayers() {
    DCB* chosen = nullptr;
    for (int32_t i = 0; i < dcb_Arrays.peopleCount && !chosen; ++i)
        if (dcb_Arrays.people[i].def_index && dcb_Arrays.people[i].think == organic_PlayerThink)
            chosen = &dcb_Arrays.people[i];
    for (int32_t i = 0; i < dcb_Arrays.peopleCount && !chosen; ++i)
        if (dcb_Arrays.people[i].def_index) chosen = &dcb_Arrays.people[i];
    if (!chosen) return;
    chosen->flags |= DCB_PLAYER_SLOT;
    chosen->net_word = client_LocalPlayerId;
}
