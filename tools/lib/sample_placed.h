// The models of the sample missions' placed objects: the hut, the fuel barrel (also the lift's and
// the shooting target's graphic), the jeep and the flag, each of boxes of its real size with one
// two-colour texture, solid to the collision tests; and the husks the barrel and the jeep leave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pff_writer.h"
#include "sample_scenery.h"

namespace fixtures {

// "HUT01" (four walls with a way in at -y and a doorway at +x, and a roof), "BARL01" and its husk "BARL01H",
// "JEEP01" (body, windscreen, four wheels) and its husk "JEEP01XA", "FLAG01" (pole and cloth).
std::vector<SampleProp> samplePlacedProps();
// The models ("NAME.3DI") and their textures into a pack's entries.
void sample_AddPlacedModels(std::vector<PffWriterEntry>& entries);

}  // namespace fixtures
