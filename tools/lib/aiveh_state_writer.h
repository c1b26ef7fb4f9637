// Writers of the AI vehicles' network state payloads (codes 1, 11 and 12) and of the AI words of the
// 1460-byte object save record, for tests and fuzz seeds.
#pragma once

#include <cstdint>
#include <vector>

namespace fixtures {

// Code 11: position (relative to the map's origin) and velocity as compact16 values, the rest bytes.
struct AivehMotion {
    int32_t pos[3] = {};
    uint8_t angles[3] = {};  // top bytes of yaw, pitch, roll
    int32_t vel[3] = {};
    uint8_t turret[2] = {};  // top bytes of the turret yaw and pitch
    uint8_t state = 0, nextState = 0;
};
std::vector<uint8_t> aivehMotionPayload(const AivehMotion& m);
// Code 12: the position alone.
std::vector<uint8_t> aivehPositionPayload(const int32_t pos[3]);
// Code 1: the target's 0-based object index, -1 none.
std::vector<uint8_t> aivehTargetPayload(int32_t index);

// The save record's AI words that matter most; everything else stays 0.
struct AivehSaveWords {
    int32_t state = 0, nextState = 0, homeState = 0, period = 16;
    int32_t target = 0;  // 1-based object index, 0 none
    int32_t ropeExtent[2] = {};
    int32_t side[8] = {};
    uint32_t manoeuvre = 0;  // written to the two halves at 1284 and 1286
};
std::vector<uint8_t> aivehSaveRecord(const AivehSaveWords& w);

}  // namespace fixtures
