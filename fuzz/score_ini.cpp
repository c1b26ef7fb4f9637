// "score.ini" over arbitrary bytes, and the game information record's reader over the same bytes.
// A file the reader replaces is written in a private scratch folder, never in the caller's.
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "input_file.h"
#include "server/score.h"
#include "server/server.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/score_ini_fuzzXXXXXX";
    if (mkdtemp(dir) && chdir(dir) == 0) return 0;
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScoreRule table[kScoreRuleCount];
    score_BuildTable(table);
    {
        const FuzzMemoryFile file("fuzz.ini", data, size);
        score_ReadIni(table, file.name());
    }
    for (const ScoreRule& r : table)
        if (r.columnCount < 0 || r.columnCount > kScoreMaxColumns) std::abort();

    GameInfo info{};
    if (score_UnpackGameInfo(&info, data, static_cast<int32_t>(size)) == 0) {
        if (info.limitCount > kScoreLimitMax) std::abort();
        uint8_t out[512];
        int32_t length = 0;
        score_PackGameInfo(&info, out, sizeof out, &length);
    }
    return 0;
}
