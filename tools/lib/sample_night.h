// The sample mission by night, "sample_night.bms": the sample mission's objects and events on the
// same terrain, with the environment "samplent.env" (night, dark fog, sky and water) named
// by the header's environment field. The mission and its text bank "sample_night.bin" lie in the
// pack (listed in "MisList.txt" under instant action); the environment file lies loose beside the
// terrain's files.
#pragma once

#include <string>
#include <vector>

#include "bms_writer.h"
#include "pff_writer.h"

namespace fixtures {

inline constexpr const char* kSampleNightMissionFile = "sample_night.bms";
inline constexpr const char* kSampleNightEnvironment = "samplent";

BmsMission sampleNightMission();
std::string sampleNightEnvironmentText();
void sample_AddNightMission(std::vector<PffWriterEntry>& entries);
// Writes "samplent.env" into the folder.
bool sample_AddNightEnvironment(const std::string& dir);

}  // namespace fixtures
