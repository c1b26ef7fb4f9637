#include "sample_air.h"

#include "gunship_ctrl_writer.h"
#include "pilot_file.h"
#include "sample_ground.h"
#include "sample_gunship.h"
#include "sample_units.h"
#include "write_bytes.h"

namespace fixtures {

std::vector<ItemDefBlock> sampleAirItemDefs() {
    return {
        {"gunship",
         {{"id", "104600"},
          {"type", "vehicle"},
          // AI data: the gunship gets a person extension, where it keeps its locked target.
          {"attrib:", "Aidata Landable"},
          {"graphic", kSampleGunshipModel},
          {"virtualdisplay", kSampleCockpitModel},
          {"ai_function", "tvrk"},
          {"move_function", "tvrk"},
          {"render_function", "tvrk"},
          {"input_function", "pilot"},
          {"hp", "1000"}}},
        {"ai_gunship",
         {{"id", "104610"},
          {"type", "vehicle"},
          {"graphic", "SAMPLEBOX"},
          {"ai_function", "null"},
          {"render_function", "aitv"},
          {"hp", "600"}}},
    };
}

BmsMission sampleAirLayout() {
    BmsMission m = sampleMissionLayout();
    m.name = "sample_air";
    // The player's gunship on the ground, the AI's flying 40 over it.
    // The player's side: the enemy's sensors take it for a target.
    BmsObject gunship = bmsObjectAt(kSampleGunshipId, kSampleGunshipMission, 20, 20, 0);
    gunship.side = 1;
    m.items.push_back(gunship);
    m.items.push_back(bmsObjectAt(kSampleAiGunshipId, kSampleAiGunshipMission, 60, 20, 40));
    return m;
}

BmsMission sampleAirMission() {
    BmsMission m = sampleAirLayout();
    sample_StandOnGround(m, sampleMapGround());
    return m;
}

bool sample_AddAirMission(const std::string& dir, std::vector<PffWriterEntry>& entries) {
    const std::string pilot = pilot_Text(samplePilotLines());
    entries.push_back({"sample_air.bms", bmsFile(sampleAirMission()), false});
    return writeGunshipCtrl(dir + "/t4ctrl.cfg", sampleGunshipCtrl()) &&
           writeBytes(dir + "/sample_air.pilot", std::vector<uint8_t>(pilot.begin(), pilot.end()));
}

}  // namespace fixtures
