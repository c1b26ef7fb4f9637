// The sample person's animations on its rig, read the way the game reads them: the soldier's and
// the player's maps give each action the character code plays a sequence of its own, and the
// sequences pose the body as the action says (standing, crouched, lying, fallen; feet stepping in
// turn; hands up a ladder, a throwing arm over the head, the muzzle down to reload).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "character/organic_pose.h"
#include "character/organic_update.h"
#include "gfx/model.h"
#include "model_writer.h"
#include "sample_anims.h"
#include "sample_player.h"
#include "scratch.h"
#include "units.h"
#include "weapons/round_trace.h"
#include "world/animmap.h"
#include "world/bone.h"
#include "world/bonefile.h"
#include "world/dcb.h"

namespace {

struct SampleMotion : ::testing::Test {
    testutil::ScratchDir dir;
    ModelNode model{};
    ItemDef def{};
    DCB person{};
    AnimInstance* soldier = nullptr;
    AnimInstance* player = nullptr;
    DCB playerPerson{};

    void SetUp() override {
        math_InitSinTable();
        model_State.caps = {1, 1, 1, 1};
        std::strcpy(model.name, "person");
        const std::vector<uint8_t> bytes = fixtures::mdl_Write(fixtures::mdl_SamplePerson("PERSON.TGA"));
        ASSERT_EQ(0, model_ReadMemory(&model, bytes.data(), bytes.size()));
        person.def = &def;
        person.model = &model;
        person.hit_points = 100;
        // The sample's sequences and maps as loose files of the working folder.
        std::vector<fixtures::PffWriterEntry> entries;
        fixtures::sample_AddAnimations(entries);
        fixtures::sample_AddPlayerAnimations(entries);
        for (const auto& e : entries) {
            std::string name = e.name;
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            ASSERT_TRUE(testutil::writeFile(name, e.data.data(), e.data.size()));
        }
        animmap_Init();
        bone_Init(kBoneMaxBones, 62.0f, anim_NextVariantCB);
        animmap_Load("soldier", kAnimMapSeed, nullptr);
        soldier = animmap_CreateInstance(&person);
        animmap_Load("player", kAnimMapSeed, nullptr);
        player = animmap_CreateInstance(&playerPerson);
        ASSERT_NE(nullptr, soldier);
        ASSERT_NE(nullptr, player);
    }
    void TearDown() override {
        animmap_Shutdown();
        model_ReleaseNode(&model);
    }

    // The person posed by the action's sequence at `phase`; each part's pivot where the pose
    // carries it (renderer axes: x to the right, y up, z ahead; the person stands at the origin).
    std::vector<std::array<float, 3>> pose(AnimInstance* instance, int32_t action, float phase) {
        std::vector<std::array<float, 3>> at;
        const SequenceRecord* seq = instance->slots[action];
        EXPECT_NE(nullptr, seq);
        if (!seq || !seq->bones) return at;
        anim_StartTrack(instance, seq->bones, ANIMTRACK_USE_FILE_FLAGS, phase);
        instance->next_track.bones = nullptr;
        instance->skeleton = instance->bones = seq->bones;
        person.anim = instance;
        MatrixF out[kPoseParts];
        organic_ComputePose(out, &person, nullptr, nullptr, nullptr);
        for (int j = 0; j < fixtures::kPersonParts; ++j) {
            const float* p = fixtures::kPersonPivots[j];
            std::array<float, 3> q{};
            for (int c = 0; c < 3; ++c)
                q[c] = p[0] * out[j].m[0][c] + p[1] * out[j].m[1][c] + p[2] * out[j].m[2][c] + out[j].m[3][c];
            at.push_back(q);
        }
        return at;
    }
};

constexpr int kHead = 14, kRightHand = 16, kLeftHand = 15, kRightAnkle = 17, kLeftAnkle = 18;

TEST_F(SampleMotion, EachActionTheCodePlaysHasASequenceOfItsOwn) {
    const char* const actions[] = {"anim_walk_forward",
                                   "anim_run_forward",
                                   "anim_idle_crouch",
                                   "anim_walk_crouch_forward",
                                   "anim_idle_prone",
                                   "anim_walk_prone_forward",
                                   "anim_climb_up",
                                   "anim_climb_down",
                                   "anim_swim_forward",
                                   "anim_swim_idle",
                                   "anim_attack",
                                   "anim_reload",
                                   "anim_grenade_1l",
                                   "anim_grenade_1r",
                                   "anim_death_bullet_torso_forward",
                                   "anim_death_bullet_head_back",
                                   "anim_death_bullet_leftfoot_left",
                                   "anim_death_grenade_right",
                                   "anim_death_fire",
                                   "anim_death_drown"};
    for (AnimInstance* map : {soldier, player})
        for (const char* name : actions) {
            const int32_t id = anim_GetIdByName(name);
            ASSERT_GE(id, 0) << name;
            const SequenceRecord* seq = map->slots[id];
            ASSERT_NE(nullptr, seq) << name;
            EXPECT_NE(map->slots[0], seq) << name << " plays the reset sequence";
            EXPECT_STRNE("failsafe.bad", seq->name) << name;
        }
}

TEST_F(SampleMotion, StancesSetTheHeadAtTheirHeightAndKeepTheBodyAboveGround) {
    const struct {
        const char* action;
        float phase;
        float headLow, headHigh;  // the head's pivot (the top of the neck), units above the feet
    } cases[] = {
        {"anim_reset", 0.0f, 1.5f, 1.7f},        {"anim_walk_forward", 0.3f, 1.45f, 1.7f},
        {"anim_run_forward", 0.3f, 1.35f, 1.7f}, {"anim_idle_crouch", 0.5f, 0.85f, 1.3f},
        {"anim_idle_prone", 0.5f, 0.1f, 0.6f},   {"anim_walk_prone_forward", 0.25f, 0.1f, 0.6f},
        {"anim_swim_forward", 0.5f, 0.1f, 0.9f}, {"anim_death_bullet_torso_forward", 0.999f, 0.0f, 0.45f},
    };
    for (const auto& c : cases) {
        const auto at = pose(soldier, anim_GetIdByName(c.action), c.phase);
        ASSERT_EQ(size_t(fixtures::kPersonParts), at.size()) << c.action;
        EXPECT_GE(at[kHead][1], c.headLow) << c.action;
        EXPECT_LE(at[kHead][1], c.headHigh) << c.action;
        for (int j = 0; j < fixtures::kPersonParts; ++j) EXPECT_GT(at[j][1], -0.05f) << c.action << " part " << j;
    }
}

TEST_F(SampleMotion, WalkingAndRunningFeetTakeTheLeadInTurn) {
    for (const char* action : {"anim_walk_forward", "anim_run_forward", "anim_walk_crouch_forward"}) {
        const int32_t id = anim_GetIdByName(action);
        const auto a = pose(soldier, id, 0.05f), b = pose(soldier, id, 0.55f);
        ASSERT_FALSE(a.empty() || b.empty()) << action;
        const float leadA = a[kRightAnkle][2] - a[kLeftAnkle][2], leadB = b[kRightAnkle][2] - b[kLeftAnkle][2];
        EXPECT_LT(leadA * leadB, 0.0f) << action << ": the same foot leads half a cycle later";
        EXPECT_GT(std::min(std::fabs(leadA), std::fabs(leadB)), 0.15f) << action;
    }
}

TEST_F(SampleMotion, HandsReachUpToClimbAndToThrowAndTheMuzzleDropsToReload) {
    const int32_t climb = anim_GetIdByName("anim_climb_up");
    for (const float phase : {0.25f, 0.75f}) {
        const auto at = pose(soldier, climb, phase);
        ASSERT_FALSE(at.empty());
        EXPECT_GT(std::max(at[kRightHand][1], at[kLeftHand][1]), at[kHead][1] + 0.1f) << phase;
    }
    const auto a = pose(soldier, climb, 0.25f), b = pose(soldier, climb, 0.75f);
    const float overA = a[kRightHand][1] - a[kLeftHand][1], overB = b[kRightHand][1] - b[kLeftHand][1];
    EXPECT_LT(overA * overB, 0.0f) << "one hand over the other, then the other";
    EXPECT_GT(std::min(std::fabs(overA), std::fabs(overB)), 0.05f);

    const auto windUp = pose(soldier, anim_GetIdByName("anim_grenade_1l"), 0.35f);
    ASSERT_FALSE(windUp.empty());
    EXPECT_GT(windUp[kLeftHand][1], windUp[kHead][1]);
    EXPECT_LT(windUp[kLeftHand][2], 0.0f) << "behind the head";

    PosRecord rest{}, reloading{};
    pose(soldier, anim_GetIdByName("anim_reset"), 0.0f);
    organic_GetLaunchPoint(&rest, &person, 1);
    pose(soldier, anim_GetIdByName("anim_reload"), 0.5f);
    organic_GetLaunchPoint(&reloading, &person, 1);
    EXPECT_LT(reloading.z, rest.z - U / 10);
}

// A person's rounds start at its eye (its position raised by the body height the sequence gives),
// and aimers look there too: between two people in the same stance, a level shot from one's eye
// meets the other's head, in both the soldiers' and the player's sequences.
TEST_F(SampleMotion, ALevelShotFromTheEyeMeetsTheHeadOfAPersonInTheSameStance) {
    const char* const actions[] = {"anim_idle",       "anim_walk_forward",      "anim_run_forward",
                                   "anim_attack",     "anim_idle_crouch",       "anim_walk_crouch_forward",
                                   "anim_idle_prone", "anim_walk_prone_forward"};
    struct KeepArrays {
        DcbArrays saved = dcb_Arrays;
        ~KeepArrays() { dcb_Arrays = saved; }
    } keep;
    dcb_Arrays.people = &person;
    dcb_Arrays.peopleCount = 1;
    person.def_index = 1;
    person.radius = 2 * U;
    for (AnimInstance* map : {soldier, player})
        for (const char* action : actions) {
            const int32_t id = anim_GetIdByName(action);
            ASSERT_FALSE(pose(map, id, 0.5f).empty()) << action;
            map->action = id;
            person.goal_id = id;
            person.orders = 0;
            AnimMotion motion{};
            anim_Update(&motion, map, &person);
            organic_SetBodyBox(&person, motion.top - motion.bottom);
            const int32_t eye = person.pos[2] + person.body_box[2];
            // From ten units ahead of the person, level, at the height of its own eye.
            const int32_t from[3] = {10 * U, 0, eye}, to[3] = {-10 * U, 0, eye};
            RoundTrace t{};
            ASSERT_TRUE(round_SetupTrace(&t, from, to));
            EXPECT_EQ(0, round_TraceBones(&t, 0)) << action << " eye " << eye / double(U);
            EXPECT_EQ(kHead, t.hitPart) << action << " eye " << eye / double(U);
        }
}

}  // namespace
