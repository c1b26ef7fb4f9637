/*
 * Sets the shared command-line flags, collects start-up failures in a fixed array and turns them
 * into display text, and ends the process on a fatal error. Failures are appended by
 * main_AddStartupError and read back by index, below main_GetStartupErrorCount. The fatal path
 * runs an optional hook, then a message box, then sys_FatalExit, and does not return. No lock
 * guards the flags or the list.
 */
#include "engine/startup.h"

#include "engine/bytes.h"
#include "engine/sys.h"
#include "platform/msgbox.h"

MainState main_State;

void main_Reset() { main_State = MainState{}; }

void main_SetLooseFirst() { main_State.looseFirst = 1; }
void main_SetNoReload() { main_State.noReload = 1; }
void main_SetWindowed() { main_State.windowed = 1; }
void main_SetShadowMap() { main_State.shadowMap = 1; }
void main_SetAdapter(int32_t adapter) { main_State.adapter = adapter; }
void main_SetVidTest() { main_State.vidTest = 1; }
void main_SetColorDepth(int32_t depth) { main_State.colorDepth = depth; }

// --- Start-up errors ----------------------------------------------------------------------------------

struct StartupError {
    int32_t code;
    const char* name;
    char detail[64];
};
static StartupError g_startupErrors[kMaxStartupErrors];
static int g_startupErrorCount = 0;

void main_AddStartupError(int32_t code, const char* name, const char* detail) {
    if (g_startupErrorCount >= kMaxStartupErrors) return;
    StartupError& e = g_startupErrors[g_startupErrorCount++];
    e.code = code;
    // Only the pointer is kept, while the detail is copied, so the name must stay valid for as
    // long as the entry can be read.
    e.name = name;
    str_Copy(e.detail, sizeof e.detail, detail ? detail : "");
}

int main_GetStartupErrorCount() { return g_startupErrorCount; }

void main_ClearStartupErrors() { g_startupErrorCount = 0; }

const char* main_GetStartupErrorText(int n) {
    static char text[256];
    if (n < 0 || n >= g_startupErrorCount) return nullptr;
    static const char* const kCodes[] = {"", "Memory allocation failed", "Critical file not found",
                                         "Too much memory allocated"};
    const StartupError& e = g_startupErrors[n];
    // Codes index the table directly, which is why its slot 0 is empty; a code outside 1 to 3
    // gives empty text instead of reading past the table. Code 2 with the name "a.dat" and no
    // detail becomes "a.dat: Critical file not found".
    const char* code = e.code >= 1 && e.code <= 3 ? kCodes[e.code] : "";
    const char* name = e.name ? e.name : "";
    if (e.detail[0]) {
        str_Format(text, sizeof text, "%s: %s - '%s'", name, code, e.detail);
    } else {
        str_Format(text, sizeof text, "%s: %s", name, code);
    }
    return text;
}

// --- Fatal exit ---------------------------------------------------------------------------------------

static void (*g_beforeErrorBox)() = nullptr;

void main_SetProgramErrorHook(void (*beforeBox)()) { g_beforeErrorBox = beforeBox; }

[[noreturn]] void main_ProgramError(const char* text) {
    if (g_beforeErrorBox) g_beforeErrorBox();
    plat_MessageBox(sys_State.window, "Program Error", text, PLAT_MB_OK);
    sys_FatalExit();
}

[[noreturn]] void main_MixerProgramError(const char* text) { main_ProgramError(text); }
