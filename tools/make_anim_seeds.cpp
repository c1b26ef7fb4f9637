// Writes the seed corpora of the animation fuzz targets: make_anim_seeds <fuzz/corpus folder>
// (sequence files into bonefile/, map texts into adm_text/).
#include <cstdio>
#include <string>
#include <vector>

#include "anim_writer.h"
#include "textbank_writer.h"

// Makes two sequences and one map, then writes four files. The bonefile and adm_text folders must
// exist already, since opening a file for writing does not create them.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_anim_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    // One root is passed to both sequences, so they differ through the other arguments and the
    // changes made to once below.
    fixtures::BadRoot root;
    root.dx = 1.0f;
    root.bottom = 0.5f;
    root.top = 1.75f;
    root.events = 3;
    fixtures::BadSpec loop = fixtures::badSwing(3, 12, 15, true, 60.0f, root);
    fixtures::BadSpec once = fixtures::badSwing(2, 8, 30, false, -45.0f, root);
    // The bit is added with |=, so the flags that badSwing set are kept.
    once.flags |= 2;
    // The size follows once.frames: with 8 frames it would be (8 + 1) * 2 * 3 = 54 values, all
    // 0.25.
    once.positions.assign(static_cast<size_t>(once.frames + 1) * 2 * 3, 0.25f);
    // The map mixes plain lines with odd ones: "anim_reset" appears twice with different names,
    // one key is in capitals, and one list starts with an empty name. The same map is written with
    // both values of admFile's flag, so the two map seeds share their content.
    const std::vector<fixtures::AdmLine> map = {{"anim_reset", {"r"}},
                                                {"anim_idle", {"a", "b", "/", "c"}},
                                                {"anim_walk_forward", {"walk.bad"}},
                                                {"ANIM_WPN_FIRE", {"", "fire"}},
                                                {"anim_unknown", {"x"}},
                                                {"anim_reset", {"r2", "r3"}}};
    // The chain stops at the first write that fails, so writeFailure names that file.
    bool ok = fixtures::writeBytes(dir + "/bonefile/loop", fixtures::badFile(loop)) &&
              fixtures::writeBytes(dir + "/bonefile/once_positions", fixtures::badFile(once)) &&
              fixtures::writeBytes(dir + "/adm_text/plain", fixtures::admFile(map, false)) &&
              fixtures::writeBytes(dir + "/adm_text/scrambled", fixtures::admFile(map, true));
    if (!ok) std::fprintf(stderr, "make_anim_seeds: cannot write %s\n", fixtures::writeFailure().c_str());
    return ok ? 0 : 1;
}
