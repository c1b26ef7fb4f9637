// The placed objects' models (see sample_placed.h).
#include "sample_placed.h"

namespace fixtures {

namespace {

// The hut: eight units square, walls 0.2 thick and 2.6 high under a roof slab, standing over the
// squad's room; the way in, two units wide, in the middle of the -y wall, and a wider doorway in the
// +x wall (y -1.5 to 3.4) by which the ladder inside is reached; both 2.1 high.
SampleProp placedHut() {
    const float e = 4.0f, t = 0.2f, h = 2.6f, top = 2.1f;
    const float frontLo = -1.0f, frontHi = 1.0f, sideLo = -1.5f, sideHi = 3.4f;
    const std::vector<PropBox> walls = {
        {{-e, -e, 0}, {-e + t, e, h}},               // -x wall
        {{-e, e - t, 0}, {e, e, h}},                 // +y wall
        {{-e, -e, 0}, {frontLo, -e + t, h}},         // -y wall, beside the way in
        {{frontHi, -e, 0}, {e, -e + t, h}},          // -y wall, its other side
        {{frontLo, -e, top}, {frontHi, -e + t, h}},  // over the way in
        {{e - t, -e, 0}, {e, sideLo, h}},            // +x wall, beside the doorway
        {{e - t, sideHi, 0}, {e, e, h}},             // +x wall, its other side
        {{e - t, sideLo, top}, {e, sideHi, h}},      // over the doorway
        {{-e, -e, h}, {e, e, h + 0.2f}},             // roof
    };
    return {"HUT01", "HUT01.TGA", {0xFF9A7B4F, 0xFF6E5232}, propModel({{walls}}, "HUT01.TGA")};
}

SampleProp placedBarrel(const std::string& name, float height) {
    return {name,
            name + ".TGA",
            {0xFFB03A20, 0xFF5E1E10},
            propModel({{{propStanding(0.6f, 0.6f, height)}}}, name + ".TGA")};
}

// The jeep, nose along +x: its body over four wheels and the windscreen's frame.
SampleProp placedJeep(const std::string& name, bool husk) {
    std::vector<PropBox> boxes = {propStanding(3.4f, 1.6f, husk ? 0.5f : 0.7f, 0.35f)};
    for (float x : {-1.1f, 1.1f})
        for (float y : {-0.8f, 0.8f}) boxes.push_back({{x - 0.35f, y - 0.15f, 0}, {x + 0.35f, y + 0.15f, 0.7f}});
    if (!husk) boxes.push_back({{0.3f, -0.8f, 1.05f}, {0.4f, 0.8f, 1.6f}});
    return {name, name + ".TGA", {0xFF56663A, 0xFF3B4624}, propModel({{boxes}}, name + ".TGA")};
}

// The flag: a pole three units tall with the cloth at its top, flying along +x.
SampleProp placedFlag() {
    const std::vector<PropBox> boxes = {propStanding(0.1f, 0.1f, 3.0f), {{0.05f, -0.03f, 2.3f}, {1.05f, 0.03f, 2.9f}}};
    return {"FLAG01", "FLAG01.TGA", {0xFFD8D8D8, 0xFFC02828}, propModel({{boxes}}, "FLAG01.TGA")};
}

}  // namespace

std::vector<SampleProp> samplePlacedProps() {
    return {placedHut(),
            placedBarrel("BARL01", 0.9f),
            placedBarrel("BARL01H", 0.5f),
            placedJeep("JEEP01", false),
            placedJeep("JEEP01XA", true),
            placedFlag()};
}

void sample_AddPlacedModels(std::vector<PffWriterEntry>& entries) {
    for (const SampleProp& p : samplePlacedProps()) {
        entries.push_back({p.name + ".3DI", mdl_Write(p.model), false});
        entries.push_back({p.texture, propTexture(p.colors[0], p.colors[1]), false});
    }
}

}  // namespace fixtures
