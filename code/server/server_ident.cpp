// The online-identity check of a joining player and the map's tile check values.
#include "server/server_ident.h"

#include <strings.h>

#include <cstring>

#include "net/ban.h"
#include "net/pcid.h"
#include "server/server.h"
#include "server/server_checks.h"
#include "server/server_player.h"
#include "terrain/trn.h"

// Walks a list of NUL-terminated strings taken in pairs, key then value, and copies the first
// value whose key matches without regard to case. Returns 1 on a match, otherwise 0 with the
// buffer empty. For the 5 bytes "A", NUL, "xy", NUL and key "a", keyEnd is 1, valueAt 2 and
// valueEnd 4, so "xy" is copied.
int32_t server_FindKeyValue(const uint8_t* list, int32_t length, const char* key, char* buffer, int32_t size) {
    if (buffer && size > 0) buffer[0] = 0;
    if (!list || length <= 0 || !key || !buffer || size <= 0) return 0;
    const auto* text = reinterpret_cast<const char*>(list);
    // Each string ends at its NUL or at the end of the list, never past it.
    auto end = [&](int32_t at) {
        const void* nul = std::memchr(text + at, 0, static_cast<size_t>(length - at));
        return nul ? static_cast<int32_t>(static_cast<const char*>(nul) - text) : length;
    };
    const size_t keyLength = std::strlen(key);
    for (int32_t at = 0; at < length;) {
        const int32_t keyEnd = end(at);
        const int32_t valueAt = keyEnd + 1;
        // A pair counts only with both strings ended inside the list.
        if (valueAt >= length) return 0;
        const int32_t valueEnd = end(valueAt);
        if (valueEnd >= length) return 0;
        // Lengths are compared first, so a key that is only a prefix of the wanted one, or longer
        // than it, does not match.
        if (size_t(keyEnd - at) == keyLength && strncasecmp(text + at, key, keyLength) == 0) {
            int32_t n = valueEnd - valueAt;
            // A value too long for the buffer is cut to leave room for the NUL, and the call still
            // returns 1.
            if (n > size - 1) n = size - 1;
            if (n > 0) std::memcpy(buffer, text + valueAt, static_cast<size_t>(n));
            buffer[n] = 0;
            return 1;
        }
        at = valueEnd + 1;
    }
    return 0;
}

// Sets both the player's onlineId and loginResult, clearing them first so nothing from an earlier
// check remains. SERVER_LOGIN_NONE means either that no check applies or that the id passed.
int32_t server_CheckOnlineId(ServerPlayer* p, const uint8_t* data, int32_t length) {
    if (!p) return SERVER_LOGIN_NONE;
    std::memset(p->onlineId, 0, sizeof p->onlineId);
    p->loginResult = SERVER_LOGIN_NONE;
    const ServerSettings& settings = server_State.settings;
    if (!server_IsHost() || !server_IsNetworked() || settings.connectionType != 1 || !settings.onlineLogin)
        return p->loginResult;
    // Set before the checks, so each early return below reports an invalid login with onlineId
    // still zeroed.
    p->loginResult = SERVER_LOGIN_INVALID;
    char value[128];
    if (!server_FindKeyValue(data, length, "PUBPCID", value, sizeof value)) return p->loginResult;
    // Only the keys the server has issued (non-zero) can have scrambled a player's id.
    int32_t keys[6];
    int32_t count = 0;
    for (int32_t k : server_State.pcidKeys)
        if (k != 0) keys[count++] = k;
    char id[16];
    if (pcid_Verify(value, keys, count, id, sizeof id) != 0) return p->loginResult;
    std::memcpy(p->onlineId, id, sizeof p->onlineId);
    // A banned player keeps the verified id in the record; only the result differs.
    p->loginResult = ban_ListFind(ban_State.serverList, p->onlineId) ? SERVER_LOGIN_BANNED : SERVER_LOGIN_NONE;
    return p->loginResult;
}

// Returns the event hook's result, or -1 without calling it for a null player or the host's own
// record.
int32_t server_SystemEvent(const ServerPlayer* p, int32_t code) {
    if (!p || p->hostOwn) return -1;
    return sys_CallEventHook(p->eventHook, code, 0);
}

// Gives the first two 32-bit words of the tile data, or two zeros when there is none or it is
// shorter than 8 bytes.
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
