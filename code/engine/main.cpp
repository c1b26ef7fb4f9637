#include "engine/main.h"

int WinMain(const char* /*cmdLine*/) { return 0; }
