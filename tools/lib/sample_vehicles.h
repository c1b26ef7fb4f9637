// The sample data's AI vehicles: a helicopter ("CHel") patrolling a path of four markers over the
// map with a turret gun, rockets and two flare points; the jeep driving its road; a gun truck
// carrying a mounted gun on its "agun" point. Their definitions, models, parameter files and places
// in the sample mission (the vehicles' mission ids 60 to 63).
#pragma once

#include <string>
#include <vector>

#include "bms_writer.h"
#include "itemdef_writer.h"
#include "pff_writer.h"

namespace fixtures {

constexpr int32_t kSampleHeliMission = 60;
constexpr int32_t kSampleGunTruckMission = 61;
constexpr int32_t kSampleTruckGunMission = 62;
// Parameter files as the mission records name them (at most 8 characters) and as written.
constexpr const char* kSampleHeliAi = "smp_heli";
constexpr const char* kSampleJeepAi = "smp_jeep";

std::vector<ItemDefBlock> sampleVehicleItemDefs();
// "SAMPLEHELI.3DI" ("prim", "sec_l", "sec_r", "flare_l", "flare_r") and "SAMPLETRUCK.3DI" ("prim",
// "agun1").
void sample_AddVehicleModels(std::vector<PffWriterEntry>& entries);
// The helicopter, the gun truck and its gun, the helicopter's four-marker path and the jeep's road.
void sample_AddVehicleObjects(BmsMission& mission);
// "smp_heli.aip" and "smp_jeep.aip" (plain text) into the pack.
void sample_AddVehicleParams(std::vector<PffWriterEntry>& entries);

}  // namespace fixtures
