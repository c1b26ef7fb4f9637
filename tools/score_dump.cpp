// Prints the score table as the program loads it: score_dump [file]. Without a file the defaults
// are shown; with one, the file is read over them (a file the reader replaces is rewritten).
#include <cstdio>

#include "server/score.h"

int main(int argc, char** argv) {
    ScoreRule table[kScoreRuleCount];
    score_BuildTable(table);
    if (argc > 1) score_ReadIni(table, argv[1]);
    for (int32_t t = 0; t < kScoreRuleCount; ++t) {
        const ScoreRule& r = table[t];
        std::printf("%s columns %d:", r.name, r.columnCount);
        for (int32_t c = 0; c < r.columnCount; ++c)
            std::printf(" %s(%u)", stats_FieldName(r.columns[c].field), static_cast<unsigned>(r.columns[c].shown));
        std::printf("\n%s points:", r.name);
        for (int32_t i = 0; i < kScorePointCount; ++i) std::printf(" %s=%d", score_PointName(i), r.points[i]);
        std::printf("\n");
    }
    return 0;
}
