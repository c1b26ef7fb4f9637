// Writes the seed corpora of the mission fuzz targets: make_mission_seeds <corpus folder>. The
// loader's target and the world's target share their seeds; the header readers' target has its own.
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
    std::error_code ec;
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
    // The header readers' target: a small mission with both information blocks.
    fixtures::BmsMission informed;
    informed.info1 = {'b', 'r', 'i', 'e', 'f', 0};
    informed.info2 = std::vector<uint8_t>(40, 0x41);
    const std::filesystem::path headers = std::filesystem::path(argv[1]) / "mission_header";
    std::filesystem::create_directories(headers, ec);
    bool ok = fixtures::writeBytes((headers / "informed").string(), fixtures::bmsFile(informed));
    for (const char* target : {"mission_file", "mission_world"}) {
        const std::filesystem::path seeds = std::filesystem::path(argv[1]) / target;
        std::filesystem::create_directories(seeds, ec);
        ok = ok && fixtures::writeBytes((seeds / "sample").string(), fixtures::bmsFile(sample)) &&
             fixtures::writeBytes((seeds / "carriers").string(), fixtures::bmsFile(carriers)) &&
             fixtures::writeBytes((seeds / "hostile_boxes").string(), fixtures::bmsFile(hostile));
    }
    if (!ok) {
        std::fprintf(stderr, "make_mission_seeds: cannot write %s\n", fixtures::writeFailure().c_str());
        return 1;
    }
    return 0;
}
