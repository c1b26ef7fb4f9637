// The host's player record of a person, as the game subsystems and the host's own client reach it:
// the record's weapons, ammunition, loadout and class.
#pragma once

#include <cstdint>

struct DCB;
struct PoolSet;
struct ServerPlayer;
struct WeaponBlock;

// The in-use player record whose person the character is, or null (then the local pool set is used).
ServerPlayer* server_FindPlayerByDcb(const DCB* object);
// A player record's pool set and weapon block (null for a null record).
PoolSet* server_PlayerPools(ServerPlayer* player);
WeaponBlock* server_PlayerBlock(ServerPlayer* player);
// A player record's loadout (a NUL-separated list of weapon names, 600 bytes) and character class
// (null and 0 for a null record).
const char* server_PlayerLoadout(const ServerPlayer* player);
int32_t server_PlayerCharClass(const ServerPlayer* player);
