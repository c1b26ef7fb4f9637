#include "server/session_start.h"

#include <cstring>

#include "engine/bytes.h"
#include "engine/util.h"
#include "platform/bytes.h"
#include "server/server_handlers.h"
#include "server/server_player.h"
#include "world/game_type.h"

namespace {

// Every string of the block is first cut to this buffer (1023 characters and the NUL).
constexpr int32_t kSessionStringMax = 1024;

// Appends one entry whole, or nothing when it does not fit.
bool session_PutEntry(uint8_t* block, int32_t capacity, int32_t* at, const char* tag, const void* value,
                      int32_t length) {
    const int32_t tagLength = static_cast<int32_t>(std::strlen(tag)) + 1;
    if (int64_t(*at) + tagLength + 4 + length > capacity) return false;
    std::memcpy(block + *at, tag, static_cast<size_t>(tagLength));
    put_u32le(block + *at + tagLength, static_cast<uint32_t>(length));
    if (length > 0) std::memcpy(block + *at + tagLength + 4, value, static_cast<size_t>(length));
    *at += tagLength + 4 + length;
    return true;
}

bool session_PutString(uint8_t* block, int32_t capacity, int32_t* at, const char* tag, const char* text) {
    char buffer[kSessionStringMax];
    util_StrCopy(buffer, text ? text : "", sizeof buffer);
    return session_PutEntry(block, capacity, at, tag, buffer, static_cast<int32_t>(std::strlen(buffer)) + 1);
}

}  // namespace

int32_t mission_BuildServerInfo(uint8_t* block, int32_t capacity, const SessionHostValues& host) {
    if (!block || capacity <= 0) return 0;
    int32_t at = 0;
    session_PutString(block, capacity, &at, "SERVERNAME", host.serverName);
    session_PutString(block, capacity, &at, "MISSIONNAME",
                      host.gameType == GAMETYPE_COOP ? host.coopName : host.missionTitle);
    uint8_t type[4];
    put_i32le(type, host.gameType);
    session_PutEntry(block, capacity, &at, "GAMETYPE", type, 4);
    session_PutString(block, capacity, &at, "CUSTOMTEXT", host.customText);
    return at;
}

void session_RebuildServerInfo(const SessionHostValues& host) {
    // The file name every joining client is told in the set-up stream (and loads from its own
    // data folder).
    str_Copy(server_State.missionFile, sizeof server_State.missionFile, host.missionFile ? host.missionFile : "");
    SrvmsgState& s = srvmsg_State;
    str_Copy(s.gameName, sizeof s.gameName, host.serverName ? host.serverName : "");
    str_Copy(s.missionTitle, sizeof s.missionTitle, host.missionTitle ? host.missionTitle : "");
    s.serverInfoLength = mission_BuildServerInfo(s.serverInfo, int32_t(sizeof s.serverInfo), host);
    ++s.serverInfoVersion;
}
