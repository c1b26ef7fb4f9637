// Writers of "weapon.def" (plain or scrambled), of weapon lists and of limit lists, for tests, fuzz
// seeds and the sample data.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// One "action" block inside a weapon block: its state name and its inner lines as written.
struct WeaponActionBlock {
    std::string state;
    std::vector<std::string> lines;
};

// One "weapon" block: the key lines as written, then its action blocks.
struct WeaponDefBlock {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;  // key, values as written
    std::vector<WeaponActionBlock> actions;
    bool withEnd = true;  // false leaves the block open (a hostile form)
};

// The text of a "weapon.def": the maximum-carry lines first, then the blocks (CR LF line ends).
std::string weaponDefText(const std::vector<std::pair<std::string, int32_t>>& maxCarry,
                          const std::vector<WeaponDefBlock>& blocks);
std::vector<uint8_t> weaponDefFile(const std::vector<std::pair<std::string, int32_t>>& maxCarry,
                                   const std::vector<WeaponDefBlock>& blocks, bool scrambled);

// A weapon list: names each ended by a zero byte, the list ended by an empty name.
std::vector<uint8_t> weaponList(const std::vector<std::string>& names);
// A limit list: entries of a name, a zero byte and a signed value byte, ended by an empty name.
std::vector<uint8_t> limitList(const std::vector<std::pair<std::string, int8_t>>& entries);

// The sample data's weapons and maximum carry.
std::vector<WeaponDefBlock> sampleWeaponDefs();
std::vector<std::pair<std::string, int32_t>> sampleMaxCarry();

}  // namespace fixtures
