#include "sample_scenery.h"

#include <string>

#include "model_writer.h"
#include "sample_units.h"

namespace fixtures {

namespace {

ItemDefBlock scenery(const std::string& name, int32_t id, const std::string& type, const std::string& graphic,
                     const std::string& ai, const std::string& render, const std::string& move,
                     std::vector<std::pair<std::string, std::string>> more = {}) {
    ItemDefBlock b{name,
                   {{"id", std::to_string(100000 + id)},
                    {"type", type},
                    {"graphic", graphic},
                    {"ai_function", ai},
                    {"render_function", render}}};
    if (!move.empty()) b.keys.push_back({"move_function", move});
    for (auto& k : more) b.keys.push_back(k);
    return b;
}

}  // namespace

std::vector<ItemDefBlock> sampleSceneryItemDefs() {
    return {
        scenery("palm", 8190, "decoration", "SAMPLEWRECK", "tree", "tree", "", {{"hp", "30"}}),
        scenery("crane", 8191, "building", "scrane", "cran", "bldg", "", {{"hp", "100"}}),
        scenery("crane_top", 8192, "building", "scrane2", "cran", "bldg", "", {{"hp", "100"}}),
        scenery("watchtower", 8193, "building", "SAMPLEWRECK", "towr", "bldg", "towr",
                {{"hp", "100"}, {"husk_sub_parts", "4"}, {"particledeath", "Effect_AirExp"}}),
        scenery("locomotive", 8194, "vehicle", "SAMPLEBOX", "loco", "gnrc", "loco",
                {{"hp", "200"}, {"basetime", "64"}}),
        scenery("railcar", 8195, "vehicle", "SAMPLEBOX", "null", "gnrc", "carg", {{"hp", "0"}}),
        scenery("gull", 8196, "object", "SAMPLEBOX", "sgul", "gnrc", "sgul", {{"hp", "1"}}),
        scenery("diver", 8197, "object", "SAMPLEBOX", "peng", "gnrc", "peng",
                {{"hp", "5"}, {"basetime", "256"}, {"addtime", "512"}}),
        scenery("predator", 8198, "object", "SAMPLEBOX", "prnh", "gnrc", "prnh",
                {{"hp", "5"}, {"basetime", "256"}, {"addtime", "256"}}),
        scenery("searchlight", 8199, "object", "SAMPLEBOX", "slgt", "gnrc", "slgt", {{"hp", "10"}, {"addtime", "256"}}),
        scenery("mg_nest", 8200, "object", "SAMPLEBOX", "ewep", "ewep", "ewep",
                {{"attrib:", "EWeap"}, {"hp", "40"}, {"primary_weapon", "WPN_RIFLE_A"}, {"disk_function", "EMPLACE"}}),
    };
}

void sample_AddSceneryModels(std::vector<PffWriterEntry>& entries) {
    for (const char* name : {"SCRANE.3DI", "SCRANE2.3DI"})
        entries.push_back({name, mdl_Write(mdl_SampleBox(2.0f, "SAMPLEBOX.TGA")), false});
}

void sample_AddSceneryObjects(BmsMission& m) {
    m.decorations.push_back(bmsObjectAt(8190, kSampleTreeMission, 200, -40, 0));
    m.decorations.push_back(bmsObjectAt(8191, kSampleCraneMission, 210, -40, 0));
    m.decorations.push_back(bmsObjectAt(8192, kSampleCraneMission + 1, 210, -40, 0));
    m.decorations.push_back(bmsObjectAt(8193, kSampleTowerMission, 220, -40, 0));
    m.items.push_back(bmsObjectAt(8194, kSampleLocoMission, 230, -60, 0));
    m.items.push_back(bmsObjectAt(8195, 0, 230, -64, 0));
    for (int32_t i = 0; i < 3; ++i) {
        BmsObject bird =
            bmsObjectAt(8196, i == 0 ? kSampleFlockMission : 0, 200 + 4 * i, -70, 44);  // flying, 44 over the ground
        bird.group = 9;
        m.items.push_back(bird);
    }
    BmsObject diver = bmsObjectAt(8197, kSampleDiverMission, 100, -72, 0);  // on the pit's shore, facing it
    diver.heading = 180;
    m.items.push_back(diver);
    m.items.push_back(bmsObjectAt(8198, kSamplePredatorMission, 100, -95, 2));    // under the pit's water
    BmsObject light = bmsObjectAt(8199, kSampleSearchlightMission, 240, -40, 4);  // raised on its mount
    light.side = 2;
    m.items.push_back(light);
    m.items.push_back(bmsObjectAt(8200, kSampleGunMission, 250, -40, 0));
}

}  // namespace fixtures
