// The sample data's multiplayer mission "mp_village.bms" on the sample terrain: a village of four
// huts with a medical kit and an armory's pickups between two team camps, each camp with its flag,
// its base and its spawn points, and spawn points for the free-for-all games around the village. Its
// header offers it to deathmatch, team deathmatch and capture-the-flag hosts (and keeps it out of the
// single-player lists); it and its text bank "mp_village.bin" lie in the pack, where the host
// screen's scan and the mission cycle find them. Side 1's flag is the sample's flag (item 4091), a
// flag of the flag rules like side 2's: touched through the same box, taken by the other side,
// returned by its own.
#pragma once

#include <cstdint>
#include <vector>

#include "bms_writer.h"
#include "itemdef_writer.h"
#include "pff_writer.h"

namespace fixtures {

inline constexpr const char* kSampleMpMissionFile = "mp_village.bms";
inline constexpr const char* kSampleMpMissionBank = "mp_village.bin";
// The game types the mission is offered to (the ".bms" header's mission-type word).
inline constexpr uint32_t kSampleMpDeathmatch = 0x02000000u;
inline constexpr uint32_t kSampleMpTeamDeathmatch = 0x20000000u;
inline constexpr uint32_t kSampleMpCaptureTheFlag = 0x10000000u;
// Spawn markers for free-for-all games and for teams 1 and 2; side 2's flag and the two bases.
inline constexpr int32_t kSampleMpSpawnAny = 6095, kSampleMpSpawnSide1 = 6096, kSampleMpSpawnSide2 = 6097;
inline constexpr int32_t kSampleMpFlagSide2 = 4093, kSampleMpBaseSide1 = 4098, kSampleMpBaseSide2 = 4100;

std::vector<ItemDefBlock> sampleMpItemDefs();
BmsMission sampleMpMission();
// Adds "mp_village.bms" and "mp_village.bin" to the pack's entries.
void sample_AddMpMission(std::vector<PffWriterEntry>& entries);

}  // namespace fixtures
