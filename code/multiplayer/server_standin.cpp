#include "multiplayer/server_standin.h"

#include "multiplayer/server_player.h"
#include "platform/bytes.h"
#include "terrain/trn.h"

#include <cstdio>
#include <cstring>

int32_t server_CheckOnlineId(const uint8_t*, int32_t) { return 0; }

bool server_ReadBanLine(const char* line, uint32_t* address, char* name, int32_t nameCapacity) {
    if (!line || !address || !name || nameCapacity <= 0) return false;
    unsigned a = 0, b = 0, c = 0, d = 0;
    char word[64] = {};
    *address = 0;
    name[0] = 0;
    if (std::sscanf(line, "%u.%u.%u.%u %63s", &a, &b, &c, &d, word) >= 4 && a < 256 && b < 256 && c < 256 && d < 256) {
        *address = a | b << 8 | c << 16 | d << 24;
    } else {
        std::sscanf(line, "%63s", word);
    }
    str_Copy(name, static_cast<size_t>(nameCapacity), word);
    return *address != 0 || name[0] != 0;
}

void server_LeaveUnit(ServerPlayer* player) {
    if (player) player->unit = nullptr;
}

void server_MapChecks(uint32_t checks[2]) {
    void* data = nullptr;
    int32_t size = 0;
    trn_GetMpTileData(&data, &size);
    checks[0] = checks[1] = 0;
    if (data && size >= 8) {
        std::memcpy(&checks[0], data, 4);
        std::memcpy(&checks[1], static_cast<uint8_t*>(data) + 4, 4);
    }
}
