/*
 * Renders powerup blocks as tab-indented CR LF text, then returns it as plain bytes or passes it
 * through the scrambler with the definition seed; the sample blocks are input for the same two
 * steps.
 */
#include "powerup_writer.h"

#include "engine/scramble.h"
#include "textbank_writer.h"

namespace fixtures {

std::string powerupDefText(const std::vector<PowerupDefBlock>& blocks) {
    std::string out = "// powerup definitions\r\n";
    for (const PowerupDefBlock& b : blocks) {
        out += "powerup " + b.name + "\r\n";
        // Keys keep their order and may repeat, as "ammo" does in the sample, which a map would
        // not allow. Empty values leave no trailing space.
        for (const auto& [key, values] : b.keys) out += "\t" + key + (values.empty() ? "" : " " + values) + "\r\n";
        for (const PowerupActionBlock& a : b.actions) {
            out += "\taction " + a.which + "\r\n";
            for (const std::string& line : a.lines) out += "\t\t" + line + "\r\n";
            out += "\tend\r\n";
        }
        // Only the block's own "end" is optional; each action above is always closed.
        if (b.withEnd) out += "end\r\n";
    }
    return out;
}

std::vector<uint8_t> powerupDefFile(const std::vector<PowerupDefBlock>& blocks, bool scrambled) {
    const std::string text = powerupDefText(blocks);
    if (scrambled) return scrambleText(text, kScrambleDefinitionSeed);
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<PowerupDefBlock> samplePowerupDefs() {
    return {{"health", {{"hp", "25"}, {"respawn_time", "10"}, {"max_respawns", "3"}}, {}},
            {"ammo", {{"ammo", "CLASS_556MM 60"}, {"ammo", "CLASS_GRENADEHE -1"}, {"respawn_time", "20"}}, {}},
            {"rifle", {{"weapon", "WPN_RIFLE_A"}, {"ammo", "CLASS_556MM 30"}}, {}}};
}

}  // namespace fixtures
