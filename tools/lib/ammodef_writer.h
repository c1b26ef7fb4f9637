// Writers of "ammo.def" (plain or scrambled) for tests, fuzz seeds and the sample data.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// One effects-table line: surface tag name, particle name or "none", sound-set name or "none".
struct AmmoEffectLine {
    std::string tag, particle = "none", sound = "none";
};

// One "ammo" block: the key lines as written, then the effects table when it has lines.
struct AmmoDefBlock {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;  // key, values as written
    std::vector<AmmoEffectLine> effects;
    bool withEnd = true;  // false leaves the block open (a hostile form)
};

// The text of an "ammo.def" (CR LF line ends).
std::string ammoDefText(const std::vector<AmmoDefBlock>& blocks);
// The file's bytes: plain, or scrambled with the definition-file seed.
std::vector<uint8_t> ammoDefFile(const std::vector<AmmoDefBlock>& blocks, bool scrambled);
// A full definition using every key (for the load benchmark and the seeds).
AmmoDefBlock fullAmmoDef(const std::string& name);
// The sample data's ammunitions.
std::vector<AmmoDefBlock> sampleAmmoDefs();

}  // namespace fixtures
