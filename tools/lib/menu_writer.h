// Writer of menu files (".mnu"): blocks of key/value pairs in the block syntax the menu parser
// reads, quoting names and values where they need it, and hostile forms for the parser's tests
// and fuzz seeds.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fixtures {

struct MenuFileBlock {
    std::string type;
    std::string name;  // empty: an unnamed block ("TYPE {")
    std::vector<std::pair<std::string, std::string>> pairs;
};

// Malformed endings appended after the blocks, one at a time.
enum class MenuHostile {
    None,
    OpenAtEnd,         // a block that the file ends inside
    SpacedEquals,      // "X = 10;"
    QuotedKey,         // "\"X\" 10;"
    QuoteNewLine,      // a quoted value broken by a new line
    TooManyPairs,      // one pair more than a block may hold
    BraceForKey,       // ";" where a key is expected
    MissingSemicolon,  // "X 1 }"
};

// The text of a menu file: a "VERSION" block first when `version` >= 0, then the blocks.
std::string buildMenuFile(const std::vector<MenuFileBlock>& blocks, int version = 1,
                          MenuHostile hostile = MenuHostile::None);
bool writeMenuFile(const std::string& path, const std::vector<MenuFileBlock>& blocks, int version = 1);

// The quoted form of a value when it holds a blank, a delimiter or nothing; the text itself else.
std::string menuQuote(const std::string& text);

}  // namespace fixtures
