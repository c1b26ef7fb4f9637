// The one way the fixture writers and the data builders put bytes in a file, so that a builder that
// cannot write can say which file and why.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// Writes `bytes` as the whole file at `path`; false when it cannot be opened, written or closed.
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// "<path>: <reason>" for the last writeBytes that failed; empty while none has.
std::string writeFailure();

// The reason of a write made elsewhere (the game's picture writers) from the errno it left: the
// system's text, or a general one when it set none (a picture its format cannot hold).
const char* writeReason(int error);

}  // namespace fixtures
