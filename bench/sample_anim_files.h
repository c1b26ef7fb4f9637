// The sample animations as loose files (lower-case names) in a folder of their own, for the
// benchmarks that animate people.
#pragma once

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sample_anims.h"

namespace bench {

inline void writeSampleAnimations(const std::filesystem::path& dir) {
    std::vector<fixtures::PffWriterEntry> entries;
    fixtures::sample_AddAnimations(entries);
    std::filesystem::create_directories(dir);
    for (const auto& e : entries) {
        std::string name = e.name;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(e.data.data()), static_cast<std::streamsize>(e.data.size()));
    }
}

}  // namespace bench
