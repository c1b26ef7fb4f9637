// Writes the seed corpus of the mission file fuzz target: make_mission_seeds <corpus folder>.
#include <cstdio>
#include <filesystem>
#include <string>

#include "bms_writer.h"
#include "textbank_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_mission_seeds <corpus folder>\n");
        return 2;
    }
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / "mission_file";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    fixtures::BmsMission sample = fixtures::sampleMission();
    fixtures::BmsMission carriers;
    fixtures::BmsObject carrier;
    carrier.itemId = 1300;
    carriers.items = {carrier, carrier};
    carriers.decorations.resize(2);
    carriers.decorations[0].itemId = carriers.decorations[1].itemId = 2300;
    carriers.areaCount = 2;
    carriers.events = 1;
    carriers.triggers = 1;
    carriers.actions = 1;
    fixtures::BmsMission hostile = sample;
    hostile.boxCountOverride = 100;
    bool ok = fixtures::writeBytes((dir / "sample").string(), fixtures::bmsFile(sample)) &&
              fixtures::writeBytes((dir / "carriers").string(), fixtures::bmsFile(carriers)) &&
              fixtures::writeBytes((dir / "hostile_boxes").string(), fixtures::bmsFile(hostile));
    if (!ok) {
        std::fprintf(stderr, "make_mission_seeds: cannot write %s\n", fixtures::writeFailure().c_str());
        return 1;
    }
    return 0;
}
