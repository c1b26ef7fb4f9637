#include "sample_squad.h"

#include "ain_writer.h"
#include "sample_ai.h"
#include "sample_ground.h"
#include "sample_objectives.h"
#include "sample_player.h"
#include "sample_units.h"
#include "textbank_writer.h"
#include "write_bytes.h"

namespace fixtures {

std::vector<ItemDefBlock> sampleSquadItemDefs() {
    return {sampleSoldierDef("wingman_a", kSampleSquadWingmanItems[0]),
            sampleSoldierDef("wingman_b", kSampleSquadWingmanItems[1]),
            sampleSoldierDef("wingman_c", kSampleSquadWingmanItems[2]),
            sampleSoldierDef("wingman_d", kSampleSquadWingmanItems[3]),
            // The marker drawn where a room offered for clearing shows its way in.
            {"room_marker",
             {{"id", std::to_string(100000 + kSampleRoomMarkerItem)},
              {"type", "object"},
              {"attrib:", "NoTarget"},
              {"graphic", "SAMPLEPOST"},
              {"ai_function", "null"},
              {"render_function", "gnrc"},
              {"hp", "0"}}}};
}

BmsMission sampleSquadLayout() {
    BmsMission m = sampleMissionLayout();
    m.name = "sample_squad";
    // The sample's own soldiers of the player's side make a team of their own, so the player's team
    // is the player and the wingmen.
    for (BmsObject& p : m.people)
        if (p.group == 1) p.group = kSampleSquadOtherGroup;
    // Two by two on the player's west side (it stands at 62, 53 and faces west), away from the
    // crossing the enemy comes from, so they fight beside the player rather than stand between it
    // and the enemy and take every round meant for it; brain-driven members of the player's team
    // (team 1), each with its own radio voice.
    for (int32_t i = 0; i < kSampleSquadWingmen; ++i) {
        BmsObject w;
        w.itemId = kSampleSquadWingmanItems[i];
        w.missionId = kSampleSquadFirstMissionId + i;
        w.pos[0] = (60 - 2 * (i / 2)) * U, w.pos[1] = (i % 2 ? 51 : 55) * U;
        w.heading = 270;
        w.side = 1;
        w.group = 1;
        w.orderKind = 126;  // the brain gives the orders
        m.people.push_back(w);
    }
    return m;
}

namespace {

// The wingmen are group 1 here.
std::vector<SampleMustNot> sampleSquadMustNots() {
    return {{1, "Do not fire on your squad", "You fired on your own squad."}};
}

}  // namespace

BmsMission sampleSquadMission() {
    BmsMission m = sampleSquadLayout();
    sample_FacePlayerToCrossing(m);
    // The player faces east, toward the crossing, so the layout's places on his west side would put
    // the wingmen behind him, where the follow (which only ever pulls a man in) bunches them at his
    // back. Here they stand in a line abreast south of him, three metres apart, a metre back from his
    // line, in their order in his team (the last placed joins it first, next to him): each within the
    // team's follow distance of the man before him (3.25 units), so nobody closes in, and all fire
    // across the crossing's way beside him, out of his fire.
    for (BmsObject& w : m.people)
        if (w.group == 1 && w.missionId >= kSampleSquadFirstMissionId &&
            w.missionId < kSampleSquadFirstMissionId + kSampleSquadWingmen) {
            const int32_t place = kSampleSquadFirstMissionId + kSampleSquadWingmen - 1 - w.missionId;
            w.pos[0] = 61 * U, w.pos[1] = 50 * U + U / 2 - 3 * place * U;
            w.heading = 90;
        }
    sample_AddCrossing(m);
    sample_AddObjectives(m, sampleObjectives(), sampleSquadMustNots());
    sample_StandOnGround(m, sampleMapGround());
    return m;
}

AinFile sampleSquadNavGraph() {
    AinFile f = sampleNavGraph();
    // A third clearing position at the back of the hut, between the first and the grenade target:
    // three of the four wingmen take a position each, the fourth finds none free and guards.
    const uint16_t third = static_cast<uint16_t>(f.nodes.size());
    AinNode n;
    n.x = 48 * U, n.y = 52 * U, n.z = 1 * U;
    n.type = 6;
    n.group = n.roomEntered = 1;
    n.radius = 16;
    f.nodes.push_back(n);
    for (uint16_t other : {uint16_t(15), uint16_t(17)}) {
        f.nodes[third].link(other, 0);
        f.nodes[other].link(third, 0);
    }
    return f;
}

bool sample_AddSquadMission(const std::string& dir) {
    AinFile graph = sampleSquadNavGraph();
    sample_StandOnGround(graph, sampleMapGround());
    std::vector<TextBankSection> texts = {
        {"Info",
         {{"TITLE", "Squad Sweep"},
          {"BRIEFING",
           "Lead your four squad mates to the crossing east of the hut and defeat the squad holding it. Give "
           "orders from the squad-order menu."}}}};
    for (TextBankSection& t : sampleObjectiveTexts(sampleObjectives(), sampleSquadMustNots()))
        texts.push_back(std::move(t));
    return writeTextBank(dir + "/sample_squad.bin", texts) &&
           writeBytes(dir + "/sample_squad.bms", bmsFile(sampleSquadMission())) &&
           writeBytes(dir + "/sample_squad.ain", ainFile(graph));
}

}  // namespace fixtures
