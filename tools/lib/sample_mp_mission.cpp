#include "sample_mp_mission.h"

#include "mislist_writer.h"
#include "model_writer.h"
#include "sample_armory.h"
#include "sample_ground.h"
#include "sample_movement.h"
#include "sample_player.h"
#include "sample_units.h"

namespace fixtures {

namespace {

constexpr int32_t kMpHutId = 2300, kMpLadderId = 2330, kMpBarrelId = 3100, kMpMedkitId = 3300;
constexpr uint32_t kSampleMpNotNetworked = 0x40;  // the mission object flag
constexpr int32_t kMpTowerId = 2360;

ItemDefBlock mpMarkerDef(const char* name, int32_t id) {
    return {name,
            {{"id", std::to_string(100000 + id)},
             {"type", "marker"},
             {"attrib:", "NoTarget NoShadow"},
             {"ai_function", "null"}}};
}

// The flags' and bases' model: the sample box whose volume has its box's six planes, so that a
// person walking into it touches it.
constexpr const char* kMpTouchModel = "MPTOUCHBOX";

MdlFile mpTouchModel() {
    MdlFile f = mdl_SampleBox(1.0f, "SAMPLEBOX.TGA");
    for (MdlPart& part : f.collision.parts)
        for (MdlVolume& v : part.volumes) {
            v.planeWords = mdl_BoxPlanes(v.box);
            v.planes = static_cast<int32_t>(v.planeWords.size());
        }
    return f;
}

// A flag or base: touched through its volume, handed to the flag rules. A flag's person data keeps
// its base, where a return puts it.
ItemDefBlock mpTouchDef(const char* name, int32_t id, const char* think) {
    const bool flag = std::string(think) == "flag";
    return {name,
            {{"id", std::to_string(100000 + id)},
             {"type", "object"},
             {"attrib:", flag ? "Movecb NoTarget Aidata" : "Movecb NoTarget"},
             {"graphic", kMpTouchModel},
             {"ai_function", think},
             {"render_function", "gnrc"},
             {"hp", "0"}}};
}

// A team camp: its flag beside its base on the ground; its three spawn points stand in a row across
// the village street at `spawnX`, facing the other team's along it (+x for `dir` 1, -x for -1).
void mpAddCamp(BmsMission& m, int32_t flagId, int32_t baseId, int32_t spawnId, int32_t cx, int32_t cy, int32_t dir,
               int32_t spawnX, int32_t missionId) {
    m.items.push_back(bmsObjectAt(flagId, missionId, cx, cy, 0));
    m.items.push_back(bmsObjectAt(baseId, missionId + 1, cx - 4 * dir, cy, 0));
    const int32_t rows[3] = {48, 50, 52};
    for (int32_t i = 0; i < 3; ++i) {
        BmsObject spawn = bmsObjectAt(spawnId, missionId + 2 + i, spawnX, rows[i], 0);
        spawn.heading = static_cast<int16_t>(dir > 0 ? 90 : 270);
        m.markers.push_back(spawn);
    }
}

}  // namespace

std::vector<ItemDefBlock> sampleMpItemDefs() {
    return {
        mpMarkerDef("spawn_any", kSampleMpSpawnAny),
        mpMarkerDef("spawn_side1", kSampleMpSpawnSide1),
        mpMarkerDef("spawn_side2", kSampleMpSpawnSide2),
        mpTouchDef("blueflag", kSampleMpFlagSide2, "flag"),
        mpTouchDef("redbase", kSampleMpBaseSide1, "null"),
        mpTouchDef("bluebase", kSampleMpBaseSide2, "null"),
        // The watchtower: a breakable building that falls into its wreck and pieces when destroyed.
        {"watchtower",
         {{"id", std::to_string(100000 + kMpTowerId)},
          {"type", "building"},
          {"graphic", "SAMPLELADDER"},
          {"husk", "SAMPLEWRECK"},
          {"ai_function", "gnrc"},
          {"render_function", "gnrc"},
          {"hp", "150"},
          {"particledeath", "Effect_AirExp"},
          {"husk_sub_parts", "3"},
          {"husk_sub_part_types", "1_CHUNK_M 2_CHUNK_S 3_CHUNK_S"}}},
    };
}

BmsMission sampleMpMission() {
    BmsMission m;
    m.name = "Village";
    m.flags = kSampleMpDeathmatch | kSampleMpTeamDeathmatch | kSampleMpCaptureTheFlag;
    // The village: four huts round a square with a medical kit in its middle, two barrels, a ladder
    // up the north-east hut's wall, an armory's pickups and a watchtower that collapses when destroyed.
    const int32_t huts[4][3] = {{40, 40, 0}, {60, 40, 90}, {40, 60, 270}, {60, 60, 180}};
    for (int32_t i = 0; i < 4; ++i) {
        BmsObject hut = bmsObjectAt(kMpHutId, 100 + i, huts[i][0], huts[i][1], 0);
        hut.heading = static_cast<int16_t>(huts[i][2]);
        m.decorations.push_back(hut);
    }
    BmsObject ladder = bmsObjectAt(kMpLadderId, 104, 64, 56, 0);
    ladder.pos[2] = U / 2;  // half sunk: a person walking in grabs it
    ladder.heading = 90;
    m.decorations.push_back(ladder);
    m.items.push_back(bmsObjectAt(kMpMedkitId, 110, 50, 50, 0));
    m.items.push_back(bmsObjectAt(kMpBarrelId, 111, 46, 52, 0));
    m.items.push_back(bmsObjectAt(kMpBarrelId, 112, 54, 48, 0));
    sample_AddArmory(m, 36, 44, 113, 0);  // beside the south-west hut
    // The watchtower north of the square, over the road between the camps.
    m.decorations.push_back(bmsObjectAt(kMpTowerId, 105, 50, 66, 0));
    // Team 1's camp in the south-west, team 2's in the north-east; their players start in the
    // village street between the huts, 14 units apart and facing each other.
    mpAddCamp(m, kSampleFlagId, kSampleMpBaseSide1, kSampleMpSpawnSide1, 12, 12, 1, 43, 120);
    mpAddCamp(m, kSampleMpFlagSide2, kSampleMpBaseSide2, kSampleMpSpawnSide2, 88, 88, -1, 57, 130);
    // Free-for-all: one spawn point on each side of the village.
    const int32_t around[4][2] = {{50, 30}, {70, 50}, {50, 70}, {30, 50}};
    for (int32_t i = 0; i < 4; ++i)
        m.markers.push_back(bmsObjectAt(kSampleMpSpawnAny, 140 + i, around[i][0], around[i][1], 0));
    // The local player's person in team 1's camp for single play; a networked game leaves it out (its
    // players' persons are made at the spawn points).
    BmsObject player = bmsObjectAt(kSamplePlayerItemId, kSamplePlayerMissionId, 16, 16, 0);
    player.flags = kSampleMpNotNetworked;
    player.heading = 45;
    player.side = 1;
    m.people.push_back(player);
    // Every height so far is above the ground: it stands on the sample terrain under it (a flag,
    // base or pickup below the ground could never be touched, a hut below it never seen).
    sample_StandOnGround(m, sampleMapGround());
    return m;
}

void sample_AddMpMission(std::vector<PffWriterEntry>& entries) {
    entries.push_back({kSampleMpMissionFile, bmsFile(sampleMpMission()), false});
    entries.push_back({std::string(kMpTouchModel) + ".3DI", mdl_Write(mpTouchModel()), false});
    entries.push_back({kSampleMpMissionBank,
                       missionTextBank("Village",
                                       "Two teams fight over a village of four huts. Take the other "
                                       "side's flag to your own base, or outscore them."),
                       false});
}

}  // namespace fixtures
