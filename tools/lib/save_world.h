// The small world the saved-game fuzz target and its seed writer share: the object arrays with a
// person, an item and a decoration in use, an opening door and a few event recorder bits, under
// the mission name "camp01.bms" with three saves allowed.
#pragma once

#include <cstdint>

namespace fixtures {

// Allocates the arrays once and puts the world back to its start state; false without memory.
bool saveWorldSetUp();

}  // namespace fixtures
