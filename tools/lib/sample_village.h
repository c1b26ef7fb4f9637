// The sample campaign's village map and its two missions.
//
// The map "village" is 2048 x 2048 units (a 4 x 4 sector map, centred on the world origin) built
// from four quadrants whose borders all lie at the plain's height, so any quadrant meets any other
// without a seam: a ring of hills (quadrant 1) round a village plain (2), a lake in a valley (3) and
// a wooded valley carrying the road (4). Heights come from seeded value noise, so the map is the same
// on every run of the builder. The surfaces mark the road, the lake's sand and bed, the pit's mud
// and the hill tops; the road also runs as a strip of cement tiles through the village.
//
// The day mission "village.bms" lays the sample mission's whole cast (people, vehicles, scenery and
// the collapsing tower, the targets, the ladder, the events) on the village plain, shifted by
// kVillageShift and stood on the village map's ground, and adds four two-storey houses
// (door, windows, stairs, an interior for each floor), a ladder to a roof, two enemy squads holding
// the houses, three squad mates, a patrol boat on the lake, a mounted gun, a transport run for a
// casualty, a start cinematic, radio dialogs and a win and a lose ending. "village_n.bms" is the
// same mission by night (environment "villagnt"). Both lie in the pack, listed as campaign 3 (the
// day, then the night) after the existing rows of "MisList.txt".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ain_writer.h"
#include "bms_writer.h"
#include "itemdef_writer.h"
#include "model_writer.h"
#include "pff_writer.h"
#include "sample_ground.h"
#include "terrain_writer.h"

namespace fixtures {

inline constexpr const char* kVillageMissionFile = "village.bms";
inline constexpr const char* kVillageNightMissionFile = "village_n.bms";
inline constexpr const char* kVillageDayEnvironment = "village";
inline constexpr const char* kVillageNightEnvironment = "villagnt";
// Where the sample mission's layout stands on the village map: its (x, y) plus this.
inline constexpr int32_t kVillageShift[2] = {150, -300};
// The plain's depth byte (20 units at the map's scale of 128) and the water's height in units.
inline constexpr int kVillagePlainByte = 40;
inline constexpr int kVillageWaterHeight = 10;
// The village street: the local row of the quadrants that carry it and its world y in the village.
inline constexpr int kVillageRoadRow = 300;
// Item ids and the mission ids of the four houses (300 to 303), the boat, the enemy and the casualty.
inline constexpr int32_t kVillageHouseId = 2370;
inline constexpr int32_t kVillageBoatId = 1230;
inline constexpr int32_t kVillageHouseMission = 300;
// The house model's part that is its door leaf (the item definition's first door, counted from 1,
// is one more).
inline constexpr int kVillageDoorPart = 3;
inline constexpr int32_t kVillageBoatMission = 310;
inline constexpr int32_t kVillageLakeMarker = 311;    // the boat's four markers on the lake: 311..314
inline constexpr int32_t kVillageEnemyMission = 320;  // the street squad 320..323, the post squad 324..327
inline constexpr int32_t kVillageCasualtyMission = 340;
inline constexpr int kVillageHouses = 4;  // the street's houses, 0..3
// The guard house (house 4, mission id 304) a few steps south of the player's start, its door in the
// wall facing him a little east of his line, with its two men of group kVillageGuardGroup (330,
// 331); the street's houses hold the men of group 7.
inline constexpr int kVillageGuardHouse = 4;
inline constexpr int32_t kVillageGuardHousePlace[2] = {214, -256};
inline constexpr int32_t kVillageGuardMission = 330;
// The ammunition crates: one behind the player's start, one on his way to the guard house's door.
inline constexpr int32_t kVillageCrateMission = 334;
inline constexpr int kVillageGuardMen = 2;
inline constexpr int8_t kVillageGuardGroup =
    14;  // a group of its own: the sample layout's ordnance soldiers are group 4
inline constexpr int16_t kVillageGuardSkill = 30;
inline constexpr int32_t kVillageGuardWatch = 6;  // the guards' search and chase range, in units
inline constexpr int8_t kVillageStreetGroup = 7;
// How far the crossing squad's men chase the player's men in the village, in units.
inline constexpr int32_t kVillageSquadChaseRange = 30;

// The depth byte of the village map at a row and column of the 1024 x 1024 depth map, the map's
// settings text and its ground.
uint8_t villageHeight(int row, int col);
TrnText villageMapSettings();
SampleGround villageMapGround();
// The centre (world x, y) of house i (0..3 the street's, kVillageGuardHouse the guard house).
void villageHousePlace(int house, int32_t* x, int32_t* y);

std::vector<ItemDefBlock> villageItemDefs();
// "VILLAGEHOUSE.3DI": a house of 8 x 8 units with two floors (walls, floor slab, roof and a flight
// of stairs as solid volumes), a door and four windows as portals to the outside, a portal between
// the floors at the stair well and an interior volume per floor.
MdlFile villageHouseModel();
BmsMission villageMission();
BmsMission villageNightMission();
AinFile villageNavGraph();
// The village's models, textures, boat parameters, missions and their text banks ("village.bin",
// "village_n.bin": title, briefing, win conditions, the cinematics' and the dialogs' texts), for the
// pack.
void sample_AddVillageEntries(std::vector<PffWriterEntry>& entries);
// The map's files, the environments, and each mission's navigation graph, cinematics, script and
// dialogs, loose in the folder; false when one cannot be written.
bool sample_AddVillage(const std::string& dir);

}  // namespace fixtures
