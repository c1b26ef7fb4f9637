// The server information at each mission start: the host rebuilds its block (a new version for the
// clients that ask); a process with a local player reads it (session_FetchServerInfo,
// client/session_info.h).
#pragma once

#include <cstdint>

// What the host puts in the session record and the server information block (their layouts:
// client/session_info.h).
struct SessionHostValues {
    int32_t maxPlayers;
    int32_t dedicated;
    int32_t networked;
    int32_t gameType;
    uint32_t mpattrib;
    const char* serverName;
    const char* missionFile;
    const char* coopName;
    const char* missionTitle;
    const char* customText;
};

// Host: the server's block rebuilt from the values and its version counted up; the server's
// mission file name (sent in every set-up stream) becomes the values' one.
void session_RebuildServerInfo(const SessionHostValues& host);
// The server information block of the values: the four entries appended; the bytes written
// (entries that do not fit are left out whole).
int32_t mission_BuildServerInfo(uint8_t* block, int32_t capacity, const SessionHostValues& host);
