// Writer of "action" ... "end" blocks as the weapon and powerup definition files embed them, for
// tests, fuzz seeds and the sample data.
#pragma once

#include <string>
#include <vector>

namespace fixtures {

// One block: its name, its inner lines as written, and whether it is closed.
struct ActionBlock {
    std::string name;
    std::vector<std::string> lines;
    bool withEnd = true;  // false leaves the block open (a hostile form)
};

// The text of the blocks, one after another (CR LF line ends).
std::string actionBlockText(const std::vector<ActionBlock>& blocks);

// A few blocks that touch every keyword (sample data and fuzz seeds).
std::vector<ActionBlock> sampleActionBlocks();

}  // namespace fixtures
