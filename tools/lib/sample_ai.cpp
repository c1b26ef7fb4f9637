#include "sample_ai.h"

#include "model_writer.h"
#include "sample_units.h"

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
    p.pos[0] = x * U, p.pos[1] = y * U, p.pos[2] = 2 * U;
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
          {"graphic", "sold01"},
          {"anim_def", "soldier"},
          {"ai_function", "org1"},
          {"move_function", "org1"},
          {"render_function", "org0"},
          {"input_function", "null"},
          {"disk_function", "ORGANIC"},
          {"hp", "100"},
          {"armor", "2"},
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
    // Path 1 runs between the first two markers (30,30)-(70,30); path 2 crosses it at (50,30).
    const int32_t first = static_cast<int32_t>(m.markers.size());
    m.markers.push_back(marker(13, 50, 12));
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
    BmsObject enemy = fighter(kSampleEnemyId, kSampleSoldierMissionId, 50, 12, 2);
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
    post.pos[0] = 44 * U, post.pos[1] = 64 * U, post.pos[2] = 2 * U;
    m.items.push_back(post);
}

}  // namespace fixtures
