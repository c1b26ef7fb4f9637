/*
 * Runs the main window, its message queue, the periodic timer, the cursor count and the keyboard
 * queue in the manner of Win32 on top of a platform layer. pump_messages and sys_WaitForQuit turn
 * platform events into queued messages and hand them one by one to sys_WindowProc, which routes
 * them to the input, sound and window code. Posted messages and calls share one mutex, so other
 * threads can add to them. The timer callback works outside the pump and reaches the active flag
 * and the tick counter atomically. Destroying the window normally queues SYSMSG_QUIT, which makes
 * the pump report the end.
 */
#include "engine/sys.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/audio.h"
#include "engine/bytes.h"
#include "engine/ffb.h"
#include "engine/input.h"
#include "engine/mem.h"
#include "platform/msgbox.h"
#include "platform/platform.h"
#include "platform/timer.h"
#include "platform/window.h"

SysState sys_State;
// 1 at start; 0 while another application is active.
static int32_t g_appActive = 1;
// 1 at start; 0 once the window received SYSMSG_CLOSE.
static int32_t g_minimizeOnDeactivate = 1;

// Queued messages and calls, the clock functions and the cursor count live outside sys_State and
// keep their values here.
void sys_Reset() {
    sys_State = SysState{};
    g_appActive = 1;
    g_minimizeOnDeactivate = 1;
}

// --- Clock ----------------------------------------------------------------------------------------

static void realSleep(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
static unsigned (*g_now)() = plat_Milliseconds;
static void (*g_sleep)(unsigned) = realSleep;

unsigned sys_TickCount() { return g_now(); }
void sys_Sleep(unsigned ms) { g_sleep(ms); }
bool sys_WaitInput(unsigned ms) {
    // With a replaced sleep function the wait must go through it, since a real platform wait would
    // take real time under a substitute clock. No event is looked for then, so the result is
    // false.
    if (g_sleep != realSleep) {
        g_sleep(ms);
        return false;
    }
    return plat_WaitEvent(ms);
}
// A null argument puts the platform's own function back, so passing two nulls restores real time.
void sys_SetClock(unsigned (*now)(), void (*sleep)(unsigned)) {
    g_now = now ? now : plat_Milliseconds;
    g_sleep = sleep ? sleep : realSleep;
}

// --- Window and messages ------------------------------------------------------------------------

struct PostedMessage {
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
};
struct PostedCall {
    void (*fn)(intptr_t);
    intptr_t arg;
};
static std::mutex g_queueLock;
static std::deque<PostedMessage> g_messages;
static std::deque<PostedCall> g_calls;
static uintptr_t g_ncButtons = 0;  // button word of the non-client mouse messages
// Counts like the Win32 cursor: it shows at 0 or more and is hidden below 0.
static int g_cursorCount = 0;
static PlatTimer* g_timer = nullptr;

// Returns 1 on success and 0 when video or the window cannot be started. The caption is built from
// sys_State, so sys_SetNames has to run first for the title and version to appear.
int sys_CreateMainWindow(void* instance, int /*showCommand*/) {
    char caption[128];
    str_Format(caption, sizeof caption, "%s %s", sys_State.title ? sys_State.title : "",
               sys_State.version ? sys_State.version : "");
    if (!plat_VideoStart()) return 0;
    int deskW = 0, deskH = 0;
    plat_DesktopSize(&deskW, &deskH);
    sys_State.instance = instance;
    // Half of 640 by 480 is taken off the desktop's centre: a 1920 by 1080 desktop puts the corner
    // at 640, 300.
    sys_State.window = plat_WindowCreate(caption, deskW / 2 - 320, deskH / 2 - 240, 639, 479, 0);
    if (!sys_State.window) return 0;
    plat_WindowShow(sys_State.window);
    plat_WindowRaise(sys_State.window);
    return 1;
}

// A destroyed window disappears at once, but its platform window lives on hidden until the program
// ends: the graphics device made on it is released later by the shutdown.
static PlatWindow* g_closedWindow = nullptr;

void sys_DestroyWindow() {
    PlatWindow* win = sys_State.window;
    if (!win) return;
    // The destroy steps run while sys_State.window is still set, so the hooks can use it. Clearing
    // it afterwards makes a second call return at once.
    sys_WindowProc(win, SYSMSG_DESTROY, 0, 0);
    sys_State.window = nullptr;
    plat_WindowHide(win);
    // Only one closed window is kept: the one held from an earlier close goes now, and the new one
    // waits for sys_ReleaseClosedWindow.
    plat_WindowDestroy(g_closedWindow);
    g_closedWindow = win;
}

void sys_ReleaseClosedWindow() {
    plat_WindowDestroy(g_closedWindow);
    g_closedWindow = nullptr;
}

void sys_PostMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::mutex> hold(g_queueLock);
    g_messages.push_back({msg, wParam, lParam});
}

void sys_PostCall(void (*fn)(intptr_t), intptr_t arg) {
    if (!fn) return;
    {
        std::lock_guard<std::mutex> hold(g_queueLock);
        // The call is queued before its SYSMSG_USER message, so whoever takes the message finds
        // the call already there. The inner block gives up the lock first because sys_PostMessage
        // takes the same non-recursive mutex.
        g_calls.push_back({fn, arg});
    }
    sys_PostMessage(SYSMSG_USER, 0, 0);
}

// Drains the whole call queue on one SYSMSG_USER. With three calls posted, the first message runs
// all three and the other two messages find nothing to do. The lock is dropped before each call,
// so a posted function may itself post another, which this same loop then runs.
static void runPostedCalls() {
    for (;;) {
        PostedCall call;
        {
            std::lock_guard<std::mutex> hold(g_queueLock);
            if (g_calls.empty()) return;
            call = g_calls.front();
            g_calls.pop_front();
        }
        call.fn(call.arg);
    }
}

void sys_KillTimer() {
    if (!sys_State.timer.running) return;
    plat_TimerStop(g_timer);
    g_timer = nullptr;
    sys_State.timer.running = 0;
}

// Atomic because the timer callback reads the flag while the message loop changes it.
static void setActive(int32_t value) { std::atomic_ref<int32_t>(sys_State.active).store(value); }

static intptr_t onSysCommand(uintptr_t wParam) {
    // Win32 keeps the low four bits of a system command for its own use, so they are masked off
    // before comparing: 0xF022 becomes 0xF020.
    switch (wParam & 0xFFF0) {
    case SYSCMD_KEYMENU: return 0;     // Alt alone opens no menu
    case SYSCMD_SCREENSAVE: return 0;  // refused while blocked; there is no saver to start otherwise
    case SYSCMD_MINIMIZE: plat_WindowMinimize(sys_State.window); return 0;
    case SYSCMD_RESTORE: plat_WindowRestore(sys_State.window); return 0;
    default: return 0;
    }
}

static void dispatchMouse(uintptr_t wParam, intptr_t lParam, uint32_t msg, int positionValid) {
    sys_DispatchMouse(static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam), msg, positionValid);
}

intptr_t sys_WindowProc(PlatWindow* win, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (sys_State.messageHook) {
        // The hook sees each message first, including those sys_WindowProc sends to itself, and a
        // nonzero result ends the handling. Returning nonzero for SYSMSG_DESTROY would therefore
        // skip the whole teardown below, the quit message included.
        const intptr_t r = sys_State.messageHook(win, msg, wParam, lParam);
        if (r) return r;
    }
    switch (msg) {
    case SYSMSG_DESTROY:
        // The timer thread refills the sound output: it stops before the output goes.
        sys_KillTimer();
        audio_Stop();
        if (sys_State.destroyHook) sys_State.destroyHook();
        sys_State.quit = 1;
        sys_SetMouseHandler(nullptr);
        sys_PostMessage(SYSMSG_QUIT, 0, 0);
        return 0;
    case SYSMSG_ACTIVATE: ffb_OnActivate(wParam == 0 ? 1 : 0); return 0;
    case SYSMSG_SETFOCUS:
        input_ClearKeyTable();
        setActive(1);
        return 0;
    case SYSMSG_KILLFOCUS:
        input_ClearKeyTable();
        setActive(0);
        return 0;
    case SYSMSG_CLOSE:
        // Cleared before the window goes, so that losing activation during or after the close does
        // not try to minimise it.
        g_minimizeOnDeactivate = 0;
        sys_DestroyWindow();
        return 0;
    case SYSMSG_ERASEBKGND: return 1;
    case SYSMSG_ACTIVATEAPP:
        if (wParam) {
            // Only a full-screen program is restored and minimised with its activation. The
            // command goes back through sys_WindowProc, so the message hook can see or stop it.
            if (!sys_State.windowed) sys_WindowProc(win, SYSMSG_SYSCOMMAND, SYSCMD_RESTORE, 0);
            g_appActive = 1;
            audio_DSoundRestart();
        } else {
            if (!sys_State.windowed && g_minimizeOnDeactivate)
                sys_WindowProc(win, SYSMSG_SYSCOMMAND, SYSCMD_MINIMIZE, 0);
            g_appActive = 0;
        }
        return 0;
    case MOUSEMSG_NCLBUTTONDOWN:
    case MOUSEMSG_NCLBUTTONUP:
    case MOUSEMSG_NCRBUTTONDOWN:
    case MOUSEMSG_NCRBUTTONUP:
    case MOUSEMSG_NCMBUTTONDOWN:
    case MOUSEMSG_NCMBUTTONUP: {
        // Relies on the message numbers rising from left to right to middle, with each button's
        // down and up below the next button's. The bits match the Win32 button word: holding left
        // and then pressing right gives 0x1 | 0x2 = 0x3, and releasing left leaves 0x2.
        const uintptr_t bit = msg <= MOUSEMSG_NCLBUTTONUP ? 0x1 : msg <= MOUSEMSG_NCRBUTTONUP ? 0x2 : 0x10;
        const bool down =
            msg == MOUSEMSG_NCLBUTTONDOWN || msg == MOUSEMSG_NCRBUTTONDOWN || msg == MOUSEMSG_NCMBUTTONDOWN;
        g_ncButtons = down ? (g_ncButtons | bit) : (g_ncButtons & ~bit);
        dispatchMouse(g_ncButtons, lParam, msg, 0);
        return 0;
    }
    case SYSMSG_KEYDOWN:
    case SYSMSG_SYSKEYDOWN: input_OnKeyDown(static_cast<int>(wParam), static_cast<uint32_t>(lParam)); return 0;
    case SYSMSG_KEYUP:
    case SYSMSG_SYSKEYUP: input_OnKeyUp(static_cast<int>(wParam), static_cast<uint32_t>(lParam)); return 0;
    case SYSMSG_CHAR: input_OnChar(static_cast<int>(wParam)); return 0;
    case SYSMSG_COMMAND: return 0;
    case SYSMSG_SYSCOMMAND: return onSysCommand(wParam);
    case MOUSEMSG_MOVE:
    case MOUSEMSG_LBUTTONDOWN:
    case MOUSEMSG_LBUTTONUP:
    case MOUSEMSG_RBUTTONDOWN:
    case MOUSEMSG_RBUTTONUP:
    case MOUSEMSG_MBUTTONDOWN:
    case MOUSEMSG_MBUTTONUP: dispatchMouse(wParam, lParam, msg, 1); return 0;
    case MOUSEMSG_WHEEL: dispatchMouse(wParam, lParam, msg, 0); return 0;
    case SYSMSG_USER: runPostedCalls(); return 0;
    default: return 0;
    }
}

// Turns one platform event into the window messages the program handles.
static void postEvent(const PlatEvent& ev) {
    MouseMessage mouse;
    input_NoteMouseMotion(ev);
    // Mouse events are translated completely by sys_MouseMessage, so the switch below sees only
    // what it refused.
    if (sys_MouseMessage(ev, &mouse)) {
        sys_PostMessage(mouse.message, mouse.keyState, static_cast<intptr_t>(mouse.position));
        return;
    }
    switch (ev.type) {
    case PLAT_EV_QUIT:  // SIGINT, SIGTERM: close the window like its close button
    case PLAT_EV_CLOSE: sys_PostMessage(SYSMSG_CLOSE, 0, 0); break;
    case PLAT_EV_KEYDOWN:
    case PLAT_EV_KEYUP: {
        if (!ev.vk) break;
        const bool down = ev.type == PLAT_EV_KEYDOWN;
        // Follows the Win32 rule for system keys: Alt, F10, or another key while Alt is held. Both
        // kinds end in the same input functions, so the difference matters only to a message hook.
        const bool sys = ev.vk == VK_MENU_KEY || ev.vk == VK_F10_KEY || sys_State.keyboard.down[VK_MENU_KEY];
        // Starts with a repeat count of 1, as in the Win32 key data. The repeat flag stands for
        // "was already down", so a release carries it too.
        uint32_t data = 1;
        if (ev.extended) data |= SYS_KEYDATA_EXTENDED;
        if (ev.repeat || !down) data |= SYS_KEYDATA_REPEAT;
        const uint32_t msg = down ? (sys ? SYSMSG_SYSKEYDOWN : SYSMSG_KEYDOWN) : (sys ? SYSMSG_SYSKEYUP : SYSMSG_KEYUP);
        sys_PostMessage(msg, static_cast<uintptr_t>(ev.vk), static_cast<intptr_t>(data));
        break;
    }
    case PLAT_EV_CHAR: sys_PostMessage(SYSMSG_CHAR, ev.ch, 0); break;
    case PLAT_EV_FOCUS_GAINED:
        // The order matters: the application is activated first, which restores a full-screen
        // window, and the focus message then lets the timer work again. On loss the focus goes
        // first, so ticks and sound refills stop before the window is minimised.
        sys_PostMessage(SYSMSG_ACTIVATEAPP, 1, 0);
        sys_PostMessage(SYSMSG_ACTIVATE, 1, 0);
        sys_PostMessage(SYSMSG_SETFOCUS, 0, 0);
        break;
    case PLAT_EV_FOCUS_LOST:
        sys_PostMessage(SYSMSG_ACTIVATE, 0, 0);
        sys_PostMessage(SYSMSG_KILLFOCUS, 0, 0);
        sys_PostMessage(SYSMSG_ACTIVATEAPP, 0, 0);
        break;
    case PLAT_EV_EXPOSED:
    case PLAT_EV_RESIZED:
    case PLAT_EV_RESTORED: ++sys_State.repaints; break;
    default: break;
    }
}

// Removes the oldest message, or returns false when there is none. The lock ends with this
// function, so handlers are free to post while their message is being handled.
static bool takeMessage(PostedMessage* out) {
    std::lock_guard<std::mutex> hold(g_queueLock);
    if (g_messages.empty()) return false;
    *out = g_messages.front();
    g_messages.pop_front();
    return true;
}

static void takeEvents() {
    PlatEvent ev;
    while (plat_PollEvent(&ev)) postEvent(ev);
}

int pump_messages() {
    takeEvents();
    PostedMessage m;
    // Runs until the queue is empty, so messages posted by a handler are handled in this same
    // call. SYSMSG_QUIT returns 1 at once and leaves anything queued behind it.
    while (takeMessage(&m)) {
        if (m.msg == SYSMSG_QUIT) return 1;
        sys_WindowProc(sys_State.window, m.msg, m.wParam, m.lParam);
    }
    return 0;
}

// Keeps dispatching until SYSMSG_QUIT arrives and returns its wParam as the exit code; the destroy
// steps post 0. An empty queue costs a 1 ms sleep instead of a busy loop.
int sys_WaitForQuit() {
    for (;;) {
        takeEvents();
        PostedMessage m;
        if (!takeMessage(&m)) {
            sys_Sleep(1);
            continue;
        }
        if (m.msg == SYSMSG_QUIT) return static_cast<int>(m.wParam);
        sys_WindowProc(sys_State.window, m.msg, m.wParam, m.lParam);
    }
}

// --- Timer ----------------------------------------------------------------------------------------

void sys_TimerCallback(void*) {
    // Without the focus neither the tick counter nor the sound refill advances, so time measured
    // in ticks stands still while the program is inactive.
    if (!std::atomic_ref<int32_t>(sys_State.active).load()) return;
    std::atomic_ref<int32_t>(sys_State.timer.tickCounter).fetch_add(sys_State.timer.tickStep);
    audio_TimerRefill();
}

int32_t sys_GetTickCounter() { return std::atomic_ref<int32_t>(sys_State.timer.tickCounter).load(); }

void sys_StartTimer() {
    if (sys_State.timer.running) return;
    sys_State.timer.period = 1;
    // A period that is unset or not positive falls back to 25 ms.
    const unsigned period = sys_State.timerPeriod > 0 ? static_cast<unsigned>(sys_State.timerPeriod) : 25u;
    g_timer = plat_TimerStart(period, sys_TimerCallback, nullptr);
    // A stride chosen before the timer existed is kept only in sys_State, so each new platform
    // timer has to be given it. If the start failed, running stays 0 below and a later call tries
    // again.
    plat_TimerSetStride(g_timer, sys_State.timer.stride);
    sys_State.timer.id = g_timer ? 1 : 0;
    sys_State.timer.running = g_timer ? 1 : 0;
}

void sys_SetTimerStride(uint32_t periods) {
    periods = std::max(periods, 1u);
    if (sys_State.timer.stride == periods) return;
    sys_State.timer.stride = periods;
    plat_TimerSetStride(g_timer, periods);
}

void sys_StopTimer() {
    // The stop hook runs while the timer may still be ticking, and it runs even when no timer was
    // started.
    if (sys_State.stopHook) sys_State.stopHook();
    sys_KillTimer();
}

// --- Cursor ---------------------------------------------------------------------------------------

static void showCursor(bool show) {
    g_cursorCount += show ? 1 : -1;
    plat_ShowCursor(g_cursorCount >= 0);
}
void sys_ShowCursor() { showCursor(true); }
// Counts down to -1 whatever the number of earlier shows, so a single sys_ShowCursor afterwards
// makes the cursor visible again.
void sys_HideCursor() {
    while (g_cursorCount >= 0) showCursor(false);
}
void sys_ForceShowCursor() {
    while (g_cursorCount < 0) showCursor(true);
}
int sys_CursorCount() { return g_cursorCount; }

// --- Fatal exits and hooks --------------------------------------------------------------------------

void sys_FatalExit() {
    // The memory dump is written before the window's teardown and its hooks can change what is
    // allocated.
    mem_DumpToFile("_audovr.txt");
    sys_DestroyWindow();
    std::exit(-1);
}

void sys_SoftwareError(const char* text) {
    // The cursor may be hidden during play, and the user needs it to answer the box.
    sys_ForceShowCursor();
    plat_MessageBox(sys_State.window, "Software Error", text, PLAT_MB_OK);
    sys_FatalExit();
}

void sys_SetDumpFile(const char* name) { sys_State.dumpFile = name; }
void sys_EnableDump(int flag) { sys_State.dumpEnabled = flag; }
void sys_SetStackTrace(int32_t on) { sys_State.stackTraceOn = on; }

void sys_SetWindowClass(uint32_t style, const char* className) {
    sys_State.windowStyle = style;
    str_Copy(sys_State.className, sizeof sys_State.className, className);
}
void sys_SetHeapSizes(uint32_t mainHeap, uint32_t tempHeap, uint32_t sysHeap) {
    sys_State.mainHeapSize = mainHeap;
    sys_State.tempHeapSize = tempHeap;
    sys_State.sysHeapSize = sysHeap;
}
void sys_SetNames(const char* title, const char* version, const char* mapStem) {
    // The title and version are kept as pointers, not copied, so the strings must outlive their
    // use in the window caption.
    sys_State.title = title;
    sys_State.version = version;
    sys_State.mapStem = mapStem;
}
void sys_SetDisplayMode(int32_t windowed, int32_t width, int32_t height) {
    sys_State.windowed = windowed;
    sys_State.width = width;
    sys_State.height = height;
}
void sys_SetScreenSaverBlock(int32_t block) { sys_State.screenSaverBlock = block; }
void sys_StartClock() {
    // Replaces the whole timer state, including the running flag that sys_KillTimer tests and the
    // stride, so this belongs before sys_StartTimer and sys_SetTimerStride.
    sys_State.timer = TimerState{};
    sys_State.active = 1;
    sys_State.timer.tickStep = 1;
    sys_State.timer.startTime = sys_TickCount();
}
void sys_SetTimerPeriod(int32_t ms) { sys_State.timerPeriod = ms; }
void sys_ClearQuit() { sys_State.quit = 0; }
void sys_SetDestroyHook(SysHook fn) { sys_State.destroyHook = fn; }
void sys_SetCrashHook(SysHook fn) { sys_State.crashHook = fn; }
void sys_SetStopHook(SysHook fn) { sys_State.stopHook = fn; }
// Returns the previous hook so that the caller can put it back or pass messages on to it.
SysMessageHook sys_SetMessageHook(SysMessageHook fn) {
    SysMessageHook old = sys_State.messageHook;
    sys_State.messageHook = fn;
    return old;
}

// --- Keyboard queue ------------------------------------------------------------------------------------

void input_OnKeyDown(int key, uint32_t keyData) {
    KeyboardState& k = sys_State.keyboard;
    // Marked down before the flags are worked out, so pressing Ctrl or Shift itself already
    // carries its own flag.
    k.down[key & 0xFF] = 1;
    KeyEntry* e = &k.queue[k.writePos];
    k.writePos = (k.writePos + 1) % 128;
    // Remembers the entry because the character arrives later in a separate SYSMSG_CHAR; until
    // then it is 0, and keys that produce no character keep it so.
    k.last = e;
    uint16_t flags = 0;
    if (k.down[VK_CONTROL_KEY]) flags |= KEY_FLAG_CTRL;
    if (k.down[VK_SHIFT_KEY]) flags |= KEY_FLAG_SHIFT;
    if (keyData & SYS_KEYDATA_EXTENDED) flags |= KEY_FLAG_EXTENDED;
    if (keyData & SYS_KEYDATA_REPEAT) flags |= KEY_FLAG_REPEAT;
    *e = KeyEntry{static_cast<uint8_t>(key & 0xFF), 0, flags};
}

void input_OnKeyUp(int key, uint32_t) { sys_State.keyboard.down[key & 0xFF] = 0; }

void input_OnChar(int character) {
    if (sys_State.keyboard.last) sys_State.keyboard.last->character = static_cast<uint8_t>(character & 0xFF);
}

// Takes the oldest entry and packs it with the key in bits 0 to 7, the character in 8 to 15 and
// the flags from 16 up. Key 0x41 with character 0x61 and no flags gives 0x6141. Equal read and
// write positions mean an empty queue, which returns 0.
uint32_t input_GetKey() {
    KeyboardState& k = sys_State.keyboard;
    if (k.readPos == k.writePos) return 0;
    const KeyEntry& e = k.queue[k.readPos];
    k.readPos = (k.readPos + 1) % 128;
    return static_cast<uint32_t>(e.key) | (static_cast<uint32_t>(e.character) << 8) |
           (static_cast<uint32_t>(e.flags) << 16);
}

// Drops unread entries but leaves the table of held keys alone.
void input_FlushKeys() {
    sys_State.keyboard.readPos = 0;
    sys_State.keyboard.writePos = 0;
}

// Used at each focus change: a key released while another window has the focus sends no release
// here and would otherwise stay down. Queued entries remain readable.
void input_ClearKeyTable() { std::memset(sys_State.keyboard.down, 0, sizeof sys_State.keyboard.down); }

void input_ResetKeyboard() { sys_State.keyboard = KeyboardState{}; }
