// The sample data's item definitions: "items.def" (scrambled) and "hparmdta.csv" as pack entries.
#pragma once

#include <vector>

#include "pff_writer.h"

namespace fixtures {
void sample_AddItemDefs(std::vector<PffWriterEntry>& entries);
}
