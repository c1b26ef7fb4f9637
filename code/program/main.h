// Program start-up and shutdown: the entry point, the command line, the game sequence, the
// ordered initialisation and shutdown, and the error reporting around them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/startup.h"

struct PlatWindow;

// The game's entry point: `cmdLine` is the whole process command line, program path first.
// Returns the final message's parameter, or 0 when start-up stopped early.
int WinMain(const char* cmdLine);

// The process command line as the parser reads it.
void main_SetCommandLine(const char* text);
const char* main_GetCommandLine();

// 0 when the program must end at once ("/sys", "/?"), else 1.
int main_ParseCommandLine();
// Everything between window creation and timer stop. Upper-cases `cmdLine` in place.
void main_GameMain(char* cmdLine);
// 1 when the game can run, 0 when it cannot (the main loop is then skipped).
int main_Init(const char* cmdLine);
// Gives the world's class tables the functions of the people, the vehicles and the ordnance
// (character_RegisterClasses, ai_RegisterClasses, weapons_RegisterClasses), and the world's event
// list its sender on the host (server_InstallWorldEvents) and the world's facts their recorder in
// the mission's events (note_SetRecorder), and the effect loads the loading screen's refresh
// (pfx_SetLoadRefresh). main_Init calls it first; the tools and tests that bind
// item classes without main_Init call it themselves.
void main_RegisterClasses();
// Releases what main_Init started; every step tolerates what was never started.
void main_Shutdown();
// Opens and mounts the pack list: 0 when at least one pack file opened, 1 when none did.
int main_OpenPackFiles(const char* assetPath);

// A message box with the cursor shown for its duration.
int main_MessageBox(PlatWindow* window, const char* text, const char* caption, int type);
// An OK box on the main window; a missing caption or text shows as "NULL".
void main_DebugBox(const char* caption, const char* text);
// Line `line` (from 1) of "earlyerr.txt" in an OK box with an empty caption.
void main_EarlyError(int line);

void main_ShowSysInfo();
void main_ShowHelp();
// Up to two characters of "CC.BIN" in the product folder, NUL-terminated, bounded by size.
void main_ReadCodeFile(char* buffer, size_t size);
// The start-up step "assets.cd and CC.BIN": the asset folder from "assets.cd", the code text from
// the product folder's "CC.BIN" and the code word from the working folder's; always 1.
int main_ReadAssetAndCodeFiles();

void main_OnDestroy();
void main_OnCrash();
int main_KeyDeviceAccept();
int main_KeyDeviceReport(int a, int b, int c);

// Version: V1.5.0 (short), V1.5.0.5 (long), R1_5_0_5 (map-file stem), 0x01050005 (number).
extern char main_VersionShort[16];
extern char main_VersionLong[16];
extern char main_MapStem[16];
extern const uint32_t main_VersionNumber;

constexpr int kPackSlots = 7;
// Pack list: slot 0 is the "/mod" pack (empty otherwise); lower slots are searched first.
extern char main_PackList[kPackSlots][16];
extern char main_AssetFolder[4];   // from "assets.cd"
extern char main_CodeText[4];      // from "CC.BIN" in the product folder
extern uint32_t main_CodeWord;     // second word of "CC.BIN" in the working folder
extern int32_t main_KeySetFlag;    // the keyboard device reported its key set
extern int32_t main_SettingsRead;  // the settings file was read this run

// Sees every named start-up and shutdown step before it runs; answering 0 makes that step fail
// as if its module had failed. `args` holds the step's arguments as text where they matter (file
// names, seeds, banks; "" otherwise): strings as they are, signed numbers in decimal, unsigned
// ones as 0x%08X, pointers as 0x%llx or "null", separated by one blank. Tests use it to record
// and break the order.
using MainStepHook = int (*)(const char* step, const char* args);
void main_SetStepHook(MainStepHook hook);
