// System manager: the system record, the main window and its message handling, the 33 ms timer,
// the counted cursor, the keyboard queue, the fatal exit and the crash report "SYSDUMP.TXT".
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/crash.h"

struct PlatWindow;

// Window messages, numbered as the program's code and callers know them (the mouse messages are
// the MOUSEMSG_ values of input.h).
enum : uint32_t {
    SYSMSG_DESTROY = 0x0002,
    SYSMSG_ACTIVATE = 0x0006,
    SYSMSG_SETFOCUS = 0x0007,
    SYSMSG_KILLFOCUS = 0x0008,
    SYSMSG_CLOSE = 0x0010,
    SYSMSG_QUIT = 0x0012,
    SYSMSG_ERASEBKGND = 0x0014,
    SYSMSG_ACTIVATEAPP = 0x001C,
    SYSMSG_KEYDOWN = 0x0100,
    SYSMSG_KEYUP = 0x0101,
    SYSMSG_CHAR = 0x0102,
    SYSMSG_SYSKEYDOWN = 0x0104,
    SYSMSG_SYSKEYUP = 0x0105,
    SYSMSG_COMMAND = 0x0111,
    SYSMSG_SYSCOMMAND = 0x0112,
    SYSMSG_USER = 0x0400,
};
// System commands (wParam of SYSMSG_SYSCOMMAND, low 4 bits masked off).
enum : uint32_t {
    SYSCMD_MINIMIZE = 0xF020,
    SYSCMD_KEYMENU = 0xF100,
    SYSCMD_RESTORE = 0xF120,
    SYSCMD_SCREENSAVE = 0xF140,
};
// Key data bits of SYSMSG_KEYDOWN / SYSMSG_KEYUP.
enum : uint32_t { SYS_KEYDATA_EXTENDED = 1u << 24, SYS_KEYDATA_REPEAT = 1u << 30 };
// Virtual keys the system manager itself looks at.
enum : int { VK_SHIFT_KEY = 0x10, VK_CONTROL_KEY = 0x11, VK_MENU_KEY = 0x12, VK_F10_KEY = 0x79 };

using SysHook = void (*)();
using SysMessageHook = intptr_t (*)(PlatWindow* win, uint32_t msg, uintptr_t wParam, intptr_t lParam);

// The multimedia timer. The tick counter is written by the timer thread only.
struct TimerState {
    uint32_t id = 0;
    uint32_t period = 0;
    int32_t tickCounter = 0;
    int32_t tickStep = 0;
    int32_t running = 0;
    uint32_t startTime = 0;
    uint32_t stride = 1;  // periods the thread sleeps through before it makes the ticks due
};

// The keyboard queue: the keys typed and not yet read, and which keys are down.
struct KeyEntry {
    uint8_t key = 0;
    uint8_t character = 0;
    uint16_t flags = 0;
};
enum : uint16_t { KEY_FLAG_REPEAT = 0x80, KEY_FLAG_EXTENDED = 0x100, KEY_FLAG_SHIFT = 0x200, KEY_FLAG_CTRL = 0x800 };
struct KeyboardState {
    int32_t readPos = 0;
    int32_t writePos = 0;
    uint8_t down[512] = {};
    KeyEntry* last = nullptr;
    KeyEntry queue[128] = {};
};

// The one system record; every message box takes its window from it.
struct SysState {
    const char* title = nullptr;    // "Brannoch, "
    const char* version = nullptr;  // long version text
    int32_t timerPeriod = 0;        // ms between timer events
    uint32_t mainHeapSize = 0;
    uint32_t tempHeapSize = 0;
    uint32_t sysHeapSize = 0;
    PlatWindow* window = nullptr;
    void* instance = nullptr;
    int32_t active = 0;  // 1 while the window has the focus; read by the timer thread
    int32_t width = 0, height = 0;
    int32_t windowed = 0;
    int32_t screenSaverBlock = 0;
    int32_t dumpEnabled = 0;
    const char* mapStem = nullptr;   // named in the crash report
    const char* dumpFile = nullptr;  // none means "SYSDUMP.TXT"
    int32_t quit = 0;
    // One more each time the window was exposed, resized or restored: what it showed must be drawn
    // again by whoever draws only what changed.
    int32_t repaints = 0;
    SysHook destroyHook = nullptr;
    SysHook crashHook = nullptr;
    SysHook stopHook = nullptr;
    SysMessageHook messageHook = nullptr;
    uint32_t windowStyle = 0;
    char className[32] = {};
    TimerState timer;
    KeyboardState keyboard;
    int32_t stackTraceOn = 1;  // the crash report's stack-trace flag
};
extern SysState sys_State;
// The record and the module's activation flags back to their start values. The window and the
// timer thread are the caller's to close first: the reset forgets them without closing them.
void sys_Reset();

// Read from the main thread: one count per 33 ms while the window was active.
int32_t sys_GetTickCounter();

// --- Clock: milliseconds and sleeping, replaceable by tests -------------------------------------
unsigned sys_TickCount();
void sys_Sleep(unsigned ms);
// Sleeps at most `ms` milliseconds, less when the window has input for the program; true when it
// does. A test's clock (sys_SetClock) sleeps the whole time and never has input.
bool sys_WaitInput(unsigned ms);
// Null functions restore the real clock.
void sys_SetClock(unsigned (*now)(), void (*sleep)(unsigned ms));

// --- Window and messages ------------------------------------------------------------------------
// Creates the main window: caption "title version", client area 639 x 479 with its origin at the
// desktop centre less (320, 240). 1 on success, 0 when no window can be made.
int sys_CreateMainWindow(void* instance, int showCommand);
// Sends SYSMSG_DESTROY to the window procedure and closes the window (its platform window stays,
// hidden, until sys_ReleaseClosedWindow, so that a device made on it can still be released).
void sys_DestroyWindow();
void sys_ReleaseClosedWindow();
intptr_t sys_WindowProc(PlatWindow* win, uint32_t msg, uintptr_t wParam, intptr_t lParam);
// Queues a message for the window procedure (any thread).
void sys_PostMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);
// Runs fn(arg) on the main thread from the message pump (any thread). The calls are kept in an
// internal queue: no function address ever travels inside a message.
void sys_PostCall(void (*fn)(intptr_t), intptr_t arg);
// Dispatches every waiting event and message; non-zero as soon as SYSMSG_QUIT is taken.
int pump_messages();
// Dispatches messages until SYSMSG_QUIT and returns its parameter.
int sys_WaitForQuit();

// --- Timer ----------------------------------------------------------------------------------------
// Starts the periodic timer with the record's period (25 ms when the period is 0).
void sys_StartTimer();
// Stop hook, then stops and joins the timer thread when it runs.
void sys_StopTimer();
// Stops and joins the timer thread when it runs, without the stop hook.
void sys_KillTimer();
void sys_TimerCallback(void* user);
// Lets the timer thread wake once every `periods` periods (1 or more) and then make the ticks that
// fell due, one after another: fewer wake-ups while nothing needs finer ticks (an idle menu), the
// counter up to `periods` - 1 ticks behind between them and the sound refilled as often.
void sys_SetTimerStride(uint32_t periods);

// --- Cursor ---------------------------------------------------------------------------------------
void sys_ShowCursor();
void sys_HideCursor();
void sys_ForceShowCursor();
// The cursor's display count (visible while not negative).
int sys_CursorCount();

// --- Fatal exits and hooks -------------------------------------------------------------------------
// Heap lists to "_audovr.txt", window destroyed, process ends with exit code -1.
[[noreturn]] void sys_FatalExit();
// "Software Error" box with the text, then sys_FatalExit.
[[noreturn]] void sys_SoftwareError(const char* text);
void sys_SetDumpFile(const char* name);
void sys_EnableDump(int flag);
// The crash report's stack-trace flag.
void sys_SetStackTrace(int32_t on);

// --- Start-up settings ------------------------------------------------------------------------------
// The window's style bits and class name (cut to the record's 31 characters).
void sys_SetWindowClass(uint32_t style, const char* className);
// The heaps' sizes in bytes.
void sys_SetHeapSizes(uint32_t mainHeap, uint32_t tempHeap, uint32_t sysHeap);
// The title, the long version text and the map stem the crash report names (kept, not copied).
void sys_SetNames(const char* title, const char* version, const char* mapStem);
// The display mode the device was opened in.
void sys_SetDisplayMode(int32_t windowed, int32_t width, int32_t height);
// Whether the screen saver is kept off while the game runs.
void sys_SetScreenSaverBlock(int32_t block);
// The timer back to its start: stopped, one tick a step, started now; the window counts as active.
void sys_StartClock();
// Milliseconds between the timer's events.
void sys_SetTimerPeriod(int32_t ms);
// Forgets an earlier request to quit (a menu opened after one runs on).
void sys_ClearQuit();
void sys_SetDestroyHook(SysHook fn);
void sys_SetCrashHook(SysHook fn);
void sys_SetStopHook(SysHook fn);
SysMessageHook sys_SetMessageHook(SysMessageHook fn);

// --- Crash report ------------------------------------------------------------------------------------
struct MapSymbol;
// The stack position at the program's entry: a report of a fault on the main thread dumps the
// stack up to it (other threads up to their own stack's end; never more than 4096 words).
void sys_SetStackBase(const void* position);
// Reads and indexes the program's symbol map for the named stack walk; called at start-up
// before the crash frame is installed, since the report itself may not allocate or read files.
// Without it the report has no named walk.
void sys_CrashPrepare();
// The same from a map's text (null forgets the prepared map); 1 when a table was made.
int sys_CrashPrepareMap(const char* path, const char* text);
// The prepared map's symbol for a program-relative address, as sys_MapFind answers it (found
// by a binary search, safe inside the crash handler); null without a prepared map.
const MapSymbol* sys_CrashFindSymbol(uint64_t address);
// The crash filter: writes the report for the first fault only, then runs the crash hook.
void sys_ExceptionFilter(const PlatCrashInfo* info);
// Writes the crash report to `file` ("SYSDUMP.TXT" when null).
void sys_DumpException(const PlatCrashInfo* info, const char* file);
// The named stack walk of `count` stack words (at most 4096) from `sp` written to the file
// descriptor, symbols from the map prepared by sys_CrashPrepare (nothing without one).
void sys_StackTrace(int fd, uint64_t sp, long count, uint64_t ip);
// A whole disk file in a new malloc block one byte longer, NUL-terminated; null on any failure.
char* sys_LoadWholeFile(const char* path, long* size);

struct MapSymbolTable;
struct MapSymbol {
    MapSymbol* prev = nullptr;
    MapSymbol* next = nullptr;
    MapSymbolTable* owner = nullptr;
    char* name = nullptr;
    uint64_t address = 0;
    char* object = nullptr;
};
struct MapSymbolTable {
    char* name = nullptr;
    char* module = nullptr;
    MapSymbol* first = nullptr;
    MapSymbol* last = nullptr;
    long count = 0;
};
// Parses a map file's text into a new table; null when an allocation fails.
MapSymbolTable* sys_MapParse(const char* path, const char* text);
void sys_MapFree(MapSymbolTable* table);
// The symbol nearest below or at the address, when it lies less than 0x4000 bytes below it.
const MapSymbol* sys_MapFind(const MapSymbolTable* table, uint64_t address);

// --- Keyboard queue ------------------------------------------------------------------------------------

void input_OnKeyDown(int key, uint32_t keyData);
void input_OnKeyUp(int key, uint32_t keyData);
void input_OnChar(int character);
// Next typed key as key | character << 8 | flags << 16; 0 when the queue is empty.
uint32_t input_GetKey();
void input_FlushKeys();
void input_ClearKeyTable();
void input_ResetKeyboard();
