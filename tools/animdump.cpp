// Prints what an animation map plays: animdump <folder> <map> [action] [updates].
// The folder's loose files and its packs are searched as the game does.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "anim_dump.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "program/main.h"
#include "tool_folder.h"
#include "world/animmap.h"

namespace {}  // namespace

int main(int argc, char** argv) {
    main_RegisterClasses();  // the item classes and models bind the game's functions
    long action = 0, updates = 10;
    if (argc < 3 || argc > 5 ||
        (argc > 3 && !fixtures::parseCount(argv[3], 0, 255, &action) && (action = anim_GetIdByName(argv[3])) < 0) ||
        (argc > 4 && !fixtures::parseCount(argv[4], 0, 100000, &updates))) {
        std::fprintf(stderr, "usage: animdump <folder> <map> [action 0-255 or name] [updates]\n");
        return 2;
    }
    fixtures::ToolFolder folder;
    if (!folder.open("animdump", argv[1])) return 1;
    const std::string report =
        fixtures::animDumpReport(argv[2], static_cast<int32_t>(action), static_cast<int32_t>(updates));
    if (report.empty()) {
        std::fprintf(stderr, "animdump: %s: no memory for the animation registry\n", argv[2]);
        return 1;
    }
    std::fputs(report.c_str(), stdout);
    return 0;
}
