/*
 * Builds breakable sample objects as three pieces tied together only by names and numbers: item
 * definitions, the model used for their wrecks, and the objects placed in a mission. The
 * definitions refer to the model as SAMPLEWRECK, so the pack entry must keep that name. An object
 * is placed under its definition's id less 100000, so 103110 is placed as 3110; a change on one
 * side needs the same change on the other. The pieces share no state and can be added in any
 * order.
 */
#include "sample_wrecks.h"

#include "model_writer.h"
#include "sample_units.h"

namespace fixtures {

namespace {

constexpr int32_t kWreckParts = 5;

}  // namespace

MdlFile sampleWreckModel() {
    MdlFile f = mdl_SampleBox(0.5f, "SAMPLEBOX.TGA");
    // Only the first level is kept, so the part changes below cover every level the model has
    // left.
    f.levels.resize(1);
    MdlRenderModel& rm = f.levels[0];
    rm.segmentCount = kWreckParts;
    // Groups the box already has stay as they are and the added ones copy its first, so the box
    // must come with at least one group.
    rm.segmentGroups.resize(kWreckParts, rm.segmentGroups[0]);
    // The box's own pivots are dropped first, which leaves exactly one for each part, at x 0, 1,
    // 2, 3 and 4.
    rm.pivots.clear();
    for (int32_t i = 0; i < kWreckParts; ++i) rm.pivots.push_back({static_cast<float>(i), 0.5f, 0.0f});
    f.points.push_back({0, 0, 2 * U, 0, "DEAD"});
    f.points.push_back({U, 0, U, 0, "FIRE"});
    f.points.push_back({-U, 0, U, 0, "FIRE"});
    return f;
}

std::vector<ItemDefBlock> sampleWreckItemDefs() {
    // Shared by the three definitions that have a husk. It lists four types, the number their
    // husk_sub_parts gives, so the two change together.
    const std::pair<std::string, std::string> parts = {"husk_sub_part_types", "1_CHUNK_S 2_CHUNK_M 3_WHEEL 4_ROCK_S"};
    return {
        {"fuelbarrel",
         {{"id", "103110"},
          {"type", "object"},
          {"graphic", "SAMPLEBOX"},
          {"husk", "SAMPLEWRECK"},
          {"ai_function", "gnrc"},
          {"render_function", "gnrc"},
          {"hp", "10"},
          {"unit_type", "4"},
          {"particledeath", "Effect_AirExp"},
          {"sounddeath", "EXPLO_BARREL"},
          {"husk_sub_parts", "4"},
          parts}},
        {"truck",
         {{"id", "101210"},
          {"type", "vehicle"},
          {"graphic", "SAMPLEBOX"},
          {"husk", "SAMPLEWRECK"},
          {"ai_function", "gnrc"},
          {"render_function", "gnrc"},
          {"hp", "50"},
          {"unit_type", "1"},
          {"particlefire", "Effect_VexpM"},
          {"husk_sub_parts", "4"},
          parts}},
        {"boat",
         {{"id", "101220"},
          {"type", "vehicle"},
          {"graphic", "SAMPLEBOX"},
          {"husk", "SAMPLEWRECK"},
          {"ai_function", "gnrc"},
          {"render_function", "gnrc"},
          {"hp", "50"},
          {"unit_type", "5"},
          {"particledeath", "Effect_AirExp"},
          {"husk_sub_parts", "4"},
          parts}},
        {"glasshouse",
         {{"id", "102350"},
          {"type", "building"},
          {"graphic", "SAMPLEWRECK"},
          {"ai_function", "gnrc"},
          {"render_function", "gnrc"},
          {"hp", "200"}}},
        {"squib",
         {{"id", "104010"},
          {"type", "marker"},
          {"attrib:", "NoTarget NoShadow"},
          {"ai_function", "squib"},
          {"move_function", "squib"},
          {"primary_weapon", "WPN_RIFLE_A"},
          {"ammo_marker3", "AMMO_RIFLE"},
          {"sqb_rate", "10"},
          {"sqb_distance", "2"},
          {"sqb_error", "1"}}},
    };
}

void sample_AddWreckModels(std::vector<PffWriterEntry>& entries) {
    entries.push_back({"SAMPLEWRECK.3DI", mdl_Write(sampleWreckModel()), false});
}

void sample_AddWreckObjects(BmsMission& m) {
    m.items.push_back(bmsObjectAt(3110, kSampleBarrelMission, 130, 130, 0));
    m.items.push_back(bmsObjectAt(1210, kSampleTruckMission, 140, 130, 4));
    m.items.push_back(bmsObjectAt(1220, kSampleBoatMission, 100, -100, 5));
    m.decorations.push_back(bmsObjectAt(2350, kSampleGlassMission, 150, 130, 0));
    BmsObject first = bmsObjectAt(4010, kSampleSquibMission, 130, 150, 0);
    // The chain runs through the goal ids: 54 names 55 and 55 names 56, so these three mission ids
    // must stay consecutive.
    first.goalId = kSampleSquibMission + 1;
    BmsObject second = bmsObjectAt(4010, kSampleSquibMission + 1, 136, 150, 0);
    second.goalId = kSampleSquibMission + 2;
    m.markers.push_back(first);
    m.markers.push_back(second);
    m.markers.push_back(bmsObjectAt(4000, kSampleSquibMission + 2, 140, 150, 0));
}

}  // namespace fixtures
