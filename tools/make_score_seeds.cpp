// Writes the seed corpus of the score-file fuzz target: make_score_seeds <fuzz/corpus folder>.
// Seeds are the score-file writer's texts (defaults, edited, old version 2, hostile) and a packed
// game information record.
#include <cstdio>
#include <cstring>
#include <string>

#include "score_ini_writer.h"
#include "server/score.h"
#include "server/server.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_score_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/score_ini/";
    bool ok = scoreini_WriteFile((dir + "defaults.ini").c_str(), scoreini_Defaults()) &&
              scoreini_WriteFile((dir + "edited.ini").c_str(), scoreini_Edited()) &&
              scoreini_WriteFile((dir + "old_version2.ini").c_str(), scoreini_OldVersion2()) &&
              scoreini_WriteFile((dir + "hostile.ini").c_str(), scoreini_Hostile());
    GameInfo info{};
    info.valid = 1;
    std::strcpy(info.gameName, "Seed Game");
    std::strcpy(info.mission, "Seed Mission");
    info.gameType = 7;
    info.maxPlayers = 16;
    info.limitCount = 3;
    info.limits[0] = {7, 3};
    info.limits[1] = {6, 2};
    info.limits[2] = {8, 20};
    uint8_t buf[512];
    int32_t length = 0;
    ok = ok && score_PackGameInfo(&info, buf, sizeof buf, &length) == 0 &&
         scoreini_WriteFile((dir + "gameinfo.bin").c_str(), std::string(reinterpret_cast<char*>(buf), length));
    if (!ok) std::fprintf(stderr, "make_score_seeds: cannot write %s\n", dir.c_str());
    return ok ? 0 : 1;
}
