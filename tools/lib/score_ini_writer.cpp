/*
 * Builds score.ini texts in memory, one through the server's own table and formatter and the
 * others from fixed literals, and separately writes a given text to disk byte for byte.
 */
#include "score_ini_writer.h"

#include <cstdio>

#include "server/score.h"

std::string scoreini_Defaults() {
    ScoreRule table[kScoreRuleCount];
    score_BuildTable(table);
    // The first call, with no buffer, only yields the length; the second gets one byte more, so a
    // closing zero lands on the string's own terminator.
    std::string text(score_FormatIni(table, nullptr, 0), '\0');
    score_FormatIni(table, text.data(), text.size() + 1);
    return text;
}

std::string scoreini_Edited() {
    return "// operator's file\r\n"
           "version 20\r\n"
           "version2 1\r\n"
           "gametype \"ctf\"\r\n"
           "field \"experiencepoints\" 257\r\n"
           "field numenemykills 0\r\n"
           "var enemykill 9\r\n"
           "var \"vudavoskillkillbonusmax\" 30\n"
           "GAMETYPE DM\r"
           "VAR SUICIDE -7\r\n";
}

std::string scoreini_OldVersion2() {
    return "VERSION 20\r\n"
           "GAMETYPE TDM\r\n"
           "VAR ENEMYKILL 7\r\n"
           "VAR VUDAVOSKILLKILLBONUSMAX 99\r\n";
}

std::string scoreini_Hostile() {
    std::string t = "VERSION 20\r\nVERSION2 1\r\nFIELD NUMDEATHS 1\r\nVAR DIED 3\r\nGAMETYPE NOPE\r\nVAR DIED 4\r\n";
    t += "GAMETYPE \"FB\r\n";
    for (int i = 0; i < 30; ++i) t += "FIELD NUMDEATHS 1\r\n";
    t += "FIELD BOGUS 1\r\nVAR BOGUS 1\r\nVAR\r\nFIELD\r\n\"\"\r\n";
    t += "VAR DIED " + std::string(3000, '9') + "\r\n";
    t += std::string(5000, 'x') + "\r\r\n\n";
    return t;
}

bool scoreini_WriteFile(const char* path, const std::string& text) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closing comes first in the test so that the file is closed even after a short write, and a
    // failed final flush also returns false.
    return std::fclose(f) == 0 && ok;
}
