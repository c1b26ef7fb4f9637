// The text-entry line (prompt, editing, history, macros), console lines, chat sending with its
// repeat guard, and the message and chat areas every subsystem writes to. The HUD draws the
// buffers kept here.
#pragma once

#include <cstdint>

using ConsoleCallback = void (*)(const char* text);  // the finished text, or null when cancelled

struct TextEntryLine {
    int32_t mode;  // 0 inactive, 1 active
    char prompt[100];
    char text[100];
    int32_t maxLength;  // at most 100; 100 when idle
    ConsoleCallback callback;
    char history[5][100];   // newest first
    int32_t historyCursor;  // -1 when not browsing
    char lastLine[100];
    int32_t row;  // the screen row of an entry in mode 3 (its text alone, one row per 30 units)
};

constexpr int32_t kMessageLines = 40;
struct MessageLine {
    char text[120];  // at most 119 characters
    uint32_t colour;
    int32_t ticks;  // display ticks, counted down once per frame
};
// The four buffers, line 0 the newest: message history, chat history, the message area's display
// lines, the chat area's display lines.
enum { MSG_HISTORY = 0, MSG_CHAT_HISTORY = 1, MSG_LINES = 2, MSG_CHAT_LINES = 3 };

struct ChatRepeatEntry {
    int32_t tick;
    char text[64];  // at most 59 characters
};

struct FontHandle;
struct ConsoleState {
    MessageLine messages[4][kMessageLines] = {};
    TextEntryLine entry{0, {}, {}, 100, nullptr, {}, -1, {}, 0};
    ChatRepeatEntry chatSent[16] = {};
    int32_t lastChatTick = 0;  // the frame count when a chat line was last sent
    // The font the message lines are drawn in, which the areas wrap with; null until the mission
    // has loaded its fonts (then every text is one piece).
    const FontHandle* messageFont = nullptr;
};
extern ConsoleState console_State;
// Restores the start state: empty areas and histories, the entry line idle, no font.
void console_Reset();
// The font the message lines are drawn in (the mission start sets it with the mission's fonts).
void console_SetMessageFont(const FontHandle* font);

// Colours of the message colour table (entry 2 team chat, 3 other chat shown locally).
extern const uint32_t console_MessageColours[6];

void console_BeginInput(const char* prompt, const char* initial, ConsoleCallback callback, int32_t maxLength);
const char* console_GetInputPrompt();
const char* console_GetInputText();
int32_t console_IsInputActive();
void console_InputKey(int32_t character, int32_t key);
// Runs a console line; non-zero when something took it.
int32_t console_ExecuteLine(const char* text);
void console_SendChat(const char* text);
void console_SendTeamChat(const char* text);
void console_SendRedChat(const char* text);
void console_SendBlueChat(const char* text);
void console_SendSysopChat(const char* text);
// The repeat guard: false when the same text went out within 1280 ticks. Cuts text (in place) to
// 59 characters.
bool console_AddChatHistory(char* text);
void console_AddMessage(const char* text, uint32_t colour, int32_t ticks);
void console_AddChatMessage(const char* text, uint32_t colour, int32_t ticks);
void console_TickMessages();
void console_ClearMessages();
// Mission start: the sent-chat history cleared, the last-chat tick now, the entry line idle.
void console_MissionStart();
