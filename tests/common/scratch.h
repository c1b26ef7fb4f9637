// Test helpers shared by every suite.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testutil {

// A fresh, empty folder made for one test and removed afterwards. With `enter` the process's
// working folder moves into it for the test's lifetime, because the program reads and writes its
// logs and marker files in the working folder.
class ScratchDir {
public:
    explicit ScratchDir(bool enter = true);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string oldCwd_;
};

bool writeFile(const std::string& path, const void* data, size_t size);
bool writeFile(const std::string& path, const std::string& text);
std::vector<uint8_t> readFile(const std::string& path);
std::string readText(const std::string& path);
bool fileExists(const std::string& path);

// The build folder (where the program and tools are) and the source folder.
std::string buildDir();
std::string sourceDir();

}  // namespace testutil
