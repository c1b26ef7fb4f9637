// The sample mission's firing range: a soldier facing along +y, target soldiers of the other side
// in the open ahead of him, and a barrel beside the line of fire.
#pragma once

#include "bms_writer.h"

namespace fixtures {

// Mission ids of the range's objects.
constexpr int32_t kRangeShooterId = 30;
constexpr int32_t kRangeTargetIds[2] = {31, 32};
constexpr int32_t kRangeBarrelId = 33;

void sample_AddRangeObjects(BmsMission& mission);

}  // namespace fixtures
