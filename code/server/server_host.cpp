// The host's own player record at mission start.
#include <cstring>

#include "net/net.h"
#include "platform/bytes.h"
#include "server/server.h"
#include "server/server_player.h"
#include "server/server_spawn.h"
#include "weapons/wpnslots.h"

namespace {
constexpr uint8_t kHostRecordMark = 0x4;  // play flags: the record was filled for the local player
}  // namespace

// Fills record 0 with the local player's network id and name; a null name becomes an empty string,
// and without a record 0 nothing is written.
void server_InitHostPlayer(const char* name, int32_t charClass, int32_t team, const WeaponListEntry* weaponNames) {
    ServerPlayer* host = server_GetPlayer(0);
    if (!host) return;
    host->networkId = net_State.localPlayerId;
    str_Copy(host->name, sizeof host->name, name ? name : "");
    // In a networked game the record keeps the team and class it already has, and both arguments
    // are ignored.
    if (!server_IsNetworked()) {
        host->team = static_cast<uint8_t>(team);
        host->charClass = charClass;
    }
    host->playFlags |= kHostRecordMark;
    std::memset(host->weaponNames, 0, sizeof host->weaponNames);
    // A null list leaves every weapon name zeroed by the memset above.
    if (!weaponNames) return;
    for (int32_t i = 0; i < kWeaponListEntries; ++i) {
        host->weaponNames[i] = weaponNames[i];
        host->weaponNames[i].name[sizeof host->weaponNames[i].name - 1] = 0;
    }
}
