// Program start-up and shutdown.
#pragma once

// The game's entry point: parses the command line, opens the window, runs the game, shuts down.
// Returns the process exit code.
int WinMain(const char* cmdLine);
