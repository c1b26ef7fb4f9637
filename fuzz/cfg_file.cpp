// Settings-file reader: the input is read as "kqv.cfg" text, written back, and read again; the
// second writing must equal the first (what the reader keeps, the writer reproduces).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/cfg.h"

namespace {

std::string g_path;

bool writeAll(const char* path, const void* data, size_t size) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_path = "/tmp/fuzz_cfg_" + std::to_string(getpid()) + ".cfg";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static char first[16384], second[16384];
    if (!writeAll(g_path.c_str(), data, size)) return 0;
    cfg_ReadFrom(g_path.c_str());
    const int32_t length = cfg_FormatText(first, sizeof first);
    if (length < 0) std::abort();
    if (!writeAll(g_path.c_str(), first, static_cast<size_t>(length))) return 0;
    cfg_ReadFrom(g_path.c_str());
    const int32_t again = cfg_FormatText(second, sizeof second);
    if (again != length || std::memcmp(first, second, static_cast<size_t>(length)) != 0) std::abort();
    std::remove(g_path.c_str());
    return 0;
}
