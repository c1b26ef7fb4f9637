/*
 * Puts hand-made objects straight into the global dcb_Arrays, runs one mission start pass over
 * them and reads the results back from the same objects. The passes covered are the labels and map
 * marker kinds, the start of object effects, and the part words of building interiors. The fixture
 * sets up the text bank and the arrays for each test and releases both afterwards, so a test only
 * places its objects before it calls the pass. The interiors test also loads a model from memory
 * through a reader callback.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mem.h"
#include "engine/text.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "mission/mission.h"
#include "mission/mission_start.h"
#include "model_writer.h"
#include "scratch.h"
#include "textbank_writer.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/partwords.h"

namespace {

struct MissionObjects : ::testing::Test {
    testutil::ScratchDir dir;
    // The objective item and the barrier share id 4098 on purpose: only the 0x8000 attribute tells
    // them apart, so the label test shows that the flag outranks the item id.
    ItemDef objective{}, objectiveBuilding{}, barrier{}, ammoCrate{}, plain{};
    void SetUp() override {
        text_Reset();
        ASSERT_TRUE(fixtures::writeTextBank("game.bin", {{"Overlays",
                                                          {{"VIRAVIV71", "Blue goal"},
                                                           {"VIRAVIV72", "Red goal"},
                                                           {"VIRAVIV21", "Barrier"},
                                                           {"VIRAVIV23", "Ammo"}}}}));
        text_State.gameBank = text_LoadBank("game.bin", 4096);
        ASSERT_NE(nullptr, text_State.gameBank);
        ASSERT_EQ(1, dcb_AllocArrays());
        objective.attributes = 0x8000, objective.category = ITEM_OBJECT, objective.id = 4098;
        objectiveBuilding.attributes = 0x8000, objectiveBuilding.category = ITEM_BUILDING;
        barrier.id = 4098, barrier.category = ITEM_OBJECT;
        ammoCrate.id = 6026, ammoCrate.category = ITEM_OBJECT;
        plain.id = 5000, plain.category = ITEM_DECORATION;
    }
    void TearDown() override {
        dcb_FreeArrays();
        mem_Free(text_State.gameBank);
        text_Reset();
    }
    // Takes the next slot by raising the array's own count, so the passes see the object. The
    // pointer leads into the array and is good only until dcb_FreeArrays; the caller must stay
    // within the array's capacity.
    static DCB* place(DCB* array, int32_t* count, ItemDef* def, uint8_t side) {
        DCB* o = &array[(*count)++];
        o->def = def;
        o->def_index = 1;
        o->side = side;
        return o;
    }
};

TEST_F(MissionObjects, LabelsAndMarkerKindsFollowObjectiveFlagTeamAndItemId) {
    DCB* blue = place(dcb_Arrays.items, &dcb_Arrays.itemCount, &objective, 1);
    DCB* red = place(dcb_Arrays.items, &dcb_Arrays.itemCount, &objective, 2);
    DCB* bar = place(dcb_Arrays.items, &dcb_Arrays.itemCount, &barrier, 0);
    DCB* crate = place(dcb_Arrays.items, &dcb_Arrays.itemCount, &ammoCrate, 0);
    DCB* keptKind = place(dcb_Arrays.items, &dcb_Arrays.itemCount, &ammoCrate, 0);
    // A kind set beforehand must survive the pass: this crate keeps 7 where the one above gets 3,
    // though both receive the label.
    keptKind->map_marker_kind = 7;
    DCB* house = place(dcb_Arrays.decorations, &dcb_Arrays.decorationCount, &objectiveBuilding, 1);
    DCB* tree = place(dcb_Arrays.decorations, &dcb_Arrays.decorationCount, &plain, 0);
    std::strcpy(tree->name, "tree");
    DCB* marker = place(dcb_Arrays.markers, &dcb_Arrays.markerCount, &barrier, 0);
    // Uses the barrier definition, which gives a label in the other arrays, so an empty name here
    // can only come from the array it is in.
    DCB* soldier = place(dcb_Arrays.people, &dcb_Arrays.peopleCount, &barrier, 0);

    mission_SetObjectLabels();

    const struct {
        const DCB* o;
        const char* name;
        int kind;
    } want[] = {
        {blue, "Blue goal", 4}, {red, "Red goal", 4},   {bar, "Barrier", 0},
        {crate, "Ammo", 3},     {keptKind, "Ammo", 7},  {house, "Blue goal", 6},
        {tree, "tree", 0},      {marker, "Barrier", 0}, {soldier, "", 0},  // people are not labelled
    };
    for (const auto& w : want) {
        EXPECT_EQ(std::string(w.o->name), w.name) << w.name;
        EXPECT_EQ(w.o->map_marker_kind, w.kind) << w.name;
    }
}

TEST_F(MissionObjects, EffectsPassMakesEveryItemAndDecorationLiveButNotPeople) {
    DCB* item = place(dcb_Arrays.items, &dcb_Arrays.itemCount, &barrier, 0);
    DCB* deco = place(dcb_Arrays.decorations, &dcb_Arrays.decorationCount, &plain, 0);
    // A counted slot with no definition set, which the pass has to step over.
    DCB* unused = &dcb_Arrays.items[dcb_Arrays.itemCount++];
    DCB* person = place(dcb_Arrays.people, &dcb_Arrays.peopleCount, &plain, 0);
    mission_StartAllObjectEffects();
    EXPECT_EQ(item->live, 1);
    EXPECT_EQ(deco->live, 1);
    EXPECT_EQ(unused->live, 0);
    EXPECT_EQ(person->live, 0);
    EXPECT_EQ(item->effect, nullptr);  // no effect named: none started
    // There is no result to check; the call only has to return when given no object.
    mission_StartObjectEffects(nullptr);
}

}  // namespace

namespace {

// Global because the reader callback gets no context argument; it must be filled before model_Load
// runs.
std::vector<uint8_t> g_moBuilding;
int32_t moReadBuilding(ModelNode* node, const char*) {
    return model_ReadMemory(node, g_moBuilding.data(), g_moBuilding.size());
}

// The sample building's collision parts: a solid body (part 0), then two interior cells (parts 1 and
// 2, one kind-8 volume each). Each interior registers a part word naming the decoration and the
// part; a building without a model, a non-building and a full set of words register nothing more.
TEST_F(MissionObjects, BuildingInteriorsRegisterPartWords) {
    g_moBuilding = fixtures::mdl_Write(fixtures::mdl_SampleBuilding("BLD.TGA"));
    model_SetReader(moReadBuilding);
    model_InitSystem(0x6);
    ModelNode* model = model_Load("BUILDING", nullptr);
    ASSERT_NE(nullptr, model);
    ItemDef building{};
    building.category = ITEM_BUILDING;
    ItemDef wall{};
    wall.category = ITEM_DECORATION;
    // Starting the count at 3 puts house at index 3, bare at 4, fence at 5 and full at 6. The
    // index goes into the part word, so the expectations below depend on this order.
    dcb_Arrays.decorationCount = 3;  // slots 0 and 1 stay unused
    DCB* house = place(dcb_Arrays.decorations, &dcb_Arrays.decorationCount, &building, 0);
    house->model = model;
    DCB* bare = place(dcb_Arrays.decorations, &dcb_Arrays.decorationCount, &building, 0);
    DCB* fence = place(dcb_Arrays.decorations, &dcb_Arrays.decorationCount, &wall, 0);
    fence->model = model;
    DCB* full = place(dcb_Arrays.decorations, &dcb_Arrays.decorationCount, &building, 0);
    full->model = model;
    // Leaves exactly one free word, so the first interior still fits and the second is turned
    // away.
    for (int i = 0; i < kPartWordsMax - 1; ++i) world_AddPartWord(full, 0);

    mission_RegisterBuildingParts();

    ASSERT_EQ(2, house->part_word_count);
    EXPECT_EQ(mission_BuildingPartWord(3, 1), house->part_words[0]);
    EXPECT_EQ(mission_BuildingPartWord(3, 2), house->part_words[1]);
    // Spells out the layout apart from the helper: index 3 from bit 20 and part 2 from bit 12 give
    // 0x302000.
    EXPECT_EQ((3u << 20) | (2u << 12), house->part_words[1]);
    EXPECT_EQ(0, bare->part_word_count);
    EXPECT_EQ(0, fence->part_word_count);
    EXPECT_EQ(kPartWordsMax, full->part_word_count);
    EXPECT_EQ(mission_BuildingPartWord(6, 1), full->part_words[kPartWordsMax - 1]);
    EXPECT_EQ(-1, world_AddPartWord(full, 1));
    model_FreeAll();
    // The reader is global and TearDown does not touch it, so it is cleared here for the tests
    // that follow.
    model_SetReader(nullptr);
}

}  // namespace
