// Writes the seed corpus of the HUD fuzz targets: make_hud_seeds <fuzz/corpus folder>.
#include <cstdio>
#include <string>
#include <vector>

#include "hud_writer.h"
#include "write_bytes.h"

namespace {

// The definition target's input: the layout file, a zero byte, the model file.
std::vector<uint8_t> hudSeedDefs(bool hostile, bool scrambled) {
    std::vector<uint8_t> out = fixtures::hudDefFile(fixtures::hudPosLines(hostile), scrambled);
    out.push_back(0);
    const std::vector<uint8_t> fx = fixtures::hudDefFile(fixtures::hudFxLines(hostile), scrambled);
    out.insert(out.end(), fx.begin(), fx.end());
    return out;
}

void hudSeedRecord(std::vector<uint8_t>* out, uint8_t kind, std::vector<uint8_t> payload) {
    out->push_back(kind);
    out->push_back(uint8_t(payload.size()));
    out->insert(out->end(), payload.begin(), payload.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_hud_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Marks of the player (object 0) in both tables, a refused code, a removal, an index beyond the
    // block, a clear; a save chunk of the right and a wrong shape; hits and a homing weapon.
    std::vector<uint8_t> messages;
    hudSeedRecord(&messages, 0, {0, 0, 3, 5, 0x00});
    hudSeedRecord(&messages, 0, {1, 0, 3, 35, 0x10});
    hudSeedRecord(&messages, 0, {0, 0, 3, 45, 0x00});
    hudSeedRecord(&messages, 0, {0, 0, 3, 5, 0x20});
    hudSeedRecord(&messages, 0, {0xff, 0xff, 3, 5, 0x00});
    hudSeedRecord(&messages, 2, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    hudSeedRecord(&messages, 2, {1, 2, 3});
    hudSeedRecord(&messages, 3, {0, 0, 0, 0, 0, 0, 10, 0});
    hudSeedRecord(&messages, 3, {255});
    hudSeedRecord(&messages, 4, {1});
    hudSeedRecord(&messages, 1, {});
    const bool ok = fixtures::writeBytes(dir + "/hud_defs/plain", hudSeedDefs(false, false)) &&
                    fixtures::writeBytes(dir + "/hud_defs/scrambled", hudSeedDefs(false, true)) &&
                    fixtures::writeBytes(dir + "/hud_defs/hostile", hudSeedDefs(true, false)) &&
                    fixtures::writeBytes(dir + "/hud_messages/sample", messages);
    if (!ok) {
        std::fprintf(stderr, "make_hud_seeds: %s\n", fixtures::writeFailure().c_str());
        return 1;
    }
    return 0;
}
