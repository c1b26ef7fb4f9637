/*
 * Makes and removes the tests' temporary folders and reads and writes whole files. A ScratchDir
 * stores the previous working folder only if it entered its own, and the destructor goes back only
 * when that path is set. A file that cannot be opened makes writeFile return false and the readers
 * return nothing, so to them it looks like an empty file.
 */
#include "scratch.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testutil {

ScratchDir::ScratchDir(bool enter) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "brannoch-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    path_ = buf.data();
    if (enter) {
        oldCwd_ = std::filesystem::current_path().string();
        std::filesystem::current_path(path_);
    }
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // Goes back before the removal, so the process is not left in a deleted folder; the error
    // codes keep the destructor from throwing.
    if (!oldCwd_.empty()) std::filesystem::current_path(oldCwd_, ec);
    std::filesystem::remove_all(path_, ec);
}

bool writeFile(const std::string& path, const void* data, size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(f);
}

bool writeFile(const std::string& path, const std::string& text) { return writeFile(path, text.data(), text.size()); }

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string readText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

std::string buildDir() { return BRANNOCH_BUILD_DIR; }

std::string sourceDir() { return BRANNOCH_SOURCE_DIR; }

}  // namespace testutil
