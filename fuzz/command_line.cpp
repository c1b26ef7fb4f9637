// The command-line switch reader (`main_ParseCommandLine`) on arbitrary command lines: switches
// are applied or ignored, and "/mod" names a pack only when its word is short enough.
//
// "/PUNT.TXT" and "/FRISK" turn on logs written to the working folder, which a fuzz run must not
// leave behind; lines naming them are passed over.
#include <strings.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/file.h"
#include "engine/util.h"
#include "program/main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::string line = "brannoch ";
    line.append(reinterpret_cast<const char*>(data), size);
    line = line.c_str();  // the command line ends at its first NUL, as the program receives it
    const TokenLine words = util_Tokenize(line.c_str());
    for (int i = 0; i < words.count; ++i)
        if (strcasecmp(words.word[i], "/PUNT.TXT") == 0 || strcasecmp(words.word[i], "/FRISK") == 0) return 0;
    main_PackList[0][0] = '\0';
    main_SetCommandLine(line.c_str());
    main_ParseCommandLine();
    const size_t mod = std::strlen(main_PackList[0]);
    if (mod && (mod < 4 || mod - 4 >= 12 || std::strcmp(main_PackList[0] + mod - 4, ".pff") != 0)) __builtin_trap();
    file_SetOpenLog(0);
    return 0;
}
