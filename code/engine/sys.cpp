#include "engine/sys.h"

#include <cstdio>
#include <cstdlib>

void sys_FatalExit() { std::exit(-1); }

void sys_SoftwareError(const char* text) {
    std::fprintf(stderr, "Software Error: %s\n", text ? text : "");
    sys_FatalExit();
}
