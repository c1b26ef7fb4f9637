// Hostile variants of a saved game for the tests and the fuzz seeds: each one breaks one rule the
// reader checks (header, directory, section sizes, snapshot indices and codes, door states, save
// counters) and must be refused whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct SaveMutation {
    std::string what;
    std::vector<uint8_t> bytes;
};

// The variants of a good file written by the game (at least one item snapshot in entry 1; the
// person cases when its first person snapshot carries the person's extension).
std::vector<SaveMutation> saveHostileMutations(const std::vector<uint8_t>& good);

}  // namespace fixtures
