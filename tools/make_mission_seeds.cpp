// Writes the seed corpora of the mission fuzz targets: make_mission_seeds <corpus folder>. The
// loader's target and the world's target share their seeds; the header readers' target and the script
// compiler's have their own.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bms_writer.h"
#include "mission/wac_compile.h"
#include "textbank_writer.h"
#include "wac_writer.h"

namespace {

// A script compiled with no resources known, laid out as the interpreter's target reads it: 16-bit
// counts of code words and pool cells, the words, the pool cells from cell 1, then the string space.
std::vector<uint8_t> compiledScriptImage(const std::string& text) {
    std::vector<uint32_t> code(WAC_BUFFER_WORDS, 0u);
    wacc_Reset();
    wacc_SetResolver({});
    wacc_State.code = code.data();
    int32_t pos = 0;
    wac_Compile("seed.wac", &pos, WAC_CODE_LIMIT, text.data(), static_cast<int32_t>(text.size()));
    code[static_cast<size_t>(pos++)] = WAC_END_WORD;
    wacc_State.code = nullptr;
    const int32_t cells = wacc_State.poolCount - 1;
    std::vector<uint8_t> out = {static_cast<uint8_t>(pos & 0xFF), static_cast<uint8_t>(pos >> 8),
                                static_cast<uint8_t>(cells & 0xFF), static_cast<uint8_t>(cells >> 8)};
    auto put = [&out](uint32_t w) {
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(w >> (8 * b)));
    };
    for (int32_t i = 0; i < pos; ++i) put(code[static_cast<size_t>(i)]);
    for (int32_t i = 1; i < wacc_State.poolCount; ++i) put(static_cast<uint32_t>(wacc_State.pool[i]));
    out.insert(out.end(), wacc_State.strings, wacc_State.strings + wacc_State.stringUsed);
    return out;
}

}  // namespace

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
    // Events of every condition and action kind over two areas (one flat), and a block whose
    // ranges leave its tables.
    fixtures::BmsMission events = sample;
    events.areas = {{1, -0x100000, 0x100000, -0x100000, 0x100000, 0, 0, 1}, {2, 0, 0, 0, 0x10000, 0, 0, 2}};
    for (uint32_t kind = 0; kind <= 7; ++kind)
        for (uint32_t sub = 0; sub <= 37; ++sub)
            events.conditionRecords.push_back({sub & 6, kind, sub, int32_t(sub % 3), int32_t(sub % 2 + 1), 1});
    for (uint32_t kind = 1; kind <= 49; ++kind)
        events.actionRecords.push_back({kind, kind % 47, int32_t(kind % 3), 36, 1, 0x10000, 0});
    for (uint32_t i = 0; i < 16; ++i) {
        fixtures::BmsEvent e;
        e.flags = i % 8;
        e.firstCondition = i * 19;
        e.firstAction = (i * 3) % 49;
        e.conditions = int8_t(i % 7);
        e.actions = int8_t(i % 5);
        e.delay = int16_t(i * 40);
        e.rearmTime = int16_t(i * 30);
        events.eventRecords.push_back(e);
    }
    events.headerBytes = {{251, 1}, {262, 0xFF}, {263, 0xFF}};
    fixtures::BmsMission ranges = events;
    ranges.eventRecords[0].firstAction = 1000;
    ranges.eventRecords[1].conditions = -3;
    // The smallest file the loader takes: no objects, areas, events or boxes, only the fixed tables.
    fixtures::BmsMission empty;
    fixtures::BmsMission hostile = sample;
    hostile.boxCountOverride = 100;
    // The header readers' target: a small mission with both information blocks.
    fixtures::BmsMission informed;
    informed.info1 = {'b', 'r', 'i', 'e', 'f', 0};
    informed.info2 = std::vector<uint8_t>(40, 0x41);
    // The script compiler's seeds: the common script and the scripts of every rule and built-in.
    const std::filesystem::path scripts = std::filesystem::path(argv[1]) / "wac_compile";
    std::filesystem::create_directories(scripts, ec);
    const std::string wacGame = fixtures::wacGameScript(), wacSyntax = fixtures::wacSyntaxScript(),
                      wacBuiltins = fixtures::wacBuiltinsScript();
    bool wacOk =
        fixtures::writeBytes((scripts / "game").string(), std::vector<uint8_t>(wacGame.begin(), wacGame.end())) &&
        fixtures::writeBytes((scripts / "syntax").string(), std::vector<uint8_t>(wacSyntax.begin(), wacSyntax.end())) &&
        fixtures::writeBytes((scripts / "builtins").string(),
                             std::vector<uint8_t>(wacBuiltins.begin(), wacBuiltins.end()));
    // The interpreter's seeds: the same scripts compiled, as its input lays them out.
    const std::filesystem::path code = std::filesystem::path(argv[1]) / "wac_run";
    std::filesystem::create_directories(code, ec);
    for (const auto& [name, text] : {std::pair<const char*, const std::string*>{"game", &wacGame},
                                     {"syntax", &wacSyntax},
                                     {"builtins", &wacBuiltins}})
        wacOk = wacOk && fixtures::writeBytes((code / name).string(), compiledScriptImage(*text));
    const std::filesystem::path headers = std::filesystem::path(argv[1]) / "mission_header";
    std::filesystem::create_directories(headers, ec);
    bool ok = fixtures::writeBytes((headers / "informed").string(), fixtures::bmsFile(informed));
    for (const char* target : {"mission_file", "mission_world"}) {
        const std::filesystem::path seeds = std::filesystem::path(argv[1]) / target;
        std::filesystem::create_directories(seeds, ec);
        ok = ok && fixtures::writeBytes((seeds / "sample").string(), fixtures::bmsFile(sample)) &&
             fixtures::writeBytes((seeds / "carriers").string(), fixtures::bmsFile(carriers)) &&
             fixtures::writeBytes((seeds / "empty").string(), fixtures::bmsFile(empty)) &&
             fixtures::writeBytes((seeds / "hostile_boxes").string(), fixtures::bmsFile(hostile)) &&
             fixtures::writeBytes((seeds / "events").string(), fixtures::bmsFile(events)) &&
             fixtures::writeBytes((seeds / "event_ranges").string(), fixtures::bmsFile(ranges));
    }
    ok = ok && wacOk;
    if (!ok) {
        std::fprintf(stderr, "make_mission_seeds: cannot write %s\n", fixtures::writeFailure().c_str());
        return 1;
    }
    return 0;
}
