// The host's ban by network address and name: the banned lists (the newest 512), their file
// "banned.txt" (written only by this server, owner-only, one quoted name per line) and the check
// admission makes against them.
#include "character/console.h"
#include "engine/path.h"
#include "engine/text.h"
#include "engine/util.h"
#include "net/net.h"
#include "platform/bytes.h"
#include "platform/diskfile.h"
#include "server/server.h"
#include "server/server_checks.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "wire/mpwire.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kSbanFile = "banned.txt";
constexpr int32_t kSbanNameSize = 16;
constexpr unsigned kSbanFileMode = 0600;  // it holds players' addresses and names
constexpr int32_t kSbanChatTicks = 600;
constexpr uint32_t kSbanChatColour = 930;

// A decimal part as atoi reads it, in wrapping unsigned arithmetic (no overflow on long digits);
// the address keeps its low byte, so a part above 255 cannot spill into the next one.
uint32_t sban_DecimalPart(const char* s, const char* end) {
    while (s < end && (*s == ' ' || *s == '\t')) ++s;
    bool negative = false;
    if (s < end && (*s == '-' || *s == '+')) negative = *s++ == '-';
    uint32_t v = 0;
    for (; s < end && *s >= '0' && *s <= '9'; ++s) v = v * 10u + static_cast<uint32_t>(*s - '0');
    return negative ? 0u - v : v;
}

uint32_t sban_ParseAddress(const char* text) {
    uint32_t address = 0;
    const char* s = text;
    for (int32_t part = 0; part < 4; ++part) {
        const char* dot = part < 3 ? std::strchr(s, '.') : nullptr;
        const char* end = dot ? dot : s + std::strlen(s);
        address |= (sban_DecimalPart(s, end) & 0xFFu) << (8 * part);
        if (!dot) break;
        s = dot + 1;
    }
    return address;
}

// Appends one entry, dropping the oldest when the lists are full.
void sban_Append(uint32_t address, const char* name) {
    ServerState& s = server_State;
    if (s.bannedAddressCount >= kServerBanEntries) {
        std::memmove(s.bannedAddresses, s.bannedAddresses + 1, sizeof s.bannedAddresses[0] * (kServerBanEntries - 1));
        std::memmove(s.bannedNames, s.bannedNames + 1, sizeof s.bannedNames[0] * (kServerBanEntries - 1));
        s.bannedAddressCount = s.bannedNameCount = kServerBanEntries - 1;
    }
    s.bannedAddresses[s.bannedAddressCount++] = address;
    server_CleanText(s.bannedNames[s.bannedNameCount++], kSbanNameSize, name);
}

// Empties the banned lists before "banned.txt" is read.
void sban_Clear() {
    server_State.bannedAddressCount = server_State.bannedNameCount = 0;
    srvchk_State.bannedChanged = 0;
}

// The line handler of "banned.txt" for the definition-file reader (blanks, tabs and commas
// separate words, quotes group them, "//" and ";" start comments); stops at the 512th entry.
int32_t sban_Line(const TokenLine* line, int32_t) {
    if (!line) return 0;
    if (server_ReadBanLine(line->count, line->word)) return 0;
    server_QueueLog("banned.txt: more than 512 entries; the rest are not read");
    return 1;
}

}  // namespace

char* server_CleanText(char* dest, int32_t capacity, const char* text) {
    if (!dest || capacity <= 0) return dest;
    int32_t n = 0;
    for (const char* s = text ? text : ""; *s && n < capacity - 1; ++s) {
        const auto c = static_cast<unsigned char>(*s);
        dest[n++] = c < 0x20 || c == 0x7f || c == '"' ? '_' : static_cast<char>(c);
    }
    dest[n] = '\0';
    return dest;
}

bool server_IsBanned(uint32_t address, const char* name) {
    const ServerState& s = server_State;
    for (int32_t i = 0; address && i < s.bannedAddressCount; ++i)
        if (s.bannedAddresses[i] == address) return true;
    char clean[kSbanNameSize];
    server_CleanText(clean, sizeof clean, name);
    if (!clean[0] || std::strcmp(clean, "?") == 0) return false;
    for (int32_t i = 0; i < s.bannedNameCount; ++i)
        if (std::strcmp(s.bannedNames[i], clean) == 0) return true;
    return false;
}

bool server_ReadBanLine(int32_t count, const char* const* tokens) {
    ServerState& s = server_State;
    if (count < 1 || !tokens || !tokens[0] || s.bannedAddressCount >= kServerBanEntries) return false;
    const char* name = count >= 2 && tokens[1] && std::strlen(tokens[1]) < size_t(kSbanNameSize) ? tokens[1] : "?";
    s.bannedAddresses[s.bannedAddressCount++] = sban_ParseAddress(tokens[0]);
    server_CleanText(s.bannedNames[s.bannedNameCount++], kSbanNameSize, name);
    return true;
}

int32_t server_ReadBannedText(const char* text, int32_t length) {
    sban_Clear();
    if (!text || length <= 0) return 0;
    std::string copy(text, static_cast<size_t>(length));  // the reader cuts the lines in place
    util_ReadTextBuffer(copy.data(), length, sban_Line);
    return server_State.bannedAddressCount;
}

int32_t server_ReadBannedFile() {
    sban_Clear();
    util_ReadTextFileStdio(path_Resolve(kSbanFile).c_str(), sban_Line);
    return server_State.bannedAddressCount;
}

void server_WriteBannedList() {
    const ServerState& s = server_State;
    if (s.bannedAddressCount <= 0 || !srvchk_State.bannedChanged) return;
    std::string text;
    for (int32_t i = 0; i < s.bannedAddressCount; ++i) {
        const uint32_t a = s.bannedAddresses[i];
        char dotted[20], name[kSbanNameSize], line[96];
        std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", a & 0xFF, a >> 8 & 0xFF, a >> 16 & 0xFF, a >> 24);
        server_CleanText(name, sizeof name, i < s.bannedNameCount ? s.bannedNames[i] : "?");
        std::snprintf(line, sizeof line, "%20s   \"%s\"\n", dotted, name[0] ? name : "?");
        text += line;
    }
    if (plat_FileWriteWhole(kSbanFile, text.data(), text.size(), kSbanFileMode)) srvchk_State.bannedChanged = 0;
}

void server_WriteBannedFile() { server_WriteBannedList(); }

int32_t server_BanPlayer(int32_t slot) {
    const int32_t type = server_State.settings.connectionType;
    ServerPlayer* p = server_GetPlayer(slot);
    if ((type != 1 && type != 2 && type != 4) || !p || !p->inUse || p->hostOwn || !server_IsHost()) return -1;
    uint32_t address = 0;
    int port = 0;
    net_GetPlayerAddress(p->networkId, &address, &port);
    sban_Append(address, p->name);
    uint8_t b[4];
    server_SendTo(p, WIRE_REMOVAL_NOTICE, -1, b, wire_WriteU8Message(b, sizeof b, 1));
    char line[96];
    std::snprintf(line, sizeof line, "%s %s", text_GetOr("Server", "STRSRV18", "Banned"), p->name);
    console_AddChatMessage(line, kSbanChatColour, kSbanChatTicks);
    srvchk_State.bannedChanged = 1;
    // The notice goes out now; then the player leaves, and its later packets find no record.
    server_SendPending(p);
    server_RemovePlayer(p);
    return 0;
}
