// The process entry: hands the whole command line, program path first, to the game's entry point
// as one string of words (words with blanks in double quotes), the form its parser reads.
#include "program/main.h"

#include <cstring>
#include <string>

// Sanitizer builds keep every shared library loaded until the process ends: the program's GL
// drivers are unloaded when its device goes, and leak reports at exit could no longer name their
// frames for the system-library suppressions (the test programs do the same).
#if defined(__SANITIZE_ADDRESS__)  // gcc
#define BRANNOCH_KEEP_LIBRARIES 1
#elif defined(__has_feature)     // clang
#if __has_feature(address_sanitizer)
#define BRANNOCH_KEEP_LIBRARIES 1
#endif
#endif
#if defined(BRANNOCH_KEEP_LIBRARIES)
extern "C" int dlclose(void*) { return 0; }
#endif

int main(int argc, char** argv) {
    std::string cmdLine;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) cmdLine += ' ';
        const bool quote = std::strpbrk(argv[i], " \t,") != nullptr;
        if (quote) cmdLine += '"';
        cmdLine += argv[i];
        if (quote) cmdLine += '"';
    }
    return WinMain(cmdLine.c_str());
}
