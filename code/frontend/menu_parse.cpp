/*
 * Walks the text of a menu file once, character by character, and cuts it into blocks of key and
 * value pairs. run() notes where a token starts in `pending`, ends it by writing a zero over the
 * character after it and passes that character to delimiter(), which moves `stage` on from type to
 * name to pairs. A '}' between pairs leads to closeBlock(), which calls the client and resets the
 * parser for the next block. A 0 from either step ends the whole walk. Messages go through
 * menu_Trace() to one hook that all parses share.
 */
#include "frontend/menu_parse.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>

namespace {

MenuTraceHook g_menuTraceHook = nullptr;

enum MenuParseStage { kExpectType = 0, kAfterType = 1, kAfterName = 2, kInBlock = 3, kAfterKey = 4 };

// Character kinds: plain characters belong to tokens; the others need the full tests below.
enum : uint8_t { kCharPlain = 0, kCharSpecial = 1 };
// Must list every character that menuParseSpace() and menuParseMark() accept, plus the quote and
// the slash: run() takes an unlisted one as token text before its other tests.
constexpr std::array<uint8_t, 256> menuCharKinds() {
    std::array<uint8_t, 256> k{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r', ';', '=', '{', '}', '"', '/'}) k[c] = kCharSpecial;
    return k;
}
constexpr std::array<uint8_t, 256> kMenuCharKind = menuCharKinds();

bool menuParseSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool menuParseMark(char c) { return c == ';' || c == '=' || c == '{' || c == '}'; }
bool menuParseAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// One walk over the buffer; the pair array is the parser's own and bounded at kMenuMaxPairs.
struct MenuParser {
    char* buf;
    size_t len;
    MenuBlockClient client;
    void* user;
    std::array<MenuPair, kMenuMaxPairs> pairs{};
    MenuBlock block{};
    int stage = kExpectType;
    int line = 1;
    bool inQuote = false;
    // Start of the token being read, null between tokens. Unless it is cleared once a token is
    // used, the next token would keep the old start.
    char* pending = nullptr;

    int fail(const char* format, char c) {
        menu_Trace(format, c, line);
        return 0;
    }

    // Handles one delimiter with the pending token: 1 go on, 0 failed.
    int delimiter(char d) {
        char* token = pending;
        switch (stage) {
        case kExpectType:
            if (!token) return fail("Illegal character '%c' at line %d\n", d);
            block.type = token;
            block.name = nullptr;
            stage = kAfterType;
            // A brace right after the type, as in `TYPE{`, makes the type word the name too. In
            // `TYPE {` the space ends the type first, so the name stays null.
            if (d == '{') {
                block.name = token;
                stage = kInBlock;
            }
            break;
        case kAfterType:
            if (d == '{' && !token) {
                stage = kInBlock;
                break;
            }
            if (!token) return fail("Expected '{' got '%c' at line %d\n", d);
            block.name = token;
            stage = kAfterName;
            if (d == '{') stage = kInBlock;
            else if (!menuParseSpace(d)) return fail("Expected '{' got '%c' at line %d\n", d);
            break;
        case kAfterName:
            if (d != '{') return fail("Expected '{' got '%c' at line %d\n", d);
            stage = kInBlock;
            break;
        case kInBlock:
            if (d == '}') return closeBlock();
            if (!token) return fail("Illegal character '%c' at line %d\n", d);
            if (!menuParseAlnum(token[0])) return fail("Illegal character '%c' at line %d\n", token[0]);
            // `count` excludes the pair being read, so 255 is the last usable index and a 257th
            // key stops here instead of writing past the array.
            if (block.count >= kMenuMaxPairs) {
                menu_Trace("Too many pairs at line %d\n", line);
                return 0;
            }
            pairs[block.count].key = token;
            pairs[block.count].value = nullptr;
            stage = kAfterKey;
            break;
        case kAfterKey:
            // Only these two end a pair; a '}' is refused here, so even the last pair needs its
            // ';' or new line. Without a token the value is null.
            if (d == ';' || d == '\n') {
                pairs[block.count].value = token;
                ++block.count;
                stage = kInBlock;
            } else if (menuParseSpace(d)) {
                return 1;  // an unquoted value is its first word: the token stays pending
            } else {
                return fail("Expected ';' got '%c' at line %d\n", d);
            }
            break;
        }
        pending = nullptr;
        return 1;
    }

    int closeBlock() {
        block.pairs = pairs.data();
        if (!client(&block, user)) {
            menu_Trace("Client halted parsing at line %d\n", line);
            return 0;
        }
        // Only the pairs this block used hold anything: the rest are still clear.
        std::fill(pairs.begin(), pairs.begin() + block.count, MenuPair{});
        // Resets `count` to 0, so it has to follow the clearing above, which still needs the old
        // count.
        block = MenuBlock{};
        stage = kExpectType;
        pending = nullptr;
        return 1;
    }

    int run() {
        menu_Trace("Starting MN2 Parse\n");
        for (size_t i = 0; i < len; ++i) {
            const char c = buf[i];
            // The cast keeps bytes from 0x80 up from turning into negative indexes where char is
            // signed.
            const uint8_t kind = kMenuCharKind[static_cast<unsigned char>(c)];
            if (kind == kCharPlain) {  // the common case: a character inside a token
                if (!pending && !inQuote) pending = buf + i;
                continue;
            }
            if (c == '\n') ++line;
            if (c == '/' && i + 1 < len && buf[i + 1] == '/') {
                buf[i] = '\0';  // the comment cuts a pending token, also a quoted one
                size_t j = i + 2;
                while (j < len && buf[j] != '\n') ++j;
                // The new line is swallowed with the comment, so it is counted here and never
                // reaches delimiter(): it does not end a value as a bare new line does.
                if (j < len) ++line;
                i = j;  // the loop steps past the new line
                continue;
            }
            if (c == '"') {
                if (stage != kAfterType && stage != kAfterKey) {
                    menu_Trace("Illegal quote at line %d\n", line);
                    return 0;
                }
                if (!inQuote) {
                    inQuote = true;
                    // For `""` this points at the closing quote, which then becomes a zero, so the
                    // value is an empty string and not null.
                    pending = buf + i + 1;
                    continue;
                }
                inQuote = false;
                buf[i] = '\0';
                if (!pending) pending = buf + i;
                continue;
            }
            if (inQuote) {
                if (c == '\n') {
                    menu_Trace("Unexpected new line in quoted string at line %d\n", line);
                    return 0;
                }
                continue;
            }
            // A single '/' gets here and counts as token text, so `a/b` stays one token.
            if (!menuParseSpace(c) && !menuParseMark(c)) {
                if (!pending) pending = buf + i;
                continue;
            }
            // Blanks between tokens are skipped, except a new line while a value is awaited: that
            // one stores the pair with a null value.
            if (!pending && menuParseSpace(c) && !(c == '\n' && stage == kAfterKey)) continue;
            buf[i] = '\0';
            if (!delimiter(c)) return 0;
        }
        if (stage != kExpectType) menu_Trace("Unexpected end of file at line %d\n", line);
        menu_Trace("Ending MN2 Parse\n");
        return 1;
    }
};

}  // namespace

void menu_SetTraceHook(MenuTraceHook hook) { g_menuTraceHook = hook; }

void menu_Trace(const char* format, ...) {
    if (!g_menuTraceHook) return;
    // Longer messages are cut to 511 characters. The hook is given this local buffer, so it must
    // copy any text it wants to keep.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_menuTraceHook(line);
}

int menu_ParseFile(char* buf, size_t len, MenuBlockClient client, void* user) {
    if (!buf || !client) return 0;
    MenuParser parser{buf, len, client, user};
    return parser.run();
}
