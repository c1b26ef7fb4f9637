#include "sample_night.h"

#include "mislist_writer.h"
#include "sample_objectives.h"
#include "write_bytes.h"

namespace fixtures {

namespace {

constexpr uint32_t kNightVisionMission = 0x400000;  // the header flag that gives the player night vision

}  // namespace

BmsMission sampleNightMission() {
    BmsMission m = sampleMission();
    m.name = "Sample Mission by Night";
    m.flags |= kNightVisionMission;
    m.environment = kSampleNightEnvironment;
    // In the dark the crossing squad keeps to its way and fights from its end, the open ground about
    // twelve metres east of the start, instead of closing in on the player: its chase range is its
    // search range, so it never leaves its path to chase. A newcomer who sees it stop there in the
    // night vision has time to fire on it; one who stands in the open is still shot down.
    for (BmsObject& p : m.people)
        if (p.group == kSampleCrossingGroup) p.chaseRange = p.searchRange;
    return m;
}

std::string sampleNightEnvironmentText() {
    return "fog_rgb 16 20 32\r\nfog_level 160\r\nfog_type 1\r\nwater_height 10\r\n"
           "water_rgb 8 16 28\r\nsky_rgb 6 8 20\r\nsky_height 150\r\ntimeofday night\r\n";
}

void sample_AddNightMission(std::vector<PffWriterEntry>& entries) {
    entries.push_back({kSampleNightMissionFile, bmsFile(sampleNightMission()), false});
    entries.push_back({"sample_night.bin",
                       missionTextBank("Sample Mission by Night",
                                       "The sample mission after dark: reach the crossing east of the hut and "
                                       "defeat the squad holding it, with less light.",
                                       sampleObjectiveTexts(sampleObjectives(), sampleMustNots())),
                       false});
}

bool sample_AddNightEnvironment(const std::string& dir) {
    const std::string text = sampleNightEnvironmentText();
    return writeBytes(dir + "/" + kSampleNightEnvironment + ".env", std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace fixtures
