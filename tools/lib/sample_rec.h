// The sample data's recording "kqvrc000.rcf" on the sample mission: forward, strafe, crouch twice,
// a jump and a weapon key, then the sample player's climb, crawl and swim.
#pragma once

#include <string>

#include "rec_writer.h"

namespace fixtures {

Recording sampleRecording();
bool sample_AddRecording(const std::string& dir);

}  // namespace fixtures
