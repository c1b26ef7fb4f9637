// Writers of the fired-round message a client sends (0x03) and of the server-to-client text,
// roster and statistics messages, from their layouts: for the tests, the fuzz seeds and the tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// One fired round as the client reports it.
struct ClientShotValues {
    uint32_t fireTime = 1;
    int32_t shooter = 0;  // 0-based people index
    int32_t fireFlags = 2;
    int32_t index = 9;
    uint32_t seed = 0x1234;
    int32_t muzzle[3] = {0, 0, 0};
    uint32_t yaw = 0, pitch = 0;  // high halves
    int32_t target = -1;
    uint16_t roundId = 0x205;
    uint8_t mode = 0, aim = 0, speed = 0;
    uint16_t offsets[5] = {0, 0, 0, 0, 0};
};
std::vector<uint8_t> clientShotPayload(const ClientShotValues& v);

// 0x0f {kind, text}.
std::vector<uint8_t> textLinePayload(uint8_t kind, const std::string& text);
// 0x43 roster entry: slot, person index (255 none), name and side.
std::vector<uint8_t> rosterEntryPayload(uint8_t slot, uint8_t person, const std::string& name, uint8_t side);
// 0x4c one player's statistics (15 values, no team).
std::vector<uint8_t> playerStatsPayload(uint8_t number, const std::string& name, const std::string& rank);
// 0x53 one piece of a game-over table with one column and the rows' names.
std::vector<uint8_t> statsPiecePayload(const std::vector<std::string>& names);

}  // namespace fixtures
