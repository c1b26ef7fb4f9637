// Writes the seed corpus of the model-file fuzz target: make_model_seeds <corpus folder>.
#include <cstdio>
#include <string>
#include <vector>

#include "model_writer.h"
#include "write_bytes.h"

// Builds sample models in memory, turns each into file bytes with mdl_Write and stores them
// through write. Seven are written just as their sample functions return them; old.3di is a
// skinned sample altered first. The first failure ends the chain and gives exit code 1.
static bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
    return fixtures::writeBytes(path, bytes);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_model_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    fixtures::MdlFile old = fixtures::mdl_SampleSkinned("OLD.TGA");
    old.kind = 'S';
    // Every vertex must get the same length: resize cuts longer ones to 44 elements and pads
    // shorter ones with zeros.
    for (auto& v : old.vertices) v.resize(44);
    // The flag and the bone list are set on the same list, the first of the first group and level,
    // so the sample must have at least one of each.
    old.levels[0].skinGroups[0].lists[0][0].oldBones = true;
    old.levels[0].skinGroups[0].lists[0][0].bones = {0, 2};
    const bool ok =
        write(dir + "/box.3di", fixtures::mdl_Write(fixtures::mdl_SampleBox(1.0f, "BOX.TGA"))) &&
        write(dir + "/skin.3di", fixtures::mdl_Write(fixtures::mdl_SampleSkinned("SKIN.TGA"))) &&
        write(dir + "/rich.3di", fixtures::mdl_Write(fixtures::mdl_SampleRich())) &&
        write(dir + "/old.3di", fixtures::mdl_Write(old)) &&
        write(dir + "/building.3di", fixtures::mdl_Write(fixtures::mdl_SampleBuilding("W.TGA"))) &&
        write(dir + "/panes.3di", fixtures::mdl_Write(fixtures::mdl_SampleTranslucent("B.TGA", "R.TGA", "G.TGA"))) &&
        write(dir + "/scroll.3di", fixtures::mdl_Write(fixtures::mdl_SampleScrollBox("S.TGA", 64))) &&
        write(dir + "/variant.3di", fixtures::mdl_Write(fixtures::mdl_SampleVariantBox("A.TGA", "B.TGA", "C.TGA")));
    if (!ok) std::fprintf(stderr, "make_model_seeds: cannot write %s\n", fixtures::writeFailure().c_str());
    return ok ? 0 : 1;
}
