// The sample data's face rigs and their textures.
#pragma once

#include <vector>

#include "pff_writer.h"

namespace fixtures {

// Adds "sold01.GRM", "sold02.GRM" and "plyr01.GRM" (the sample people's rigs) with "FACE01.TGA", "FACE01.MDT",
// "EYE01L.TGA" and "EYE01R.TGA".
void sample_AddFaceRigs(std::vector<PffWriterEntry>& entries);

}  // namespace fixtures
