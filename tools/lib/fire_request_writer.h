// Shots as peers send them, for the round-firing fuzz target and its seeds. The input is an
// "ammo.def" text and a run of fire requests:
//   u32 text length L, L bytes of "ammo.def" text, then 40-byte requests, little-endian:
//     0 u8 ammunition index   1 u8 weapon kind (0 none, 1 a weapon index, 2 no spread)
//     2 u8 speed scale        3 u8 shooter's people slot (255 none)
//     4 i32 aim bits          8 u16 preset round id (0xFFFF generate)   10 u16 weapon id
//     12 i32 x, y, z (16.16), yaw, pitch (angle words)
//     32 i32 slot index handed to the reload   36 i32 round id looked up
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

constexpr size_t kFireRequestSize = 40;

struct FireRequestRecord {
    uint8_t ammo = 0, weaponKind = 0, speedScale = 0, shooter = 255;
    int32_t aim = 0;
    uint16_t presetId = 0xFFFF, weaponId = 0;
    int32_t pos[3] = {0, 0, 0};
    int32_t yaw = 0, pitch = 0;
    int32_t reloadSlot = 0, findId = 0;
};

std::vector<uint8_t> fireRequestInput(const std::string& ammoText, const std::vector<FireRequestRecord>& requests);

}  // namespace fixtures
