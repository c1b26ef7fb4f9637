// Ban list and "banlist.txt".
//
// "banlist.txt" is text with CR LF line ends: a fixed block of "//" comment lines, "VERSION 1",
// a usage comment, then one line per entry in list order:
//     BAN "<pcid>" "<player name>"      or, for an entry without a name,      BAN "<pcid>"
// Reading cuts each line at the first "//", splits it into words (double quotes group and are
// removed) and ignores lines of fewer than 2 words; "VERSION" and "BAN" match in any case.
//
// Names reach this file from players, so the writer strips double quotes, line breaks (and every
// other control character) and collapses "//" to "/": no name can end its quotes, start a comment
// that hides the rest of its line, or add lines such as a "VERSION 2" that would stop the whole
// list from loading.
#include "net/ban.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/bytes.h"
#include "engine/mem.h"
#include "engine/path.h"
#include "net/msg.h"
#include "platform/diskfile.h"

BanState ban_State;

namespace {

constexpr int32_t kBanVersion = 1;
constexpr int32_t kBanMaxWords = 8;
constexpr int32_t kBanFileMax = 16 * 1024 * 1024;  // refuse absurd files rather than load them

const char* const kBanHeader[] = {
    "//---------------------------------------------------",
    "// Quorvex Ban List File",
    "//---------------------------------------------------",
    "// This file contains a list of PCID's (Public Customer ID's)",
    "// that you, as a game server host, chose to exclude from",
    "// joining your game server.",
    "//",
    "// This file loads into memory when the game is run, and",
    "// is modified by the game server when people are BANNED or UNBANNED using",
    "// the BAN and UNBAN commands on the ~ command line in the game.",
    "//",
    "// Do not modify this file while the game is running!",
    "//",
    "// You must run your server as a LARKSPAN server with the REQUIRES LARKSPAN LOGIN",
    "// feature turned on for this ban list to operate.",
    "",
    "VERSION 1",
    "",
    "// Usage:  BAN \"<pcid goes here>\" \"<optional player name>\"",
    "//",
    "// Example:",
    "// BAN \"4F2A9C01D7E3B6\" \"Sample Player\"",
    "// BAN \"7B31E0C4A95D22\"",
};

// The text as it may stand between quotes on one line of the file.
std::string fileSafe(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        unsigned char ch = static_cast<unsigned char>(*p);
        if (ch == '"' || ch < 0x20 || ch == 0x7F) continue;
        if (ch == '/' && !out.empty() && out.back() == '/') continue;
        out += static_cast<char>(ch);
    }
    return out;
}

// The words of one line with its comment cut off; returns the word count.
int32_t lineWords(char* line, char* buffer, const char** words) {
    if (char* comment = std::strstr(line, "//")) *comment = '\0';
    return ban_SplitWords(line, buffer, kBanLineMax, words, kBanMaxWords);
}

// Calls visit(words, count) for every line of the text that has at least 2 words.
template <typename Visit>
void forEachLine(const char* text, Visit visit) {
    char line[kBanLineMax];
    char buffer[kBanLineMax];
    const char* words[kBanMaxWords];
    const char* next = nullptr;
    while (ban_ReadLine(text, &next, line, kBanLineMax) >= 0) {
        text = next;
        int32_t count = lineWords(line, buffer, words);
        if (count >= 2) visit(words, count);
    }
}

void appendBanLine(std::string& out, const std::string& line) {
    out += line;
    out += "\r\n";
}

std::string banFileText(const BanList* list) {
    std::string out;
    for (const char* line : kBanHeader) appendBanLine(out, line);
    for (const BanEntry* e = list->first; e; e = e->next) {
        std::string pcid = fileSafe(e->name);
        if (pcid.empty()) continue;  // would be ignored when read back
        std::string name = fileSafe(e->value);
        std::string line = "BAN \"" + pcid + "\"";
        if (!name.empty()) line += " \"" + name + "\"";
        appendBanLine(out, line);
    }
    return out;
}

}  // namespace

// The list and its entries are blocks of the C library's heap, not of the engine's heaps: the
// server's list lives from a server start to its stop, which the engine heaps' re-initialisation
// does not follow.
BanList* ban_ListCreate() {
    auto* list = static_cast<BanList*>(std::malloc(sizeof(BanList)));
    if (list) *list = BanList{nullptr, nullptr, 0};
    return list;
}

void ban_ListDestroy(BanList** list) {
    if (!list || !*list) return;
    while ((*list)->first) {
        BanEntry* e = (*list)->first;
        ban_ListRemove(&e);
    }
    std::free(*list);
    *list = nullptr;
}

BanEntry* ban_ListAdd(BanList* list, const char* name, const char* value) {
    if (!list || !name || !*name) return nullptr;
    if (!value) value = "";
    size_t nameLen = std::strlen(name), valueLen = std::strlen(value);
    auto* e = static_cast<BanEntry*>(std::malloc(sizeof(BanEntry) + nameLen + valueLen + 2));
    if (!e) return nullptr;
    e->name = reinterpret_cast<char*>(e + 1);
    e->value = e->name + nameLen + 1;
    std::memcpy(e->name, name, nameLen + 1);
    std::memcpy(e->value, value, valueLen + 1);
    e->owner = list;
    e->prev = list->last;
    e->next = nullptr;
    (list->last ? list->last->next : list->first) = e;
    list->last = e;
    ++list->count;
    return e;
}

void ban_ListRemove(BanEntry** entry) {
    if (!entry || !*entry) return;
    BanEntry* e = *entry;
    BanList* list = e->owner;
    (e->prev ? e->prev->next : list->first) = e->next;
    (e->next ? e->next->prev : list->last) = e->prev;
    --list->count;
    std::free(e);
    *entry = nullptr;
}

BanEntry* ban_ListFind(const BanList* list, const char* name) {
    if (!list || !name) return nullptr;
    for (BanEntry* e = list->first; e; e = e->next)
        if (net_StrEqualNoCase(e->name, name)) return e;
    return nullptr;
}

int32_t ban_ReadLine(const char* text, const char** next, char* dest, int32_t capacity) {
    if (!text || !dest || capacity <= 0) return -1;
    if (!*text) {
        dest[0] = '\0';
        if (next) *next = text;
        return -2;
    }
    const char* p = text;
    int32_t used = 0;
    while (*p && used < capacity - 1) {
        char ch = *p;
        if (ch == '\n') {
            ++p;
            break;
        }
        if (ch == '\r') {
            p += p[1] == '\n' ? 2 : 1;
            break;
        }
        dest[used++] = ch;
        ++p;
    }
    dest[used] = '\0';
    if (next) *next = p;
    return static_cast<int32_t>(p - text);
}

int32_t ban_SplitWords(const char* text, char* buffer, int32_t bufferSize, const char** words, int32_t maxWords) {
    if (!text || !buffer || !words || bufferSize <= 0 || maxWords <= 0) return 0;
    int32_t count = 0, used = 0;
    const char* p = text;
    while (count < maxWords) {
        while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (!*p || used >= bufferSize - 1) break;
        words[count++] = buffer + used;
        bool quoted = false;
        for (; *p && (quoted || !std::isspace(static_cast<unsigned char>(*p))); ++p) {
            if (*p == '"') quoted = !quoted;
            else if (used < bufferSize - 1) buffer[used++] = *p;
        }
        buffer[used++] = '\0';
    }
    return count;
}

BanList* ban_ReadFile(const char* fileName) {
    if (!fileName) return nullptr;
    char* text = net_LoadTextFile(fileName, kBanFileMax);
    if (!text) return nullptr;
    long version = 0;
    forEachLine(text, [&](const char** words, int32_t) {
        if (net_StrEqualNoCase(words[0], "VERSION")) version = std::strtol(words[1], nullptr, 10);
    });
    BanList* list = version == kBanVersion ? ban_ListCreate() : nullptr;
    if (list) {
        forEachLine(text, [&](const char** words, int32_t count) {
            if (net_StrEqualNoCase(words[0], "BAN") && words[1][0])
                ban_ListAdd(list, words[1], count > 2 ? words[2] : "");
        });
    }
    mem_Free(text);
    return list;
}

int32_t ban_WriteFile(const BanList* list, int32_t mode, const char* fileName) {
    if (!list || !fileName || !*fileName) return -1;
    const std::string path = path_Resolve(fileName);
    const std::string text = banFileText(list);
    return plat_FileWriteWhole(path.c_str(), text.data(), text.size(), mode > 0 ? unsigned(mode) & 0777u : 0644u) ? 0
                                                                                                                  : -1;
}

void ban_InitServerLists(int32_t mode) {
    ban_FreeServerLists();
    ban_State.serverList = ban_ReadFile(kBanFileName);
    if (ban_State.serverList) return;
    ban_State.serverList = ban_ListCreate();
    if (ban_State.serverList) ban_WriteFile(ban_State.serverList, mode, kBanFileName);
}

void ban_FreeServerLists() { ban_ListDestroy(&ban_State.serverList); }

void ban_Reset() {
    ban_FreeServerLists();
    ban_State = BanState{};
}

BanList* ban_EnsureServerList() {
    if (!ban_State.serverList) ban_State.serverList = ban_ListCreate();
    return ban_State.serverList;
}
