/*
 * Edits the text-entry line, runs console lines, sends chat and keeps the message areas, all on
 * the shared console_State. console_BeginInput opens an entry, console_InputKey edits it, and
 * finishing or cancelling hands the result to the callback. A console line is offered to fixed
 * words, then to the session's handlers, and last to the command table, whose hit is queued. Chat
 * passes the repeat guard before it is packed and sent. Each message enters a history and, wrapped
 * by the current message font, a set of display lines that console_TickMessages ages.
 */
#include "character/console.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "character/cmd.h"
#include "character/cmd_game.h"
#include "engine/mission_clock.h"
#include "engine/text.h"
#include "engine/util.h"
#include "frontend/controls.h"
#include "gfx/font.h"
#include "net/local_player.h"
#include "net/netmode.h"
#include "world/mission_load.h"

ConsoleState console_State;
const uint32_t console_MessageColours[6] = {0xFFFFFFFFu, 0xFFFFE080u, 0xFF80FF80u,
                                            0xFFFFFF80u, 0xFFFF8080u, 0xFF8080FFu};

namespace {

constexpr int32_t kRepeatTicks = 1280;
constexpr int32_t kStaggerTicks = 186;
constexpr int32_t kMaxPieces = 40;
// A message longer than this is wrapped only as far as this (at most 40 pieces come of it).
constexpr size_t kWrapLimit = 1023;

// Copies at most capacity - 1 characters and always terminates when there is room at all; null
// text counts as empty. It uses memcpy, so source and target must not overlap.
void copyText(char* out, size_t capacity, const char* text) {
    if (!capacity) return;
    size_t n = text ? std::strlen(text) : 0;
    if (n >= capacity) n = capacity - 1;
    if (n) std::memcpy(out, text, n);
    out[n] = 0;
}

// Drops the entry without telling its callback. The history, lastLine and row are left alone, so
// earlier lines can still be recalled in the next entry.
void clearEntry() {
    TextEntryLine& e = console_State.entry;
    e.mode = 0;
    e.callback = nullptr;
    e.prompt[0] = e.text[0] = 0;
    e.maxLength = 100;
    e.historyCursor = -1;
}

// Lines move down `n` places (the oldest fall off); the newest n are cleared.
void shiftDown(MessageLine* lines, int32_t n) {
    // At n = 40 the move covers zero bytes and the clear wipes the whole buffer. For smaller n the
    // ranges can overlap, hence memmove.
    if (n >= kMessageLines) n = kMessageLines;
    std::memmove(lines + n, lines, sizeof(MessageLine) * size_t(kMessageLines - n));
    std::memset(lines, 0, sizeof(MessageLine) * size_t(n));
}

// One message into a history buffer and its display lines, wrapped to `width`.
void addToArea(MessageLine* history, MessageLine* lines, const char* text, uint32_t colour, int32_t ticks,
               int32_t width) {
    shiftDown(history, 1);
    copyText(history[0].text, sizeof history[0].text, text);
    history[0].colour = colour;
    history[0].ticks = ticks;

    // The wrap cuts its text in place: it works on a copy.
    char copy[kWrapLimit + 1];
    copyText(copy, sizeof copy, text);
    // Measured before the wrap, because the cuts would make strlen stop at the end of the first
    // piece. It bounds the walk over the pieces below.
    const size_t length = std::strlen(copy);
    int32_t n = font_WrapText(console_State.messageFont, copy, width, 0);
    if (n < 1) n = 1;
    if (n > kMaxPieces) n = kMaxPieces;

    shiftDown(lines, n);
    const char* piece = copy;
    for (int32_t i = 0; i < n; ++i) {
        MessageLine& line = lines[n - 1 - i];
        if (i == 0) {
            copyText(line.text, sizeof line.text, piece);
        } else {
            line.text[0] = line.text[1] = ' ';
            copyText(line.text + 2, sizeof line.text - 2, piece);
        }
        line.colour = colour;
        piece += std::strlen(piece) + 1;
        if (piece > copy + length) piece = copy + length;  // fewer pieces than counted: empty lines
    }
    // The newest line stays at least 3 seconds longer than the line above it.
    const int64_t stagger = int64_t(lines[1].ticks) + kStaggerTicks;
    // For a one-piece message of 930 ticks: if the line above has 700 left, 886 is less and 930
    // stands; if it has 900 left, the new line gets 1086. The sum is 64-bit so that a huge tick
    // count is capped instead of overflowing.
    lines[0].ticks = ticks > stagger ? ticks : int32_t(stagger > INT32_MAX ? INT32_MAX : stagger);
}

// The width of an area between its two layout columns (screen pixels), in the message font's own
// units, which the wrap measures in.
int32_t areaWidth(int32_t left, int32_t right) {
    int32_t x1 = 0, x2 = 0;
    cmdgame_State.game.layoutPos(left, &x1, nullptr);
    cmdgame_State.game.layoutPos(right, &x2, nullptr);
    // Columns at 100 and 496 give 400 pixels, which at a font scale of 2 is 200 units. Without a
    // font the scale is 1, and reversed columns end up as a width of 1 rather than a negative one.
    const int64_t pixels = int64_t(x2) - x1 + 4;
    const FontHandle* f = console_State.messageFont;
    const float scale = f && f->xScale > 0.0f ? f->xScale : 1.0f;
    const float units = float(pixels) / scale;
    return units < 1.0f ? 1 : units > float(INT32_MAX / 2) ? INT32_MAX / 2 : int32_t(units);
}

// A decimal argument; text that is no number counts 0.
int32_t parseArg(const char* word) {
    char* end = nullptr;
    const long long v = std::strtoll(word, &end, 10);
    // Only a word without leading digits counts as no number; "12abc" gives 12. Values beyond 32
    // bits are clamped, not wrapped.
    if (end == word) return 0;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

bool beginsWith(const char* text, const char* word) { return strncasecmp(text, word, std::strlen(word)) == 0; }

// The local player's name, from the session values.
const char* localName() { return fe_Session.playerName; }

// Sends one chat line on a channel after the repeat guard; `shown` is the local-only fallback.
void sendChat(const char* text, uint8_t channel, bool mayDeliver) {
    if (!text || !text[0]) return;
    char line[100];
    copyText(line, sizeof line, text);
    if (!console_AddChatHistory(line)) {
        // A refused repeat is only shown locally, without the sender's name, and is not sent.
        if (channel == 7) console_AddChatMessage(line, console_MessageColours[0], 930);
        else console_AddMessage(line, console_MessageColours[channel == 2 ? 2 : 3], 930);
        return;
    }
    // The guard has already recorded the line here, so text that may not be delivered still counts
    // against a later repeat.
    if (!mayDeliver) return;
    char said[200];
    std::snprintf(said, sizeof said, "%s: %s", localName(), line);
    uint8_t bytes[1024];
    const int32_t size = cmdgame_State.game.packByteString(bytes, sizeof bytes, channel, said);
    cmdgame_State.game.send(11, bytes, size, 1, 80);
    console_State.lastChatTick = mission_tick;
}

bool dedicatedHost() { return server_IsHost() && !client_HasLocalPlayer; }

}  // namespace

void console_BeginInput(const char* prompt, const char* initial, ConsoleCallback callback, int32_t maxLength) {
    // Without a callback or a positive length the call changes nothing. An entry that is already
    // open is replaced, and its callback is not called.
    if (!callback || maxLength <= 0) return;
    TextEntryLine& e = console_State.entry;
    e.maxLength = maxLength > 100 ? 100 : maxLength;
    copyText(e.prompt, sizeof e.prompt, prompt);
    copyText(e.text, sizeof e.text, initial);
    e.callback = callback;
    e.mode = 1;
}

const char* console_GetInputPrompt() { return console_State.entry.mode ? console_State.entry.prompt : nullptr; }
const char* console_GetInputText() { return console_State.entry.mode ? console_State.entry.text : nullptr; }
// Returns the mode itself. The prompt and text are readable in any non-zero mode, but
// console_InputKey takes keys only in mode 1.
int32_t console_IsInputActive() { return console_State.entry.mode; }

void console_InputKey(int32_t character, int32_t key) {
    TextEntryLine& e = console_State.entry;
    if (e.mode != 1) return;
    if (character == 0) {
        if (key == 38) {
            copyText(e.text, sizeof e.text, e.lastLine);
        } else if (key == 40) {
            // The cursor starts at -1, so the first press shows entry 0, the newest; after entry 4
            // it goes round to 0.
            e.historyCursor = e.historyCursor >= 4 ? 0 : e.historyCursor + 1;
            copyText(e.text, sizeof e.text, e.history[e.historyCursor]);
        } else if (key >= 112 && key <= 121) {
            char macro[41];
            // The 40 macro bytes are terminated here, so the source needs no terminator. The copy
            // is also held to the entry's limit: a maxLength of 20 gives a capacity of 21,
            // terminator included.
            std::memcpy(macro, fe_ChatMacros[key - 112], 40);
            macro[40] = 0;
            copyText(e.text, size_t(e.maxLength) < sizeof e.text ? size_t(e.maxLength) + 1 : sizeof e.text, macro);
        }
        return;
    }
    if (character == 8) {
        const size_t n = std::strlen(e.text);
        if (n) e.text[n - 1] = 0;
        return;
    }
    if (character == 13) {
        char text[100];
        copyText(text, sizeof text, e.text);
        // Text and callback are saved first because clearEntry wipes both. Clearing before the
        // call lets the callback open a new entry that is not wiped afterwards.
        const ConsoleCallback callback = e.callback;
        e.mode = 0;
        bool known = false;
        // A line already in the history, ignoring case, is neither added again nor moved to the
        // front; lastLine is still updated.
        for (const auto& h : e.history) known = known || strcasecmp(h, text) == 0;
        if (!known) {
            std::memmove(e.history[1], e.history[0], sizeof e.history[0] * 4);
            copyText(e.history[0], sizeof e.history[0], text);
        }
        copyText(e.lastLine, sizeof e.lastLine, text);
        clearEntry();
        if (callback) callback(text);
        return;
    }
    if (character == 27) {
        const ConsoleCallback callback = e.callback;
        clearEntry();
        if (callback) callback(nullptr);
        return;
    }
    const size_t n = std::strlen(e.text);
    // Both limits apply: even with maxLength 100 the text stops at 99 characters, leaving room for
    // the terminator.
    if (int32_t(n) < e.maxLength && n + 1 < sizeof e.text) {
        e.text[n] = char(character);
        e.text[n + 1] = 0;
    }
}

int32_t console_ExecuteLine(const char* text) {
    if (!text) return 0;
    // These words match by prefix, ignoring case, and come first, so a command whose name begins
    // with one of them is never looked up in the table.
    if (beginsWith(text, "SAVEKEYS")) {
        keymap_WriteKeyList();
        return 1;
    }
    if (beginsWith(text, "SAVENFO")) {
        world_WriteObjectReport("debug.nfo");
        return 1;
    }
    if (beginsWith(text, "STAT")) {
        uint8_t bytes[1024];
        const int32_t size = cmdgame_State.game.packString(bytes, sizeof bytes, text + 4);
        cmdgame_State.game.send(30, bytes, size, 1, 80);
        return 1;
    }
    if (client_HasLocalPlayer) {
        if (cmdgame_State.game.clientConsole(text)) return 1;
    } else if (server_IsHost()) {
        if (cmdgame_State.game.serverConsole(text)) return 1;
    }
    // Operator words are the server's command-word records (message 0x26); none match before
    // they arrive.
    if (cmdgame_State.game.sendCommandWord(text)) return 1;
    const TokenLine words = util_Tokenize(text);
    if (words.count == 0) return 0;
    const CommandDef* table = cmd_State.table;
    const CommandDef* hit = nullptr;
    for (int32_t i = 0; i < kCommandSlots && !hit; ++i) {
        // The table name may fill its field without a terminator, so it is compared through a copy
        // one byte longer.
        char name[sizeof table[i].name + 1];
        std::memcpy(name, table[i].name, sizeof table[i].name);
        name[sizeof table[i].name] = 0;
        if (name[0] && strcasecmp(name, words.word[0]) == 0) hit = &table[i];
    }
    if (!hit) {
        // If no name matches as text, the first four name bytes, read as a little-endian number,
        // are compared with the word's CRC. Entries without a command number are skipped.
        const uint32_t crc = util_Crc32(words.word[0], int32_t(std::strlen(words.word[0])));
        for (int32_t i = 0; i < kCommandSlots && !hit; ++i) {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(table[i].name);
            const uint32_t value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
            if (table[i].number && value == crc) hit = &table[i];
        }
    }
    // The command word may have at most three arguments; a longer line is refused, not cut.
    // Missing arguments are 0.
    if (!hit || !hit->number || words.count > 4) return 0;
    const int32_t p1 = words.count > 1 ? parseArg(words.word[1]) : 0;
    const int32_t p2 = words.count > 2 ? parseArg(words.word[2]) : 0;
    const int32_t p3 = words.count > 3 ? parseArg(words.word[3]) : 0;
    cmd_Queue(uint32_t(hit->number), mission_tick, p1, p2, p3);
    return 1;
}

void console_SendChat(const char* text) { sendChat(text, 1, true); }
void console_SendTeamChat(const char* text) { sendChat(text, 2, true); }
// Red and blue lines go out only from a host that has no local player.
void console_SendRedChat(const char* text) { sendChat(text, 4, dedicatedHost()); }
void console_SendBlueChat(const char* text) { sendChat(text, 5, dedicatedHost()); }
void console_SendSysopChat(const char* text) { sendChat(text, 7, true); }

bool console_AddChatHistory(char* text) {
    if (!text) return false;
    if (std::strlen(text) >= 60) text[59] = 0;
    const int32_t now = mission_tick;
    ChatRepeatEntry* sent = console_State.chatSent;
    for (int32_t i = 0; i < 16; ++i) {
        if (std::strcmp(sent[i].text, text) != 0) continue;
        // A recorded tick later than now gives a negative difference, which also counts as a
        // repeat. The 64-bit subtraction cannot overflow.
        if (int64_t(now) - sent[i].tick <= kRepeatTicks) return false;
        // The entry is taken out and put back at the end, so the array stays ordered from oldest
        // to newest and new text pushes out the oldest.
        std::memmove(&sent[i], &sent[i + 1], sizeof(ChatRepeatEntry) * size_t(15 - i));
        sent[15].tick = now;
        copyText(sent[15].text, sizeof sent[15].text, text);
        return true;
    }
    std::memmove(&sent[0], &sent[1], sizeof(ChatRepeatEntry) * 15);
    sent[15].tick = now;
    copyText(sent[15].text, sizeof sent[15].text, text);
    return true;
}

void console_AddMessage(const char* text, uint32_t colour, int32_t ticks) {
    if (!text) return;
    auto& m = console_State.messages;
    addToArea(m[MSG_HISTORY], m[MSG_LINES], text, colour, ticks, areaWidth(1, 2));
}

void console_AddChatMessage(const char* text, uint32_t colour, int32_t ticks) {
    if (!text || !text[0]) return;
    // Outside a network session chat shares the message area, and the caller's colour is replaced
    // by a fixed one.
    if (!server_IsNetworked()) {
        console_AddMessage(text, 0xFFFFE080u, ticks);
        return;
    }
    auto& m = console_State.messages;
    addToArea(m[MSG_CHAT_HISTORY], m[MSG_CHAT_LINES], text, colour, ticks, areaWidth(3, 4));
}

// Ages the histories as well as the display lines. A line that reaches 0 keeps its text until it
// is pushed out or cleared.
void console_TickMessages() {
    for (auto& buffer : console_State.messages)
        for (MessageLine& line : buffer)
            if (line.ticks > 0) --line.ticks;
}

void console_Reset() { console_State = ConsoleState{}; }

void console_SetMessageFont(const FontHandle* font) { console_State.messageFont = font; }

void console_ClearMessages() { std::memset(console_State.messages, 0, sizeof console_State.messages); }

// Clearing the sent lines keeps ticks of an earlier mission out of the repeat test. The message
// areas and the typed history are kept.
void console_MissionStart() {
    std::memset(console_State.chatSent, 0, sizeof console_State.chatSent);
    console_State.lastChatTick = mission_tick;
    clearEntry();
}
