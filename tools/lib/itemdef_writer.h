// Writers of item definition files ("items.def" and "*.nsi", plain or scrambled) and of the
// hit-point file "hparmdta.csv", for tests, fuzz seeds and the sample data.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// One definition block: "begin <name>", one line per key with its values, "end".
struct ItemDefBlock {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;  // key, values as written
};

// The text of a definition file (CR LF line ends).
std::string itemDefText(const std::vector<ItemDefBlock>& blocks);
// The file's bytes: plain, or scrambled with the definition-file seed.
std::vector<uint8_t> itemDefFile(const std::vector<ItemDefBlock>& blocks, bool scrambled);

// One "hparmdta.csv" row, with the bare item id (written as id + 1000000).
struct HitPointRow {
    int32_t id;
    int32_t hp, armor1, armor2, score;
};
// The text of a hit-point file, with its header line.
std::string hitPointText(const std::vector<HitPointRow>& rows);
std::vector<uint8_t> hitPointFile(const std::vector<HitPointRow>& rows, bool scrambled);

// A small set of definitions covering every kind of object the program's classes know: the sample
// data's "items.def", its "hparmdta.csv" rows and the "Item Names" texts.
// The sample soldier (model, motions, brain and strength) as a person of its own under another
// item id: wingmen with their own radio voices, a transport's crew.
ItemDefBlock sampleSoldierDef(const char* name, int32_t itemId);
// The item id of the soldier in the second side's uniform ("soldier2", model "sold02").
constexpr int32_t kSampleSecondSideSoldierId = 13;
ItemDefBlock sampleSecondSideSoldierDef(const ItemDefBlock& soldier);
std::vector<ItemDefBlock> sampleItemDefs();
std::vector<HitPointRow> sampleHitPoints();
std::vector<std::pair<std::string, std::string>> sampleItemNames();

}  // namespace fixtures
