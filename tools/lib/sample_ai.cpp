#include "sample_ai.h"

#include "model_writer.h"
#include "sample_ground.h"
#include "sample_units.h"
#include "write_bytes.h"

namespace fixtures {

namespace {

BmsObject marker(int32_t id, int32_t x, int32_t y) {
    BmsObject m;
    m.itemId = 4000;
    m.missionId = id;
    m.pos[0] = x * U, m.pos[1] = y * U;
    m.radius = 2;  // reached within 2 units
    return m;
}

// A soldier with the ranges the sample's fights need.
BmsObject fighter(int32_t itemId, int32_t id, int32_t x, int32_t y, uint8_t side) {
    BmsObject p;
    p.itemId = itemId;
    p.missionId = id;
    p.pos[0] = x * U, p.pos[1] = y * U;
    p.side = side;
    p.group = static_cast<int8_t>(side);
    p.attackRange = 12 * U;
    p.chaseRange = 10 * U;
    p.searchRange = 30 * U;
    p.fireInterval = 1;
    return p;
}

}  // namespace

std::vector<ItemDefBlock> sampleAiItemDefs() {
    return {
        {"enemy",
         {{"id", "100012"},
          {"type", "person"},
          {"attrib:", "Aidata"},
          {"graphic", "sold02"},
          {"anim_def", "soldier"},
          {"ai_function", "org1"},
          {"move_function", "org1"},
          {"render_function", "org0"},
          {"input_function", "null"},
          {"disk_function", "ORGANIC"},
          {"hp", "100"},
          {"armor", "2"},
          // Worth what a soldier is worth: the ending page counts the enemies the player downed.
          {"score", "10"},
          {"deathtime", "2"},
          {"ammo_easyrocket", "AMMO_RIFLE"},
          {"launchups_rocket", "muzzle"}}},
        {"post",
         {{"id", "103400"},
          {"type", "object"},
          {"attrib:", "NoTarget"},
          {"graphic", "SAMPLEPOST"},
          {"ai_function", "null"},
          {"render_function", "gnrc"},
          {"hp", "0"}}},
    };
}

void sample_AddAiModels(std::vector<PffWriterEntry>& entries) {
    MdlFile post = mdl_SampleBox(1.0f, "SAMPLEBOX.TGA");
    post.points.push_back({2 * U, 0, 0, 0, "E1"});
    post.points.push_back({0, 2 * U, 0, 0, "E2"});
    post.points.push_back({-2 * U, 0, 0, 0, "E3"});
    entries.push_back({"SAMPLEPOST.3DI", mdl_Write(post), false});
}

void sample_AddAiPeople(BmsMission& m) {
    // Path 1 runs between the first two markers (30,30)-(70,30); path 2 crosses it at about (45,30),
    // from the south-west so that the patrol, walking east, faces the enemy as they meet.
    const int32_t first = static_cast<int32_t>(m.markers.size());
    m.markers.push_back(marker(13, 39, 12));
    m.markers.push_back(marker(14, 50, 48));
    m.paths = {{0, {0, 1}}, {0, {0, 1}}, {0, {first, first + 1}}};
    if (!m.people.empty()) {
        BmsObject& patrol = m.people[0];
        const BmsObject f = fighter(patrol.itemId, patrol.missionId, 32, 32, 1);
        patrol.attackRange = f.attackRange;
        patrol.chaseRange = f.chaseRange;
        patrol.searchRange = f.searchRange;
        patrol.fireInterval = f.fireInterval;
        patrol.orderKind = 1;
    }
    BmsObject enemy = fighter(kSampleEnemyId, kSampleSoldierMissionId, 39, 12, 2);
    enemy.orderKind = 2;
    enemy.delay1 = 3;  // 3 x 62 >> 6: two respawns
    m.people.push_back(enemy);
    BmsObject guard = fighter(10, kSampleSoldierMissionId + 1, 40, 60, 1);
    guard.orderKind = 125;
    guard.orderValue = kSamplePostMissionId;
    m.people.push_back(guard);
    m.people.push_back(fighter(10, kSampleSoldierMissionId + 2, 20, 70, 1));  // by the water's edge
    m.people.push_back(fighter(10, kSampleSoldierMissionId + 3, 52, 49, 1));  // at the foot of the ladder
    BmsObject post;
    post.itemId = kSamplePostId;
    post.missionId = kSamplePostMissionId;
    post.pos[0] = 44 * U, post.pos[1] = 64 * U;
    m.items.push_back(post);
}

namespace {

// Nodes stand 1.0 above the ground, so that both a marker's point and a person standing there count
// as on the node.
AinNode navNode(int32_t x, int32_t y, uint8_t type = 0, uint8_t group = 0, int32_t z = 1) {
    AinNode n;
    n.x = x * U, n.y = y * U, n.z = z * U;
    n.type = type;
    n.group = group;
    n.roomEntered = group;
    n.radius = 16;  // 1.0
    return n;
}

void navBoth(AinFile& f, uint16_t a, uint16_t b, uint8_t attr = 0) {
    f.nodes[a].link(b, attr);
    f.nodes[b].link(a, attr);
}

}  // namespace

AinFile sampleNavGraph() {
    AinFile f;
    f.version = AinVersion::Nai2;
    // 0-8: the patrol line (30,30)-(70,30), 5.0 apart; 6 -> 7 is jumped.
    for (int32_t i = 0; i < 9; ++i) f.nodes.push_back(navNode(30 + 5 * i, 30));
    for (uint16_t i = 0; i + 1 < 9; ++i) navBoth(f, i, uint16_t(i + 1), i == 6 ? 0x01 : 0);
    // 9-13: the crossing path at x = 50, through node 4 at (50,30).
    const int32_t ys[] = {12, 18, 24, 36, 42};
    for (int32_t y : ys) f.nodes.push_back(navNode(50, y));
    navBoth(f, 9, 10);
    navBoth(f, 10, 11);
    navBoth(f, 11, 4);
    navBoth(f, 4, 12);
    navBoth(f, 12, 13);
    // 14: the hut's entrance, leading into room 1; 15-16 clearing positions, 17 the grenade
    // target, 18 the marker (facing north); 19-20 watch points at the door.
    f.nodes.push_back(navNode(50, 45, 2));
    f.nodes.back().roomEntered = 1;
    f.nodes.push_back(navNode(48, 48, 6, 1));
    f.nodes.push_back(navNode(52, 48, 6, 1));
    f.nodes.push_back(navNode(50, 50, 8, 1));
    f.nodes.push_back(navNode(50, 47, 9, 1));
    f.nodes.back().sectors = 0x40;
    f.nodes.push_back(navNode(47, 44, 7));
    f.nodes.push_back(navNode(53, 44, 7));
    navBoth(f, 13, 14);
    navBoth(f, 14, 15);
    navBoth(f, 14, 16);
    navBoth(f, 15, 16);
    navBoth(f, 15, 17);
    navBoth(f, 16, 17);
    navBoth(f, 13, 19);
    navBoth(f, 13, 20);
    // 21-22: two-sided cover behind the hut's west and east walls (exposed north and south).
    f.nodes.push_back(navNode(45, 52));
    f.nodes.back().sectors = 0x53;
    f.nodes.back().flags = 0x02;
    f.nodes.push_back(navNode(55, 52));
    f.nodes.back().sectors = 0x53;
    f.nodes.back().flags = 0x02;
    navBoth(f, 19, 21);
    navBoth(f, 20, 22);
    // 23-24: the ladder's foot and its top, joined by ladder links; 23 is pinned (path smoothing
    // never skips it).
    f.nodes.push_back(navNode(52, 49));
    f.nodes.back().flags = 0x01;
    f.nodes.push_back(navNode(52, 51, 0, 0, 4));
    navBoth(f, 23, 24, 0x08);
    navBoth(f, 16, 23);
    // 25: the post, 26: the water's edge.
    f.nodes.push_back(navNode(40, 60));
    f.nodes.push_back(navNode(22, 68));
    navBoth(f, 21, 25);
    navBoth(f, 25, 26);
    // 27: a longer way round from the patrol line to the crossing path, taken when 4 -> 11 is
    // marked as a link where someone got stuck.
    f.nodes.push_back(navNode(40, 18));
    navBoth(f, 3, 27);
    navBoth(f, 27, 10);
    f.trailer = true;
    f.rooms.resize(2);
    f.rooms[1].flags = 0x03;  // a room that may be offered for clearing
    return f;
}

bool sample_AddNavGraph(const std::string& dir) {
    AinFile graph = sampleNavGraph();
    sample_StandOnGround(graph, sampleMapGround());
    return writeBytes(dir + "/sample.ain", ainFile(graph));
}

}  // namespace fixtures
