// The process entry: hands the whole command line, program path first, to the game's entry point
// as one string of words (words with blanks in double quotes), the form its parser reads.
#include "program/main.h"

#include <cstring>
#include <string>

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
