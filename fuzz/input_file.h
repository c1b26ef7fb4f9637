// Readers that take a file name read the fuzz input from memory: the bytes (behind an optional
// prefix) become a memory file of the file layer for as long as the object lives. Nothing is
// written to disk.
#pragma once

#include <cstdint>
#include <string>

#include "engine/file.h"

class FuzzMemoryFile {
public:
    FuzzMemoryFile(const char* name, const uint8_t* data, size_t size, const char* prefix = "")
        : name_(name), bytes_(prefix) {
        bytes_.append(reinterpret_cast<const char*>(data), size);
        file_SetMemoryFile(name_, bytes_.data(), static_cast<int32_t>(bytes_.size()));
    }
    ~FuzzMemoryFile() { file_SetMemoryFile(name_, nullptr, 0); }
    FuzzMemoryFile(const FuzzMemoryFile&) = delete;
    FuzzMemoryFile& operator=(const FuzzMemoryFile&) = delete;

    const char* name() const { return name_; }
    const std::string& bytes() const { return bytes_; }

private:
    const char* name_;
    std::string bytes_;
};
