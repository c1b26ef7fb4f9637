/*
 * Builds the sample mission's vehicles as data for the writers: item definitions, box models with
 * named points, parameter text and placed objects. The parts meet by name and number, so a change
 * to one must be carried to the others: a definition's graphic names a model entry, and an
 * object's AI name is the stem of an .aip entry. Placement appends to a mission that may already
 * hold markers and paths, and it also changes items already there, so those must be added first.
 */
#include "sample_vehicles.h"

#include "aip_writer.h"
#include "model_writer.h"
#include "sample_units.h"

namespace fixtures {

namespace {

// The helicopter's box has real faces, so the rounds fired at it strike it.
MdlFile sampleHeliModel() {
    MdlFile f = mdl_SampleBox(1.0f, "SAMPLEBOX.TGA");
    // The faces are made from the part's own box, so any change to the box's size must come before
    // this call.
    mdl_SetBoxPolygons(f.collision.parts[0], f.collision.parts[0].box);
    f.points.push_back({2 * U, 0, -U / 2, 0, "prim"});
    f.points.push_back({0, U, 0, 0, "sec_l"});
    f.points.push_back({0, -U, 0, 0, "sec_r"});
    f.points.push_back({-U, U / 2, 0, 0, "flare_l"});
    f.points.push_back({-U, -U / 2, 0, 0, "flare_r"});
    return f;
}

MdlFile sampleTruckModel() {
    MdlFile f = mdl_SampleBox(1.0f, "SAMPLEBOX.TGA");
    f.points.push_back({U, 0, U, 0, "prim"});
    f.points.push_back({-U, 0, U, 0, "agun1"});
    return f;
}

}  // namespace

// Ids here are the mission's item numbers plus 100000: the object placed as 1250 has the
// definition "101250", and 3260 has "103260".
std::vector<ItemDefBlock> sampleVehicleItemDefs() {
    return {
        {"helicopter",
         {{"id", "101250"},
          {"type", "vehicle"},
          {"attrib:", "Aidata"},
          {"graphic", "SAMPLEHELI"},
          {"ai_function", "CHel"},
          {"move_function", "CHel"},
          {"render_function", "chel"},
          {"hp", "300"},
          {"heatsig", "80"},
          {"radarsig", "120"}}},
        {"guntruck",
         {{"id", "101260"},
          {"type", "vehicle"},
          {"attrib:", "Aidata"},
          {"graphic", "SAMPLETRUCK"},
          {"ai_function", "cveh"},
          {"move_function", "cveh"},
          {"render_function", "cveh"},
          {"hp", "300"},
          {"heatsig", "40"},
          {"radarsig", "20"}}},
        {"truckgun",
         {{"id", "103260"},
          {"type", "object"},
          {"graphic", "SAMPLEBOX"},
          {"ai_function", "gnrc"},
          {"render_function", "gnrc"},
          {"hp", "40"}}},
    };
}

void sample_AddVehicleModels(std::vector<PffWriterEntry>& entries) {
    entries.push_back({"SAMPLEHELI.3DI", mdl_Write(sampleHeliModel()), false});
    entries.push_back({"SAMPLETRUCK.3DI", mdl_Write(sampleTruckModel()), false});
}

// Call it once per mission, since a second call would add the same mission ids again.
void sample_AddVehicleObjects(BmsMission& m) {
    // The helicopter's path: four markers in a square over the map, 40 m over the ground.
    const int32_t first = static_cast<int32_t>(m.markers.size());
    const int32_t corners[4][2] = {{-60, -60}, {60, -60}, {60, 60}, {-60, 60}};
    // Mission ids run from 70 to 73 here, and the road's markers take 74 and 75.
    for (int32_t i = 0; i < 4; ++i)
        m.markers.push_back(bmsObjectAt(4000, kSampleHeliMission + 10 + i, corners[i][0], corners[i][1], 40));
    const int32_t heliPath = static_cast<int32_t>(m.paths.size());
    // Paths hold indexes into m.markers, not mission ids, hence the offset from first: with 5
    // markers already present, this path is 5, 6, 7, 8.
    m.paths.push_back({0, {first, first + 1, first + 2, first + 3}});
    // The jeep's road: two markers north of it, driven to the end and stopped (flag bit 0).
    m.markers.push_back(bmsObjectAt(4000, kSampleHeliMission + 14, 40, 60, 0));
    m.markers.push_back(bmsObjectAt(4000, kSampleHeliMission + 15, 40, 90, 0));
    const int32_t roadPath = static_cast<int32_t>(m.paths.size());
    m.paths.push_back({1, {first + 4, first + 5}});
    BmsObject heli = bmsObjectAt(1250, kSampleHeliMission, -60, -60, 40);
    // The path's index is narrowed to 8 bits, so it must stay below 256 or it wraps to another
    // path.
    heli.orderKind = static_cast<uint8_t>(heliPath);
    heli.side = 2;
    heli.group = 2;
    heli.aiName = kSampleHeliAi;
    m.items.push_back(heli);
    BmsObject truck = bmsObjectAt(1260, kSampleGunTruckMission, 90, -40, 0);
    truck.side = 1;
    truck.aiName = kSampleJeepAi;
    truck.linkNumber = 5;
    m.items.push_back(truck);
    BmsObject gun = bmsObjectAt(3260, kSampleTruckGunMission, 89, -40, 2);
    // The same link number as the truck's pairs the two records, so change both together.
    gun.linkNumber = 5;
    m.items.push_back(gun);
    // Only items already in the list get the road, and each one numbered 1200 shares it.
    for (BmsObject& it : m.items)
        if (it.itemId == 1200) {
            it.aiName = kSampleJeepAi;
            it.orderKind = static_cast<uint8_t>(roadPath);
        }
}

void sample_AddVehicleParams(std::vector<PffWriterEntry>& entries) {
    const std::string heli = aipText(sampleHeliAip()), jeep = aipText(sampleJeepAip());
    entries.push_back({std::string(kSampleHeliAi) + ".aip", std::vector<uint8_t>(heli.begin(), heli.end()), false});
    entries.push_back({std::string(kSampleJeepAi) + ".aip", std::vector<uint8_t>(jeep.begin(), jeep.end()), false});
}

}  // namespace fixtures
