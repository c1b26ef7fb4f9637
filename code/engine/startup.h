// What the whole program shares of start-up: the command-line flags every subsystem may test, the
// list of start-up errors shown after initialisation, and the fatal "Program Error" exit. The
// program layer fills them; the game subsystems read and report through them.
#pragma once

#include <cstdint>

// Command-line flags and the debug bits: the program's switches fill them at start-up, any
// subsystem may read them. Each is 0 until its switch is seen.
struct MainState {
    int32_t looseFirst = 0;  // "/D"
    // Debug flag bits; 0x100: infinite ammunition (game command 121 toggles it).
    uint32_t debugFlags = 0;
    int32_t noReload = 0;    // "/noreload"
    int32_t windowed = 0;    // "/w"
    int32_t shadowMap = 0;   // "/shadowmap"
    int32_t adapter = 0;     // "/2": 1
    int32_t vidTest = 0;     // "/VIDTEST"
    int32_t colorDepth = 0;  // "/16": 16
};
extern MainState main_State;
// Every flag back to 0, as before the command line was read.
void main_Reset();
// The command line's switches, each setting its flag.
void main_SetLooseFirst();
void main_SetNoReload();
void main_SetWindowed();
void main_SetShadowMap();
void main_SetAdapter(int32_t adapter);
void main_SetVidTest();
void main_SetColorDepth(int32_t depth);

enum : int32_t {
    STARTUP_MEMORY_FAILED = 1,    // "Memory allocation failed"
    STARTUP_FILE_NOT_FOUND = 2,   // "Critical file not found"
    STARTUP_TOO_MUCH_MEMORY = 3,  // "Too much memory allocated"
};
constexpr int kMaxStartupErrors = 64;
// Records an error for the list shown when start-up ends; entries past the 64th are dropped.
void main_AddStartupError(int32_t code, const char* name, const char* detail);
int main_GetStartupErrorCount();
// Entry n as "%s: %s - '%s'" or "%s: %s" in one static buffer; null when n is out of range.
const char* main_GetStartupErrorText(int n);
void main_ClearStartupErrors();

// Shows the text in a "Program Error" box and ends the process through sys_FatalExit. The
// program installs what must be torn down first (the open scene and the device); until then
// nothing is.
[[noreturn]] void main_ProgramError(const char* text);
[[noreturn]] void main_MixerProgramError(const char* text);
void main_SetProgramErrorHook(void (*beforeBox)());
