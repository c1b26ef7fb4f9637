// Action names, animation maps, sequence files and playback, and the pose they give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "anim_writer.h"
#include "model_seed.h"
#include "scratch.h"
#include "world/animmap.h"
#include "world/bone.h"
#include "world/bonefile.h"
#include "world/classes.h"
#include "world/dcb.h"

namespace {

using fixtures::AdmLine;
using fixtures::BadRoot;
using fixtures::BadSpec;

// Checks the animation code from file to pose. Most tests write small sequence files (.bad) and a
// map (.adm) that ties action names to them, start the registry, bind a person to the map and then
// step anim_Play or anim_Update, reading the instance after each step. The file tests break one
// field of a valid sequence at a time, and the pose tests compare evaluated matrices with angles
// worked out from the keys. The registry is global, so AnimTest shuts it down after each test.
void writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(testutil::writeFile(name, bytes.data(), bytes.size()));
}
void writeBad(const std::string& name, const BadSpec& layout) { writeBytes(name, fixtures::badFile(layout)); }
BadSpec swing(uint32_t frames = 30, bool loop = true, const BadRoot& root = {}) {
    return fixtures::badSwing(3, frames, 15, loop, 90.0f, root);
}

// The people are members of the fixture, so they still exist when TearDown shuts the registry
// down. That order matters because instances hold a pointer to their owner.
struct AnimTest : ::testing::Test {
    testutil::ScratchDir dir;
    DCB people[3]{};
    void SetUp() override { anim_Reset(); }
    void TearDown() override { animmap_Shutdown(); }
    // Writes the sequences, the map and (optionally) the fallback, starts the registry and binds
    // a person to the map.
    AnimInstance* bind(DCB* person, const std::string& map, bool fallback = true) {
        // Without this file a map has to provide slot 0 itself, or no instance is made. It is
        // written before the registry starts.
        if (fallback) writeBad("failsafe.bad", swing());
        animmap_Init();
        animmap_Load(map.c_str(), kAnimMapSeed, nullptr);
        return animmap_CreateInstance(person);
    }
    // Every sequence gets the same swing clip under its own name, so tests tell them apart by name
    // only. An entry starting with '/' is a comment mark and gets no file, but names after it do:
    // if such a name fails to play, the comment is the reason and not a missing file.
    void writeMap(const std::string& name, const std::vector<AdmLine>& lines, bool scrambled = false) {
        for (const AdmLine& l : lines)
            for (const std::string& s : l.sequences)
                if (s[0] != '/') writeBad(s + ".bad", swing());
        writeBytes(name + ".adm", fixtures::admFile(lines, scrambled));
    }
};

// Looking up a name ignores case but needs the "anim_" prefix, and null or unknown names give -1.
// The way back drops the prefix and covers fewer ids: "anim_jump_start" is found as 114, yet 114
// is shown as "?unlisted?".
TEST(AnimNames, IdsAndDisplayNames) {
    const struct {
        const char* name;
        int32_t id;
    } ids[] = {
        {"ANIM_WALK_FORWARD", 44},
        {"anim_walk_forward", 44},
        {"anim_walk", -1},
        {"", -1},
        {nullptr, -1},
        {"anim_wpn_fire", 3},
        {"anim_walk_crouch_backleft", 57},
        {"anim_death_bullet_head_back", 188},
        {"anim_crawl_die", 245},
        {"anim_reset", 0},
        {"anim_stop", 119},
        {"anim_death_bullet_hip_forward", 178},
        {"anim_wpn_switchrank", 9},
        {"anim_idle_12", 12},
        {"anim_jump_start", 114},
        {"walk_forward", -1},
    };
    // The null row is replaced in the message because streaming a null char pointer is undefined.
    for (const auto& c : ids) EXPECT_EQ(c.id, anim_GetIdByName(c.name)) << (c.name ? c.name : "null");
    const struct {
        int32_t id;
        const char* name;
    } names[] = {
        {13, "?unlisted?"},  {0, "reset"},        {44, "walk_forward"},
        {245, "crawl_die"},  {114, "?unlisted?"}, {188, "death_bullet_head_back"},
        {150, "?unlisted?"}, {-1, "?unlisted?"},  {119, "stop"},
    };
    for (const auto& c : names) EXPECT_STREQ(c.name, anim_GetName(c.id)) << c.id;
}

TEST_F(AnimTest, VariantsPlayNewestFirstAndCommentsEndTheLine) {
    writeMap("soldier", {{"anim_reset", {"r"}}, {"anim_idle", {"a", "b", "/", "c"}}}, true);
    AnimInstance* inst = bind(&people[0], "soldier.mdl");
    ASSERT_NE(nullptr, inst);
    std::vector<std::string> played;
    for (int i = 0; i < 3; ++i) {
        // Each call moves on to the next variant and wraps around: b, a, then b again. The c after
        // the slash never joins the ring.
        anim_Play(inst, 1);
        played.push_back(inst->sequence->name);
    }
    EXPECT_EQ((std::vector<std::string>{"b.bad", "a.bad", "b.bad"}), played);
    EXPECT_STREQ("r.bad", inst->slots[77]->name);  // unnamed actions play slot 0
    EXPECT_STREQ("soldier.adm", animmap_Registry()->first_map->name);
}

TEST_F(AnimTest, ResetLinesKeepTheLastSequenceInSlotZero) {
    writeMap("m", {{"anim_reset", {"a", "b"}}});
    AnimInstance* inst = bind(&people[0], "m");
    ASSERT_NE(nullptr, inst);
    EXPECT_STREQ("b.bad", inst->slots[0]->name);
    // Slot 0 ends up as a ring of one that holds the last sequence of the line, while the slots of
    // actions the map does not name get the first one, as slot 5 shows.
    EXPECT_EQ(inst->slots[0], inst->slots[0]->next);
    EXPECT_STREQ("a.bad", inst->slots[5]->name);
    EXPECT_STREQ("b.bad", inst->sequence->name);
}

TEST_F(AnimTest, SharedSequencesAndMapsLoadOnce) {
    writeMap("one", {{"anim_reset", {"r"}}, {"anim_walk_forward", {"walk"}}});
    writeMap("two", {{"anim_reset", {"walk"}}});
    AnimInstance* a = bind(&people[0], "one");
    animmap_Load("two", kAnimMapSeed, nullptr);
    AnimInstance* b = animmap_CreateInstance(&people[1]);
    ASSERT_TRUE(a && b);
    // The two maps keep separate sequence records for "walk" but share the bone data behind them,
    // so freeing or changing that data would affect both.
    EXPECT_NE(a->slots[44], b->slots[0]);
    EXPECT_EQ(a->slots[44]->bones, b->slots[0]->bones);
    // a second person of the first model: the same map, a second instance
    AnimInstance* found = nullptr;
    // Loading a map again returns 1 and hands back the instance already bound to it. A further
    // person gets an instance of their own, but the slot table is the same one.
    EXPECT_EQ(1, animmap_Load("one", kAnimMapSeed, &found));
    EXPECT_EQ(a, found);
    AnimInstance* c = animmap_CreateInstance(&people[2]);
    ASSERT_NE(nullptr, c);
    EXPECT_NE(a, c);
    EXPECT_EQ(a->slots, c->slots);
    EXPECT_EQ(&people[2], c->owner);
    animmap_FreeInstance(&people[2]);
    EXPECT_EQ(nullptr, people[2].anim);
}

TEST_F(AnimTest, MissingMapsAndSlotZeroFallBack) {
    // no map file: the fallback in every slot
    AnimInstance* inst = bind(&people[0], "nomap");
    ASSERT_NE(nullptr, inst);
    EXPECT_STREQ("failsafe.bad", inst->sequence->name);
    EXPECT_STREQ("failsafe.bad", inst->slots[200]->name);
    // a map without "anim_reset": slot 0 takes the fallback, the named action keeps its own
    writeMap("noreset", {{"anim_walk_forward", {"walk"}}});
    animmap_Load("noreset", kAnimMapSeed, nullptr);
    AnimInstance* other = animmap_CreateInstance(&people[1]);
    ASSERT_NE(nullptr, other);
    EXPECT_STREQ("failsafe.bad", other->slots[0]->name);
    EXPECT_STREQ("walk.bad", other->slots[44]->name);
    // anim_Play with action 0 (or an id out of range) changes nothing
    const AnimInstance before = *other;
    // The whole instance is compared byte by byte, so even a restarted track or a changed fade
    // counter would fail here.
    anim_Play(other, 0);
    anim_Play(other, 300);
    EXPECT_EQ(0, std::memcmp(&before, other, sizeof before));
}

TEST_F(AnimTest, WithoutFallbackObjectsStayUnanimated) {
    writeMap("noreset", {{"anim_walk_forward", {"walk"}}});
    EXPECT_EQ(nullptr, bind(&people[0], "nomap", false));
    EXPECT_EQ(nullptr, people[0].anim);
    animmap_Load("noreset", kAnimMapSeed, nullptr);
    // The walk sequence exists, but slot 0 has neither an "anim_reset" line nor the fallback to
    // fill it, so no instance is made.
    EXPECT_EQ(nullptr, animmap_CreateInstance(&people[1]));
    // names beyond 63 characters are cut (extension included) and terminated
    writeMap(std::string(59, 'x'), {{"anim_reset", {"r"}}});
    const std::string longName(200, 'x');
    // 59 letters and the four of ".adm" make 63 characters. The name of 200 letters is therefore
    // cut to 59 before the extension is added, and finds the file written above.
    EXPECT_EQ(1, animmap_Load(longName.c_str(), kAnimMapSeed, nullptr));
    const std::string kept = animmap_Registry()->first_map->name;
    EXPECT_EQ(std::string(59, 'x'), kept.substr(0, 59));
    EXPECT_EQ(".adm", kept.substr(59));
}

TEST_F(AnimTest, RateEndAndRootConversion) {
    BadRoot root;
    root.dx = 1.0f;
    root.dz = 0.25f;
    root.bottom = 0.5f;
    root.top = 1.75f;
    root.events = 0x21;
    writeBad("once.bad", swing(30, false, root));
    writeBytes("m.adm", fixtures::admFile({{"anim_reset", {"once"}}}, false));
    AnimInstance* inst = bind(&people[0], "m");
    ASSERT_NE(nullptr, inst);
    // The rate is the share of the sequence played per update: 15 frames a second at 62 updates a
    // second, over 30 frames. That is about 0.0081, so a full pass takes 124 updates.
    EXPECT_FLOAT_EQ(15.0f / 62.0f / 30.0f, inst->track.rate);

    AnimMotion m;
    anim_Update(&m, inst, &people[0]);
    // Movement and heights are scaled differently here: dx turns 1.0 into 32768 and dz turns 0.25
    // into 8192, but bottom turns 0.5 into 32768.
    EXPECT_EQ(32768, m.dx);
    EXPECT_EQ(32768, m.bottom);
    EXPECT_EQ(122880, m.top);
    EXPECT_EQ(8192, m.dz);  // no previous bottom: the sample's own
    EXPECT_EQ(0x21u, anim_State.lastEvents);
    anim_Update(&m, inst, &people[0]);
    EXPECT_EQ(0, m.dz);  // then the change of bottom
    // 200 updates run well past the 124 of one pass. A sequence that does not loop stops just
    // short of 1 and gives no more movement or events, but its last bottom still applies.
    for (int i = 0; i < 200; ++i) anim_Update(&m, inst, &people[0]);
    EXPECT_FLOAT_EQ(0.99999f, inst->track.phase);
    EXPECT_TRUE(inst->track.flags & ANIMTRACK_ENDED);
    EXPECT_EQ(0, m.dx);
    EXPECT_EQ(0u, anim_State.lastEvents);
    EXPECT_EQ(32768, m.bottom);
    // a climbing request takes dz from the sample again, which an ended track no longer gives
    people[0].goal_id = 300;  // out of range: no request
    anim_Update(&m, inst, &people[0]);
    EXPECT_EQ(0, inst->action);
}

TEST_F(AnimTest, FadeLengthsQueuedActionsAndVariantWraps) {
    writeMap("m", {{"anim_reset", {"r"}},
                   {"anim_walk_forward", {"walk"}},
                   {"anim_run_forward", {"run"}},
                   {"anim_idle", {"i1", "i2"}},
                   {"anim_reload", {"reload"}}});
    AnimInstance* inst = bind(&people[0], "m");
    ASSERT_NE(nullptr, inst);
    AnimMotion m;
    const struct {
        uint32_t flags;
        int32_t from, to, fade;
    } fades[] = {
        {0, 44, 36, 13},
        {DCB_PLAYER_SLOT, 44, 36, 9},
        {0, 36, 75, 9},
        {0, 75, 44, 13},
    };
    for (const auto& c : fades) {
        people[0].flags = c.flags;
        people[0].goal_id = c.from;
        // Twenty updates let the longest fade, 13, run out, so the next one is measured from a
        // settled action.
        for (int i = 0; i < 20; ++i) anim_Update(&m, inst, &people[0]);
        people[0].goal_id = c.to;
        anim_Update(&m, inst, &people[0]);
        // The update that starts a fade also takes its first step, hence one less than the full
        // length. The same change from 44 to 36 takes 13 updates, or 9 with the player flag.
        EXPECT_EQ(c.fade - 1, inst->fade_left) << c.from << " to " << c.to;
        EXPECT_EQ(c.to, inst->action);
    }
    // a queued action waits until the looping walk has played to its end
    people[0].flags = 0;
    people[0].goal_id = 44;
    for (int i = 0; i < 20; ++i) anim_Update(&m, inst, &people[0]);
    people[0].orders = 75;
    anim_Update(&m, inst, &people[0]);
    EXPECT_TRUE(inst->track.flags & ANIMTRACK_HOLD);
    int steps = 0;
    // The cap of 500 keeps the test from hanging if the queued action is never released. On
    // release orders goes to 0 and goal_id takes the action, which starts playing one update
    // later.
    while (people[0].orders && steps < 500) {
        anim_Update(&m, inst, &people[0]);
        ++steps;
    }
    // The walk has already used some 22 of its 124 updates when the count begins, so the bound is
    // 100 and not a full cycle.
    EXPECT_GT(steps, 100);  // about one 124-update cycle
    EXPECT_EQ(75, people[0].goal_id);
    anim_Update(&m, inst, &people[0]);
    EXPECT_EQ(75, inst->action);
    // a looping action of two variants changes variant at each wrap, over 8 updates
    people[0].goal_id = 1;
    for (int i = 0; i < 20; ++i) anim_Update(&m, inst, &people[0]);
    const SequenceRecord* first = inst->sequence;
    int wrapped = 0;
    // 150 updates are enough to meet one wrap. The fade length is read in the very update that
    // changes the sequence and is still the full 8 there, unlike the action changes above.
    for (int i = 0; i < 150 && !wrapped; ++i) {
        anim_Update(&m, inst, &people[0]);
        if (inst->sequence != first) wrapped = inst->fade_left;
    }
    EXPECT_EQ(8, wrapped);
}

TEST_F(AnimTest, SizeLimitAndHostileFiles) {
    std::vector<uint8_t> bytes = fixtures::badFile(swing());
    // Padding after the valid data does no harm: 500000 bytes load, and a single byte more is
    // refused.
    bytes.resize(500000);
    writeBytes("big.bad", bytes);
    BonesData* ok = bonefile_LoadBonesFile("big.bad");
    EXPECT_NE(nullptr, ok);
    bonefile_Free(ok);
    bytes.push_back(0);
    writeBytes("big.bad", bytes);
    EXPECT_EQ(nullptr, bonefile_LoadBonesFile("big.bad"));
    EXPECT_EQ(nullptr, bonefile_LoadBonesFile("missing.bad"));

    using P = std::pair<uint32_t, uint32_t>;
    const std::vector<uint8_t> good = fixtures::badFile(swing());
    // The layout the patches count on: a header of 80 bytes, three bone records of 100 bytes each,
    // then the tracks at 380. So 80 + 100 + 44 is a field of the second bone.
    const uint32_t tracks = 80 + 300;
    const struct {
        const char* what;
        std::vector<P> patches;
    } cases[] = {
        {"65 bones", {{fixtures::BAD_AT_BONES, 65}}},
        {"no frames", {{fixtures::BAD_AT_FRAMES, 0}}},
        {"no frames per sample", {{fixtures::BAD_AT_PER_SAMPLE, 0}}},
        {"short root table", {{fixtures::BAD_AT_FRAMES, 3000}}},
        {"bones beyond the end", {{fixtures::BAD_AT_BONE_OFFSET, 0xFFFFFF00u}}},
        {"tracks beyond the end", {{fixtures::BAD_AT_TRACK_OFFSET, static_cast<uint32_t>(good.size() - 4)}}},
        {"frame table too long", {{fixtures::BAD_AT_FRAME_COUNT, 0x20000000u}}},
        {"no intervals", {{tracks, 0}}},
        {"keys beyond the end", {{tracks + 8, static_cast<uint32_t>(good.size() - 8)}}},
        {"part slot 64", {{80 + 32, 64u << 24}}},
        {"parent inside a record", {{80 + 100 + 44, 81}}},
        {"positions missing", {{fixtures::BAD_AT_FLAGS, 3}}},
    };
    // Each row is a pair of byte offset and 32-bit value put over an otherwise valid file, so a
    // refusal can be traced to that one field. A parent is stored as a byte offset: 80 would be
    // the first record, 81 falls inside it.
    for (const auto& c : cases) {
        BadSpec layout = swing();
        layout.patches = c.patches;
        const std::vector<uint8_t> file = fixtures::badFile(layout);
        EXPECT_EQ(nullptr, bonefile_ParseBones(file.data(), file.size(), "x.bad")) << c.what;
    }
    // The unpatched file must parse, or the refusals above would prove nothing. Parents come out
    // as bone indexes, with -1 for the root.
    BonesData* parsed = bonefile_ParseBones(good.data(), good.size(), "x.bad");
    ASSERT_NE(nullptr, parsed);
    EXPECT_STREQ("BONE1", parsed->bones[1].name);
    EXPECT_EQ(0, parsed->bones[1].parent);
    EXPECT_EQ(-1, parsed->bones[0].parent);
    bonefile_Free(parsed);
}

TEST_F(AnimTest, PoseFollowsTheKeysAndUndrivenPartsAreIdentity) {
    writeMap("m", {{"anim_reset", {"r"}}});
    AnimInstance* inst = bind(&people[0], "m");
    ASSERT_NE(nullptr, inst);
    inst->track.phase = 0.5f;  // 45 degrees about z
    MatrixF pose[64];
    bone_EvalPose(inst, pose);
    const float c = std::cos(3.14159265f / 4), s = std::sin(3.14159265f / 4);
    const float rz[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};  // transpose of the key's rotation
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(rz[i][j], pose[0].m[i][j], 1e-5) << i << j;

    MatrixF parts[64];
    const AnimModelPart table[4] = {{{0, 0, 0}, -1}, {{1, 0, 0}, 0}, {{2, 0, 0}, 1}, {{0, 0, 1}, 0}};
    // The result counts the bones, 3, and not the 4 parts of the table. Part 3 has its pivot on
    // the z axis, which part 0's turn leaves in place, so the expected matrix has no translation.
    EXPECT_EQ(3, anim_EvalPoseMatrices(inst, parts, table, 4));
    // part 3 no bone drives: identity with its pivot carried by part 0
    const float part3[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(part3[i][j], parts[3].m[i][j], 1e-5);
    for (int i = 10; i < 64; ++i) EXPECT_EQ(1.0f, parts[i].m[2][2]);
    // part 1 turns about its pivot: part 0's rotation applied to (1,0,0) then less its own turn
    EXPECT_NEAR(parts[1].m[0][0], c, 1e-5);
}

// Turns about z blend by their angles: every bone of rigs that do and do not fill whole groups
// of four gets the angle of its own keys, through each track's interval and the cross-fade (all
// arcs wide enough to be slerped, not blended linearly). A bone whose intervals end before the
// frame keeps the rotation it had.
TEST(AnimPose, CrossFadeTurnsEachBoneByItsBlendedAngle) {
    // Needed here because this test has no fixture and never starts the registry.
    bone_Init(kBoneMaxBones, 62.0f, nullptr);
    const float kDeg = 3.14159265f / 180.0f;
    // Bone b turns from 0 to sign x (60 + 5 b) degrees over the sequence (3 x 10 frames); the
    // last bone's one interval covers the first 10 frames only.
    auto full = [&](int32_t b, float sign) { return sign * (60.0f + 5.0f * static_cast<float>(b)) * kDeg; };
    // Builds a rig whose bones each turn by a different angle, so a mix-up between bones shows.
    // Bone 2 turns 70 degrees in all, and its key at one third stands at 23.3. The quaternion
    // takes half of each angle. A negative sign gives the opposite turn for the second track.
    auto rig = [&](int32_t bones, float sign) {
        BadSpec layout = fixtures::badSwing(bones, 30, 15, true, 0.0f, BadRoot{});
        for (int32_t b = 0; b < bones; ++b) {
            auto key = [&](float part) {
                const float half = part * full(b, sign) / 2;
                return fixtures::BadQuat{0, 0, std::sin(half), std::cos(half)};
            };
            auto& bone = layout.bones[static_cast<size_t>(b)];
            bone.durations = {10, 10, 10};
            bone.keys = {key(0), key(1.0f / 3), key(2.0f / 3), key(1)};
            // One interval needs two keys. The bone makes its whole turn in frames 0 to 10 and has
            // no keys for the remaining 20.
            if (b == bones - 1 && bones > 1) bone.durations = {10}, bone.keys = {key(0), key(1)};
        }
        const std::vector<uint8_t> bytes = fixtures::badFile(layout);
        return bonefile_ParseBones(bytes.data(), bytes.size(), "rig.bad");
    };
    auto angleOf = [](const MatrixF& m) { return std::atan2(m.m[1][0], m.m[0][0]); };
    const struct {
        int32_t bones;
        float weight;
    } cases[] = {{1, 0.4f}, {4, 0.0f}, {5, 0.4f}, {7, 1.0f}, {9, 0.75f}};
    // The counts 1, 5, 7 and 9 leave a group of four partly filled and 4 fills it exactly; the
    // weights 0 and 1 cover both ends of the fade.
    for (const auto& c : cases) {
        BonesData* walk = rig(c.bones, 1.0f);
        BonesData* run = rig(c.bones, -1.0f);
        ASSERT_NE(nullptr, walk);
        ASSERT_NE(nullptr, run);
        AnimInstance inst{};
        anim_ResetInstance(&inst, &inst);
        inst.skeleton = walk;
        inst.bones = walk;
        MatrixF pose[kBoneMaxBones];
        const int32_t last = c.bones - 1;
        anim_StartTrack(&inst, walk, ANIMTRACK_USE_FILE_FLAGS, 0.25f);  // every bone covered
        bone_EvalPose(&inst, pose);
        // Phase 0.25 is frame 7.5 of 30. For the short last bone that is 0.75 of its turn, for a
        // single bone with the full keys only 0.25. The pose has to be evaluated here so that the
        // bone has a rotation to keep later.
        const float lastBefore = (c.bones > 1 ? 0.75f : 0.25f) * full(last, 1.0f);
        EXPECT_NEAR(lastBefore, angleOf(pose[last]), 1e-5f) << c.bones;

        inst.track.phase = 0.5f;
        anim_CrossFadeTo(&inst, run, 13, ANIMTRACK_USE_FILE_FLAGS);
        // Weight and phase are set by hand after the fade has been started, which puts the blend
        // at a known point without stepping updates.
        inst.fade_weight = c.weight;
        inst.next_track.phase = 0.6f;
        bone_EvalPose(&inst, pose);
        for (int32_t b = 0; b < c.bones; ++b) {
            // Bone 0 with weight 0.4: the first track gives 30 degrees and the second -36, so the
            // blend is 30 + 0.4 * (-66) = 3.6. The last bone is past its keys on both tracks
            // (frames 15 and 18), so no weight moves it; with five bones it stays at 0.75 * 80 =
            // 60.
            float from = 0.5f * full(b, 1.0f), to = 0.6f * full(b, -1.0f);
            if (b == last && c.bones > 1) from = to = lastBefore;  // both tracks past its keys
            EXPECT_NEAR(from + c.weight * (to - from), angleOf(pose[b]), 2e-5f) << c.bones << " bones, bone " << b;
            EXPECT_NEAR(1.0f, pose[b].m[2][2], 1e-6f);
        }
        bonefile_Free(walk);
        bonefile_Free(run);
    }
}

}  // namespace

namespace {

TEST_F(AnimTest, BoneRenderClassKeepsBfstLevels) {
    ModelSeed m{};
    std::strcpy(m.name, "RIGGED");
    m.levelCount = 3;
    m.levelTags[0] = objdraw_PackCode("gnrc");
    m.levelTags[1] = objdraw_PackCode("bfst");
    m.levelTags[2] = objdraw_PackCode("tree");
    model_SeedClear();
    model_SeedAdd(m);
    int32_t now = 0;
    ModelNode* model = model_Load("RIGGED", &now);
    ASSERT_NE(nullptr, model);
    // Called once before the registry exists and once after, so the change of tags is tied to the
    // registry. The "gnrc" and "tree" levels then become "bone", "bfst" keeps its tag, and the
    // model takes the matrix function of the bone class.
    anim_SetBoneRenderClass(model);  // no registry: nothing changes
    EXPECT_EQ(objdraw_PackCode("gnrc"), model_LevelTag(model, 0));
    animmap_Init();
    anim_SetBoneRenderClass(model);
    EXPECT_EQ(objdraw_PackCode("bone"), model_LevelTag(model, 0));
    EXPECT_EQ(objdraw_PackCode("bfst"), model_LevelTag(model, 1));
    EXPECT_EQ(objdraw_PackCode("bone"), model_LevelTag(model, 2));
    EXPECT_EQ(objdraw_GetMatrixFn(objdraw_PackCode("bone")), model_GetMatricesFn(model));
    // The seeds are global, so they are removed again for the tests that follow.
    model_SeedClear();
}

}  // namespace
