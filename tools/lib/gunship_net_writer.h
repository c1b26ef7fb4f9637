// Writers of the gunship's network state payloads (layout in code/client/gunship_net.h) for
// tests and fuzz seeds.
#pragma once

#include <cstdint>
#include <vector>

namespace fixtures {

struct GunshipMotion {
    int32_t pos[3] = {};
    uint8_t angles[3] = {};  // top bytes of yaw, pitch, roll
    int32_t vel[3] = {};
    uint32_t flags = 0x4381F;
    int16_t turretYaw = 0, turretPitch = 0;
    int16_t aim[3] = {};
    bool fromClient = true;  // appends the pending self-damage
    int16_t pendingDamage = 0;
};

std::vector<uint8_t> gunshipMotionPayload(const GunshipMotion& m);
std::vector<uint8_t> gunshipTargetPayload(int32_t recordIndex);
std::vector<uint8_t> gunshipLoadoutPayload(int16_t cannonRounds, const std::vector<uint8_t>& stations);
std::vector<uint8_t> gunshipHealthPayload(int16_t hitPoints, uint16_t damageBits);

}  // namespace fixtures
