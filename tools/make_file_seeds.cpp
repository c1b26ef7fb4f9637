// Writes the seeds of the fuzz targets that read the program's small files from the current
// folder: make_file_seeds <fuzz/corpus folder>. The start-up files ("earlyerr.txt", "assets.cd", the
// two "CC.BIN"), the session layer's option files ("_nstmout.txt", "LOSEPCKT.NFO") and a reverb file,
// in the targets' input layouts (fuzz/startup_files.cpp, fuzz/net_option_files.cpp,
// fuzz/reverb_file.cpp).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_parts.h"
#include "menu_writer.h"
#include "write_bytes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_file_seeds <corpus folder>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path root = argv[1];
    // Writes one seed to <root>/<target>/<name>, making the target's folder first because
    // writeBytes cannot. An error from create_directories is not examined here: if the folder is
    // really missing, opening the file fails and writeBytes reports it.
    auto put = [&root](const char* target, const char* name, const std::vector<uint8_t>& bytes) {
        std::error_code ec;
        fs::create_directories(root / target, ec);
        return fixtures::writeBytes((root / target / name).string(), bytes);
    };
    using fixtures::joinParts;
    using fixtures::textBytes;
    const std::string earlyErrors =
        "This processor lacks the MMX instruction set.\r\nUnused.\r\n"
        "There is not enough memory.\r\nNo game data pack file could be opened.\r\n"
        "The error text bank GAMEERR.BIN is missing.\r\n";
    // One leading byte goes ahead of the joined parts; the seed below does the same with 5.
    std::vector<uint8_t> startup = {3};
    const std::vector<uint8_t> files =
        joinParts({textBytes(earlyErrors), textBytes("D:"), textBytes("US"), {'C', 'C', 0, 0, 0x78, 0x56, 0x34, 0x12}});
    startup.insert(startup.end(), files.begin(), files.end());
    std::vector<uint8_t> shortLines = {5};
    // The empty third part keeps its place in the list, so {1, 2, 3} is still the fourth part, as
    // the eight-byte one is above. Here the parts are shorter and the first one breaks its line
    // with a bare LF.
    const std::vector<uint8_t> shortFiles = joinParts({textBytes("one\ntwo"), textBytes("X"), {}, {1, 2, 3}});
    shortLines.insert(shortLines.end(), shortFiles.begin(), shortFiles.end());
    // Pairs are split by a comma, a space or both, one number is written "1FH", and a block
    // between ">" and "<" follows, so the reader meets several spellings in one file.
    const std::string reverb =
        "Reverb presets\r\n; small room\r\n40, -40\r\n100\r\n1FH 200\r\n200\r\n127,0\r\n>\r\n"
        "10 10\r\n50\r\n20 20\r\n60\r\n30 30\r\n<\r\n";
    // The blocks refer to each other by name: the buttons and the text to the window "main", the
    // scroll bar to "up", "dn" and "white", the screen to "main", "bar" and "go". Renaming a block
    // means changing those references too, or the seed no longer describes a connected menu.
    const std::vector<fixtures::MenuFileBlock> menuBlocks = {
        {"RGB", "white", {{"RED", "255"}, {"GREEN", "255"}, {"BLUE", "255"}}},
        {"WND", "main", {{"X", "100"}, {"Y", "80"}, {"ZORDER", "1"}}},
        {"BUTTON", "go", {{"WND", "main"}, {"CALLBACK", "change_screen"}, {"X", "10"}, {"FLAGS", "LEFT+CHECKBOX"}}},
        {"BUTTON", "up", {{"WND", "main"}, {"X", "200"}, {"Y", "0"}}},
        {"BUTTON", "dn", {{"WND", "main"}, {"X", "200"}, {"Y", "150"}}},
        {"TEXT", "name", {{"WND", "main"}, {"WIDTH", "120"}, {"ALIGNMENT", "MULTI_CENTER"}}},
        {"SCROLL", "bar", {{"UP_BTN", "up"}, {"DN_BTN", "dn"}, {"ITEMS", "3"}, {"COLOR1", "white"}}},
        {"LIST", "opts", {{"TYPE", "TEXT"}, {"ON", "1"}, {"OFF", "0"}}},
        {"SCREEN", "Startup", {{"WND", "main"}, {"SCROLL", "bar"}, {"GROUP", "1"}, {"GROUP_DEFAULT_BUTTON", "go"}}},
    };
    auto menuSeed = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    using fixtures::MenuHostile;
    // The same blocks go to both menu targets. The seeds "pairs" and "quote" pass no blocks and
    // rely on the chosen MenuHostile form, while "open" combines the full menu with one.
    const bool menusOk =
        put("menu_parse", "screen", menuSeed(fixtures::buildMenuFile(menuBlocks))) &&
        put("menu_parse", "pairs", menuSeed(fixtures::buildMenuFile({}, 1, MenuHostile::TooManyPairs))) &&
        put("menu_parse", "quote", menuSeed(fixtures::buildMenuFile({}, 1, MenuHostile::QuoteNewLine))) &&
        put("menu_load", "screen", menuSeed(fixtures::buildMenuFile(menuBlocks))) &&
        put("menu_load", "open", menuSeed(fixtures::buildMenuFile(menuBlocks, 1, MenuHostile::OpenAtEnd)));
    // If a menu seed failed, none of the remaining files is tried, so writeFailure still names the
    // first file that went wrong.
    const bool ok = menusOk && put("startup_files", "present", startup) && put("startup_files", "short", shortLines) &&
                    put("net_option_files", "numbers", joinParts({textBytes(" 45 \r\n"), textBytes("0x0F\r\n")})) &&
                    put("net_option_files", "never", joinParts({textBytes("never"), textBytes("-1")})) &&
                    put("reverb_file", "presets", textBytes(reverb));
    if (!ok) std::fprintf(stderr, "make_file_seeds: cannot write %s\n", fixtures::writeFailure().c_str());
    return ok ? 0 : 1;
}
