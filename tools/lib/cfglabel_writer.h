// Writer of compiled ("CBIN") configuration label files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cfglabel.h"

namespace fixtures {

// The compiled image of a parsed label file, its body scrambled with the key.
std::vector<uint8_t> compileLabels(const CfgLabelFile& parsed, uint32_t key);
// Parses a text label file and writes its compiled form; false when either file fails.
bool writeCompiledLabels(const std::string& textPath, const std::string& compiledPath, uint32_t key);

}  // namespace fixtures
