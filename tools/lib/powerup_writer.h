// Writers of "powerup.def" for tests, fuzz seeds and the sample data.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// One "action" block inside a definition: its name ("pickup", "respawn" or a hostile other) and
// the lines between its opening and its "end".
struct PowerupActionBlock {
    std::string which;
    std::vector<std::string> lines;
};

// One "powerup" block: key lines as written, then the action blocks.
struct PowerupDefBlock {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;  // key, values as written
    std::vector<PowerupActionBlock> actions;
    bool withEnd = true;  // false leaves the definition open (a hostile form)
};

// The text (CR LF line ends).
std::string powerupDefText(const std::vector<PowerupDefBlock>& blocks);
// The file's bytes: plain, or scrambled with the definition-file seed.
std::vector<uint8_t> powerupDefFile(const std::vector<PowerupDefBlock>& blocks, bool scrambled);
// The sample data's powerups: "health" (hp 25, respawns), "ammo" (rifle rounds) and "rifle" (a weapon).
std::vector<PowerupDefBlock> samplePowerupDefs();

}  // namespace fixtures
