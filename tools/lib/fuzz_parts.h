// The seed layout of the fuzz targets that read several files from one input (fuzz/input_parts.h):
// every part but the last led by its u16 length (little-endian), the last part as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

inline std::vector<uint8_t> joinParts(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::vector<uint8_t>& p = parts[i];
        if (i + 1 < parts.size()) {
            const size_t n = p.size() < 0xFFFF ? p.size() : 0xFFFF;
            out.push_back(uint8_t(n));
            out.push_back(uint8_t(n >> 8));
            out.insert(out.end(), p.begin(), p.begin() + long(n));
        } else {
            out.insert(out.end(), p.begin(), p.end());
        }
    }
    return out;
}

inline std::vector<uint8_t> textBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace fixtures
