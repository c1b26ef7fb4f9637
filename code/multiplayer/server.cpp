#include "multiplayer/server.h"

#include "weapons/ord_charge.h"
#include "world/dcb.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

int32_t server_PuntLogOn = 0;
char server_ModName[16] = {};

void server_LoadTeamNames() {}

GameInfo server_GameInfo = {};
int32_t server_PlayersInPlay = 0;
int32_t server_Difficulty = 0;
// (Stand-in until the spawn places exist: the person stays where its record puts it.)
void server_PlaceAtSpawn(CharSelection*, int32_t) {}

int32_t server_LocalCharClass = 0;
// (Stand-in until the object messages exist: the host deletes the object; no client is told.)
// A network player's person takes its placed charges with it.
void server_RemoveObject(DCB* object) {
    if (object && (object->flags & DCB_PLAYER_SLOT)) ord_DetonateSatchels(object);
    dcb_Delete(object);
}
