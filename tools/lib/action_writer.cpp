/*
 * Turns action blocks held in memory into definition-file text and supplies three closed sample
 * blocks for it, writing names and lines unchecked.
 */
#include "action_writer.h"

namespace fixtures {

std::string actionBlockText(const std::vector<ActionBlock>& blocks) {
    std::string out;
    for (const ActionBlock& b : blocks) {
        out += "action " + b.name + "\r\n";
        for (const std::string& line : b.lines) out += "\t" + line + "\r\n";
        // An open block runs straight into the next block's action line, or into the end of the
        // text.
        if (b.withEnd) out += "end\r\n";
    }
    return out;
}

std::vector<ActionBlock> sampleActionBlocks() {
    return {{"fire",
             {"function wpn_std_fire 2 3", "delaystart 2", "delay auto", "delayend 12", "anim fire",
              "ctrlreg WPN_TRIGGER", "ctrlreginc 4096", "particleuserpoint muzzle"}},
            {"reload", {"function wpn_std_reload", "delaystart auto", "delayend 40", "anim reload"}},
            {"pickup", {"function powerup_pickup 1 2 3 4", "ctrlreg SWING"}}};
}

}  // namespace fixtures
