// Writers of "score.ini" texts for tests, fuzz seeds and sample data: the program's own written
// form of the defaults, an operator's edited file and a hostile one.
#pragma once

#include <string>

// The defaults exactly as the program writes them (CR LF lines).
std::string scoreini_Defaults();
// An operator's edit: lower-case keywords and names, a CTF block with its own columns, changed
// point values and FIELD flag 257.
std::string scoreini_Edited();
// A version-20 file without the version-2 mark that sets a version-2 value.
std::string scoreini_OldVersion2();
// Hostile: unknown names, overlong lines, 30 FIELD lines in one block, stray quotes, bare CRs.
std::string scoreini_Hostile();
// Writes text to a file; true when written whole.
bool scoreini_WriteFile(const char* path, const std::string& text);
