#include "engine/file.h"

#include <cstdio>

#include "engine/mem.h"

static long diskSize(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long n = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    return n;
}

int file_Exists(const char* name) {
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return 0;
    std::fclose(f);
    return 1;
}

int32_t file_FileSizeEx(const char* name) {
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return -1;
    long n = diskSize(f);
    std::fclose(f);
    return static_cast<int32_t>(n);
}

void* file_LoadFileEx(const char* name) {
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return nullptr;
    long n = diskSize(f);
    void* p = n >= 0 ? mem_AllocNamed(static_cast<size_t>(n), 0, 0, "LOADED FILE") : nullptr;
    if (p && std::fread(p, 1, static_cast<size_t>(n), f) != static_cast<size_t>(n)) {
        mem_Free(p);
        p = nullptr;
    }
    std::fclose(f);
    return p;
}

int32_t file_RawLoaderEx(const char* name, void* buffer) {
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return -1;
    long n = diskSize(f);
    if (buffer && n > 0 && std::fread(buffer, 1, static_cast<size_t>(n), f) != static_cast<size_t>(n)) n = -1;
    std::fclose(f);
    return static_cast<int32_t>(n);
}
