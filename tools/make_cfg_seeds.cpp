// Writes the settings reader's fuzz seeds: the defaults, a file with every kind of special line,
// and one without a version line. Usage: make_cfg_seeds <folder>
#include <cstdio>
#include <string>

#include "cfg_writer.h"
#include "frontend/cfg.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_cfg_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    cfg_Settings.player_index = 0;
    cfg_SetDefaults();
    bool ok = fixtures::writeSettings(folder + "/defaults.cfg", fixtures::settingsText(cfg_Settings));
    ok = fixtures::writeSettings(
             folder + "/special.cfg",
             fixtures::settingsLines({"version = 8", "hw3d_res800x600 = 1", "game_res = 9", "gamma = 3",
                                      "maxplayers = 64", "lanmode = 3", "lkisptype = -1", "msg = \"a, b; c\" // note",
                                      "foliage = 0", "avail_null = 0", "dual_cpu = 0"})) &&
         ok;
    ok = fixtures::writeSettings(folder + "/noversion.cfg", fixtures::settingsLines({"maxplayers = 30"})) && ok;
    return ok ? 0 : 1;
}
