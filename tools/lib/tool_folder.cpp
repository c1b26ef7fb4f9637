/*
 * Enters a data folder, sets up the heaps and the file layer, then mounts the folder's packs into
 * archive slots. A pack's index in packs_ is also its slot number, and both mounting and the
 * destructor rely on that. Destruction releases only the packs; the process stays in the folder it
 * entered.
 */
#include "tool_folder.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/file.h"
#include "engine/mem.h"
#include "engine/pff.h"

namespace fixtures {

bool ToolFolder::open(const char* tool, const char* folder) {
    if (chdir(folder) != 0) {
        std::fprintf(stderr, "%s: cannot enter %s: %s\n", tool, folder, std::strerror(errno));
        return false;
    }
    if (mem_InitSys() != 0) {
        std::fprintf(stderr, "%s: no memory for the game's heaps\n", tool);
        return false;
    }
    file_Init();
    mountPacks();
    return true;
}

void ToolFolder::mountPacks() {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 4 && name.substr(name.size() - 4) == ".pff") names.push_back(name);
    }
    // Directory iteration has no fixed order, so sorting keeps the slot numbers the same from run
    // to run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (packs_.size() >= static_cast<size_t>(kFileArchiveSlots)) break;
        // A pack that does not open takes no slot, so the used slots stay without gaps.
        if (PffArchive* pack = pff_Open(name.c_str())) {
            file_MountArchive(static_cast<int>(packs_.size()), pack);
            packs_.push_back(pack);
        }
    }
}

ToolFolder::~ToolFolder() {
    for (size_t i = 0; i < packs_.size(); ++i) {
        // The slot is emptied first, so the file layer does not hold a closed pack.
        file_MountArchive(static_cast<int>(i), nullptr);
        pff_Close(packs_[i]);
    }
}

bool parseCount(const char* text, long low, long high, long* out) {
    char* end = nullptr;
    // strtol leaves errno alone on success, so an old error would reject a good number.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno || end == text || *end || value < low || value > high) return false;
    *out = value;
    return true;
}

}  // namespace fixtures
