// The loaders under test read files by path: each fuzz input goes to one scratch file per process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

inline std::string fuzz_WriteInput(const char* tag, const uint8_t* data, size_t size, const char* prefix = "") {
    const std::string path = "/tmp/fuzz_" + std::string(tag) + "_" + std::to_string(getpid());
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs(prefix, f);
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}
