/*
 * Prints each entry as one line of text, in the order given and with duplicates kept; an empty
 * list gives an empty text.
 */
#include "banned_writer.h"

#include <cstdio>

namespace fixtures {

std::string banned_Text(const std::vector<BannedEntry>& entries) {
    std::string text;
    for (const BannedEntry& e : entries) {
        char dotted[20], line[128];
        // The shifts bind tighter than the masks, and the top byte needs no mask.
        std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", e.address & 0xFF, e.address >> 8 & 0xFF,
                      e.address >> 16 & 0xFF, e.address >> 24);
        std::snprintf(line, sizeof line, "%20s   \"%s\"\n", dotted, e.name.c_str());
        text += line;
    }
    return text;
}

}  // namespace fixtures
