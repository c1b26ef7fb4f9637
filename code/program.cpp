// The process entry: hands the command line to the game's entry point as one string of words,
// the form the game's command-line parser reads.
#include "engine/main.h"

#include <string>

int main(int argc, char** argv) {
    std::string cmdLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) cmdLine += ' ';
        cmdLine += argv[i];
    }
    return WinMain(cmdLine.c_str());
}
