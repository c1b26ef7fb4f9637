// Writer of the auto-restart file "autores.bin", laid out from the format's offsets (not from the
// program's records): a dedicated host's file by default, other hosts, damaged texts and hostile
// sizes and counts on request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct AutoResMissionFixture {
    std::string fileName;  // at most 259 characters
    std::string title;     // at most 255 characters
    int32_t loose = 0;
};

struct AutoResFixture {
    int32_t count = -1;  // -1: the number of missions; any other value is written as it is
    uint32_t networked = 1, hosting = 1, localPlayer = 0;
    int32_t connectionType = 2;
    int32_t gameType = 0;
    int32_t maxPlayers = 9;
    std::string missionFile;  // the session's mission name (at most 35 characters)
    int32_t playerIndex = 0;  // the settings' player_index
    int32_t pilot = 0;        // the pilot reference
    int32_t dedicated = 1;
    int32_t settingsGameType = 0, settingsMaxPlayers = 8, settingsService = 2;
    int32_t killLimit = 0;         // the settings' kill (score) limit (0: none)
    int32_t timeLimitMinutes = 0;  // the settings' time limit (0: none)
    int32_t gamePort = 0;          // the settings' game port (0: the default)
    std::string gameName = "Sample server";
    std::string hostPassword;
    std::vector<AutoResMissionFixture> missions;  // at most 128
    bool unterminatedGameName = false;            // fills the game name's 32 bytes without an end
    bool unterminatedMissionName = false;         // fills the first entry's 260 bytes without an end
    int64_t sizeChange = 0;                       // bytes cut (negative) or appended (positive)
};

// The file's bytes: 241,795 unless `sizeChange` says otherwise.
std::vector<uint8_t> autoResFile(const AutoResFixture& f);

}  // namespace fixtures
