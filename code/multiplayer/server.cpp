#include "multiplayer/server.h"

#include "weapons/ord_charge.h"
#include "world/dcb.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

int32_t server_PuntLogOn = 0;
char server_ModName[16] = {};

void server_WriteBannedFile() {}

void server_LogPunt(const ServerPlayer*, const char* word, const char* extra) {
    if (!server_PuntLogOn) return;
    // The local time in ctime form, its trailing non-digits (the line break) removed.
    char when[32] = {};
    const std::time_t now = std::time(nullptr);
    ctime_r(&now, when);
    size_t n = std::strlen(when);
    while (n > 0 && !std::isdigit(static_cast<unsigned char>(when[n - 1]))) when[--n] = '\0';
    FILE* f = std::fopen("_PUNT.TXT", "ab");
    if (!f) return;
    std::fprintf(f, "%s : %s : %s\r\n", when, word ? word : "", extra ? extra : "");
    std::fclose(f);
}

GameInfo server_GameInfo = {};
int32_t server_PlayersInPlay = 0;
int32_t server_Difficulty = 0;

int32_t server_LocalCharClass = 0;
