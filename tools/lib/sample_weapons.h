// The sample data's weapon and ammunition definitions as pack entries.
#pragma once

#include <vector>

#include "pff_writer.h"

namespace fixtures {
void sample_AddWeaponDefs(std::vector<PffWriterEntry>& entries);
}
