// "banned.txt": one line per banned player, its address as "a.b.c.d" right-aligned in 20 columns,
// three blanks and its name in double quotes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct BannedEntry {
    uint32_t address;  // lowest byte first ("10.1.2.3" is 0x0302010A)
    std::string name;
};

// The file's text: "%20s   \"%s\"\n" per entry.
std::string banned_Text(const std::vector<BannedEntry>& entries);

}  // namespace fixtures
