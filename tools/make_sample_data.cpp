// Writes the small data set the program needs to start into the folder named on the command line:
// "earlyerr.txt" (the messages shown before the text banks exist) and "resource.pff", a pack file
// with no entries (a 20-byte header: header length 20, an unused word, entry count 0, entry record
// length 36, entry table offset 20), and the menu music "MENUMUS.SBF" with its script "MENUMUS.BIN".
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "music_writer.h"

static const char kEarlyErrors[] =
    "This processor lacks the MMX instruction set; the game may run slowly.\r\n"
    "Unused.\r\n"
    "There is not enough memory to create the game's main heap.\r\n"
    "No game data pack file could be opened. Check that the game data is installed.\r\n"
    "The error text bank GAMEERR.BIN is missing.\r\n";

static bool writeFile(const std::filesystem::path& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

static bool writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    return writeFile(path, bytes.data(), bytes.size());
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_data <folder>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "make_sample_data: cannot create %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    uint8_t pack[20];
    put_u32le(pack + 0, 20);
    put_u32le(pack + 4, 0);
    put_u32le(pack + 8, 0);
    put_u32le(pack + 12, 36);
    put_u32le(pack + 16, 20);
    if (!writeFile(dir / "earlyerr.txt", kEarlyErrors, sizeof kEarlyErrors - 1) ||
        !writeFile(dir / "resource.pff", pack, sizeof pack) || !writeBytes(dir / "MENUMUS.SBF", fixtures::menuMusicBank()) ||
        !writeBytes(dir / "MENUMUS.BIN", fixtures::menuMusicScript())) {
        std::fprintf(stderr, "make_sample_data: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
