/*
 * Reports login result 0 for any input and reads the map's two check values from the start of its
 * tile data.
 */
#include "multiplayer/server_standin.h"

#include "multiplayer/server_player.h"
#include "platform/bytes.h"
#include "terrain/trn.h"

#include <cstdio>
#include <cstring>

int32_t server_CheckOnlineId(const uint8_t*, int32_t) { return 0; }

void server_MapChecks(uint32_t checks[2]) {
    void* data = nullptr;
    int32_t size = 0;
    trn_GetMpTileData(&data, &size);
    checks[0] = checks[1] = 0;
    // Two 4-byte values are copied, so a block under 8 bytes leaves both 0.
    if (data && size >= 8) {
        std::memcpy(&checks[0], data, 4);
        std::memcpy(&checks[1], static_cast<uint8_t*>(data) + 4, 4);
    }
}
