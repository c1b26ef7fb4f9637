// Writer of game recordings ("kqvrc%0.3i.rcf") for tests, fuzz seeds and the sample data: the
// 68-byte header (player name, face, face kind, mission file, progress, GPS option) and 20-byte
// command records (command, tick, param1, param2, param3), little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct RecCommand {
    uint32_t command;  // number, with 0x80000000 the alternate bit
    int32_t tick;
    int32_t param1 = 0, param2 = 0, param3 = 0;
};

struct Recording {
    std::string playerName = "Player";  // up to 15 characters are written
    int32_t face = 0;
    int32_t faceKind = 0;
    std::string missionFile;  // up to 35 characters are written
    int32_t progress = 0;
    int32_t gpsIcons = 0;
    std::vector<RecCommand> commands;
    int32_t shortLast = 0;  // 1..19: that many bytes of one more record end the file
};

std::vector<uint8_t> makeRecording(const Recording& r);
bool writeRecording(const std::string& path, const Recording& r);

}  // namespace fixtures
