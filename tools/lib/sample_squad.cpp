#include "sample_squad.h"

#include "ain_writer.h"
#include "sample_ai.h"
#include "sample_player.h"
#include "sample_units.h"
#include "write_bytes.h"

namespace fixtures {

BmsMission sampleSquadMission() {
    BmsMission m = sampleMission();
    m.name = "sample_squad";
    // Behind the player (62, 53), a metre and a half apart, facing the way it faces; brain-driven
    // members of the player's team (team 1).
    for (int32_t i = 0; i < 3; ++i) {
        BmsObject w;
        w.itemId = 10;
        w.missionId = kSampleSquadFirstMissionId + i;
        w.pos[0] = (64 + 2 * i) * U, w.pos[1] = 55 * U, w.pos[2] = 2 * U;
        w.heading = 270;
        w.side = 1;
        w.group = 1;
        w.orderKind = 126;  // the brain gives the orders
        m.people.push_back(w);
    }
    return m;
}

bool sample_AddSquadMission(const std::string& dir) {
    return writeBytes(dir + "/sample_squad.bms", bmsFile(sampleSquadMission())) &&
           writeBytes(dir + "/sample_squad.ain", ainFile(sampleNavGraph()));
}

}  // namespace fixtures
