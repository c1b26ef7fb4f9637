// The start every headless data tool shares: enter the data folder, make the system heap and the
// file layer, and mount the folder's pack files as the game would find them.
#pragma once

#include <vector>

struct PffArchive;

namespace fixtures {

// The packs a tool mounted; they are unmounted and closed when it goes.
class ToolFolder {
public:
    ToolFolder() = default;
    ToolFolder(const ToolFolder&) = delete;
    ToolFolder& operator=(const ToolFolder&) = delete;
    ~ToolFolder();

    // Enters `folder`, makes the system heap and the file layer and mounts every ".pff" file in
    // it, sorted by name, one per archive slot. On failure prints "<tool>: ..." and returns false.
    bool open(const char* tool, const char* folder);
    // Mounts every ".pff" file of the current folder, sorted by name, one per archive slot.
    void mountPacks();

private:
    std::vector<PffArchive*> packs_;
};

// A whole decimal number of a command line within [low, high]; false (out untouched) otherwise.
bool parseCount(const char* text, long low, long high, long* out);

}  // namespace fixtures
