/*
 * Turns lists of definition blocks and hit-point rows into file text, and that text into bytes,
 * plain or scrambled. The two kinds of file take the same path: a text builder joins the fields
 * with CR LF line ends, and one shared helper then makes the bytes. The sample functions supply
 * the content, and they are tied together by item ids: a block, its hit-point row and its display
 * name carry the same bare id, each written in a form of its own. Whoever changes an id in one
 * list must therefore change it in the others. Nothing here touches the disk or keeps state
 * between calls.
 */
#include "itemdef_writer.h"

#include "engine/scramble.h"
#include "sample_ai.h"
#include "sample_air.h"
#include "sample_movement.h"
#include "sample_ord.h"
#include "sample_scenery.h"
#include "sample_vehicles.h"
#include "sample_wrecks.h"
#include "textbank_writer.h"

namespace fixtures {

// Names, keys and values go in unescaped, so a caller must keep line breaks out of them: one
// inside a value would start a new line of the block. An empty list still gives the heading
// comment line.
std::string itemDefText(const std::vector<ItemDefBlock>& blocks) {
    std::string text = "// item definitions\r\n";
    for (const ItemDefBlock& b : blocks) {
        text += "begin " + b.name + "\r\n";
        // Keys keep the order of the vector, and a repeated key is written again each time. The
        // pair {"hp", "100"} becomes a tab, "hp 100" and the line end; a key with no values stands
        // alone, without a trailing space.
        for (const auto& [key, values] : b.keys) text += "\t" + key + (values.empty() ? "" : " " + values) + "\r\n";
        text += "end\r\n\r\n";
    }
    return text;
}

// Scrambling takes the finished text as a whole, so it has to be the last step. A reader needs the
// same seed: menuTool_Start passes kScrambleDefinitionSeed to itemdef_Load for "items.def".
static std::vector<uint8_t> bytesOf(const std::string& text, bool scrambled) {
    if (scrambled) return scrambleText(text, kScrambleDefinitionSeed);
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> itemDefFile(const std::vector<ItemDefBlock>& blocks, bool scrambled) {
    return bytesOf(itemDefText(blocks), scrambled);
}

std::string hitPointText(const std::vector<HitPointRow>& rows) {
    std::string text = "ID,HP,ARMOR1,ARMOR2,SCORE\r\n";
    // The id is widened to 64 bits before the offset is added, so that a bare id near the top of
    // the 32-bit range cannot overflow. Id 10 is written as 1000010.
    for (const HitPointRow& r : rows)
        text += std::to_string(int64_t(r.id) + 1000000) + "," + std::to_string(r.hp) + "," + std::to_string(r.armor1) +
                "," + std::to_string(r.armor2) + "," + std::to_string(r.score) + "\r\n";
    return text;
}

// The hit-point file has no seed of its own: when scrambled it uses the one for definition files.
std::vector<uint8_t> hitPointFile(const std::vector<HitPointRow>& rows, bool scrambled) {
    return bytesOf(hitPointText(rows), scrambled);
}

// The bare id is offset by 100000, so itemId 10 gives "100010", the id that the "soldier" block of
// sampleItemDefs already has; callers need another one to keep ids distinct. The keys repeat the
// start of that block but leave out its death time, footstep sounds, rocket ammunition and launch
// point, so a change to the shared keys has to be made in both places. The name becomes a
// std::string and must not be null.
ItemDefBlock sampleSoldierDef(const char* name, int32_t itemId) {
    return {name,
            {{"id", std::to_string(100000 + itemId)},
             {"type", "person"},
             {"attrib:", "Aidata LeaveCorpse"},
             {"graphic", "sold01"},
             // Seen by the other side, a soldier wears the second team's uniform.
             {"graphicenemy", "sold02"},
             {"anim_def", "soldier"},
             {"ai_function", "org1"},
             {"move_function", "org1"},
             {"render_function", "org0"},
             {"input_function", "null"},
             {"disk_function", "ORGANIC"},
             {"hp", "100"},
             {"armor", "2"}}};
}

// The soldier in the second side's uniform: people of the other side are drawn in their own
// definition's model (the enemy model is for the players' characters), so the second side's
// soldiers have a definition of their own, as the soldier's but for its name, id and model.
ItemDefBlock sampleSecondSideSoldierDef(const ItemDefBlock& soldier) {
    // Works on a copy, so the caller's block stays as it was. Keys are replaced or dropped but not
    // added: a block passed without "id" or "graphic" comes back without them too.
    ItemDefBlock b = soldier;
    b.name = "soldier2";
    std::vector<std::pair<std::string, std::string>> keys;
    for (const auto& [key, value] : b.keys) {
        if (key == "graphicenemy") continue;
        // The id becomes "100013", and the value of a key other than these two passes through
        // unchanged, in its old place.
        keys.push_back({key, key == "id"        ? std::to_string(100000 + kSampleSecondSideSoldierId)
                             : key == "graphic" ? std::string("sold02")
                                                : value});
    }
    // The new list is swapped in only after the loop, because the loop walks b.keys and changing
    // that vector on the way would invalidate its iterators.
    b.keys = keys;
    return b;
}

// The position of a block in the list counts as well as its id, so the placeholder has to stay
// first. Ids are written as 100000 plus the bare id: the jeep's "101200" is 1200 in
// sampleHitPoints and "STR_ITM1200" in sampleItemNames.
std::vector<ItemDefBlock> sampleItemDefs() {
    std::vector<ItemDefBlock> blocks = {
        // Index 0 is never an object's: the first block is a placeholder.
        {"unused", {{"id", "100000"}, {"type", "object"}}},
        {"soldier",
         {{"id", "100010"},
          {"type", "person"},
          {"attrib:", "Aidata LeaveCorpse"},
          {"graphic", "sold01"},
          // Seen by the other side, a soldier wears the second team's uniform.
          {"graphicenemy", "sold02"},
          {"anim_def", "soldier"},
          {"ai_function", "org1"},
          {"move_function", "org1"},
          {"render_function", "org0"},
          {"input_function", "null"},
          {"disk_function", "ORGANIC"},
          {"hp", "100"},
          {"armor", "2"},
          {"deathtime", "5"},
          {"SSLFootGND", "step_gnd_l"},
          {"SSRFootGND", "step_gnd_r"},
          {"ammo_easyrocket", "AMMO_RIFLE"},
          {"launchups_rocket", "muzzle"}}},
        {"player",
         {{"id", "100011"},
          {"type", "person"},
          {"attrib:", "PlayerControl"},
          {"graphic", "plyr01"},
          // Players of the other side wear the second team's uniform.
          {"graphicenemy", "sold02"},
          {"anim_def", "player"},
          {"ai_function", "plyr"},
          {"move_function", "org2"},
          {"render_function", "org0"},
          {"input_function", "troop"},
          {"disk_function", "PLAYER"},
          {"hp", "100"},
          {"armor", "3 4"}}},
        {"jeep",
         {{"id", "101200"},
          {"type", "vehicle"},
          {"attrib:", "Landable Tire Aidata"},
          {"graphic", "jeep01"},
          {"husk", "jeep01xa"},
          {"ai_function", "cveh"},
          {"move_function", "cveh"},
          {"render_function", "cveh"},
          {"input_function", "pilot"},
          {"hp", "400"},
          {"armor", "6"},
          {"heatsig", "40"},
          {"radarsig", "20"},
          {"destroy_timing", "1 2 0.5"},
          {"husk_sub_parts", "2"},
          {"husk_sub_part_types", "1_WHEEL 2_CHUNK_M"},
          {"soundloop", "engine_idle"}}},
        {"hut",
         {{"id", "102300"},
          {"type", "building"},
          {"attrib:", "Door NoTarget"},
          {"graphic", "hut01"},
          {"ai_function", "bldg"},
          {"move_function", "door"},
          {"render_function", "door"},
          {"num_doors", "2"},
          {"first_door", "1"},
          {"door_dir", "1 0"},
          {"door_type", "0 1"},
          {"open_rate", "1.5"},
          {"max_angle", "90"},
          {"hp", "0"}}},
        {"barrel",
         {{"id", "103100"},
          {"type", "object"},
          {"graphic", "barl01"},
          {"husk", "barl01h"},
          {"ai_function", "brrl"},
          {"render_function", "gnrc"},
          {"hp", "20"},
          {"particledeath", "Effect_BarrelBlast"},
          {"deathfx", "Effect_Smoke Effect_Fire 50"}}},
        // The flag standing north of the hut: a pole and its cloth, neither taken nor shot at (a team
        // flag of the four-team games would never stand in the one-player mission).
        {"flag",
         {{"id", "103200"},
          {"type", "object"},
          {"attrib:", "NoTarget"},
          {"graphic", "flag01"},
          {"ai_function", "null"},
          {"render_function", "gnrc"},
          {"hp", "0"}}},
        {"lift",
         {{"id", "102310"},
          {"type", "object"},
          {"graphic", "barl01"},
          {"ai_function", "ele0"},
          {"move_function", "ele0"},
          {"render_function", "gnrc"},
          {"interrupt_sound_id", "lift_stop"},
          {"hp", "0"}}},
        {"target",
         {{"id", "102320"},
          {"type", "decoration"},
          {"attrib:", "Door"},
          {"graphic", "barl01"},
          {"ai_function", "target"},
          {"move_function", "door"},
          {"render_function", "door"},
          {"num_doors", "1"},
          {"first_door", "1"},
          {"open_rate", "0.5"},
          {"max_angle", "90"},
          {"interrupt_sound_id", "target_up"},
          {"interrupt_sound_id2", "target_down"},
          {"hp", "0"}}},
        {"marker", {{"id", "104000"}, {"type", "marker"}, {"attrib:", "NoTarget NoShadow"}, {"ai_function", "null"}}},
        {"waypoint", {{"id", "106005"}, {"type", "marker"}, {"attrib:", "NoTarget NoShadow"}, {"ai_function", "null"}}},
    };
    // The groups go behind the literal blocks, which keep positions 0 to 10 however large a group
    // grows. The first movement block gets position 11; adding a block to one group moves the
    // blocks of the groups after it.
    for (ItemDefBlock& b : sampleMovementItemDefs()) blocks.push_back(b);
    for (ItemDefBlock& b : sampleWreckItemDefs()) blocks.push_back(b);
    for (ItemDefBlock& b : sampleSceneryItemDefs()) blocks.push_back(b);
    for (ItemDefBlock& b : sampleAiItemDefs()) blocks.push_back(b);
    for (ItemDefBlock& b : sampleOrdnanceItemDefs()) blocks.push_back(b);
    for (ItemDefBlock& b : sampleAirItemDefs()) blocks.push_back(b);
    for (ItemDefBlock& b : sampleVehicleItemDefs()) blocks.push_back(b);
    return blocks;
}

// Each row holds the bare id, hit points, two armour values and score. The jeep has 450 hit points
// here against 400 in its block, and the barrel 25 against 20, so a test can tell by the value
// which source was used. Id 13 is kSampleSecondSideSoldierId written out, and has to follow that
// constant.
std::vector<HitPointRow> sampleHitPoints() {
    return {{10, 100, 2, 2, 10}, {13, 100, 2, 2, 10}, {11, 100, 3, 4, 0}, {1200, 450, 6, 6, 50}, {3100, 25, 0, 0, 1}};
}

// The key is "STR_ITM" and the bare id padded to four digits, so 10 becomes "STR_ITM0010". Ids 10
// and 13 share the name "Soldier", so a name does not identify an item.
std::vector<std::pair<std::string, std::string>> sampleItemNames() {
    return {{"STR_ITM0010", "Soldier"},     {"STR_ITM0011", "Player"}, {"STR_ITM1200", "Jeep"},
            {"STR_ITM2300", "Hut"},         {"STR_ITM2310", "Lift"},   {"STR_ITM2320", "Shooting Target"},
            {"STR_ITM3100", "Fuel Barrel"}, {"STR_ITM3200", "Flag"},   {"STR_ITM0012", "Enemy"},
            {"STR_ITM0013", "Soldier"},     {"STR_ITM3400", "Post"},   {"STR_ITM4000", "Marker"},
            {"STR_ITM6005", "Waypoint"}};
}

}  // namespace fixtures
