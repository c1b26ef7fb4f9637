// Writes the seed corpus of the saved-game fuzz target: make_save_seeds <corpus folder>. A game of
// the target's small world saved by the game itself, and its hostile variants.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "mission/savegame.h"
#include "program/main.h"
#include "save_mutator.h"
#include "save_world.h"
#include "write_bytes.h"

int main(int argc, char** argv) {
    main_RegisterClasses();  // the item classes and saves bind the game's functions
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_save_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string path = dir + "/world.bmx";
    if (!fixtures::saveWorldSetUp() || save_Write(path.c_str(), "Seed") != SAVE_OK) {
        std::fprintf(stderr, "make_save_seeds: cannot save into %s\n", dir.c_str());
        return 1;
    }
    std::error_code ignored;
    std::filesystem::remove(dir + "/world.pcx", ignored);
    std::vector<uint8_t> good;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) good.push_back(uint8_t(c));
        std::fclose(f);
    }
    bool ok = !good.empty();
    int n = 0;
    for (const fixtures::SaveMutation& m : fixtures::saveHostileMutations(good))
        if (++n % 8 == 0) ok = ok && fixtures::writeBytes(dir + "/hostile" + std::to_string(n), m.bytes);
    if (!ok) std::fprintf(stderr, "make_save_seeds: cannot write %s\n", fixtures::writeFailure().c_str());
    return ok ? 0 : 1;
}
