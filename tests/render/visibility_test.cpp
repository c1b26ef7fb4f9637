// Visibility of the world pass: portal links, occluder choice, the occluder test at its edges, the
// cell-visibility words, and the plane stores that must never be written past.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/math.h"
#include "gfx/model.h"
#include "model_writer.h"
#include "render/render_state.h"
#include "render/visibility.h"
#include "terrain/env.h"
#include "terrain/view.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/tick.h"

namespace {

using fixtures::MdlFile;
using fixtures::MdlOccluder;

// Each ModelNode here is made with new and then filled by the model reader, so the deleter works
// in two steps: model_ReleaseNode gives up what the node holds, then delete frees the node itself.
// The order cannot be turned round, as the release needs the node alive.
struct ModelDeleter {
    void operator()(ModelNode* node) const {
        model_ReleaseNode(node);
        delete node;
    }
};
using ModelPtr = std::unique_ptr<ModelNode, ModelDeleter>;

// The model goes through the real reader: the description is written out as model file bytes and
// read back from memory. A failed read is recorded by EXPECT_EQ, since ASSERT_EQ cannot be used in
// a function that returns a value, and the node is still returned.
ModelPtr readModel(const MdlFile& file) {
    const std::vector<uint8_t> bytes = fixtures::mdl_Write(file);
    ModelPtr node(new ModelNode{});
    EXPECT_EQ(0, model_ReadMemory(node.get(), bytes.data(), bytes.size()));
    return node;
}

// A 2-unit box model with the given occluder records in place of its own.
ModelPtr boxWith(std::vector<MdlOccluder> records) {
    MdlFile f = fixtures::mdl_SampleBox(1.0f, "BOX.TGA");
    f.occluders = std::move(records);
    return readModel(f);
}

// Positions are 16.16 fixed point, and the cast truncates: 0.8 becomes 52428, a hair under 0.8 of
// a unit.
void place(DCB* o, float x, float y, float z) {
    o->pos[0] = int32_t(x * 65536), o->pos[1] = int32_t(y * 65536), o->pos[2] = int32_t(z * 65536);
    math_IdentityFix(&o->matrix);
    // The matrix's fourth column repeats the position, so the two have to be changed together when
    // an object is moved.
    for (int k = 0; k < 3; ++k) o->matrix.m[k][3] = o->pos[k];
}

// Objects live in the global dcb_Arrays and hold bare pointers to their item definitions and
// models, which the fixture owns. The models vector may grow while objects point at its models,
// because only the owning pointers move, not the nodes.
struct Visibility : ::testing::Test {
    ItemDef building{}, person{};
    std::vector<ModelPtr> models;

    void SetUp() override {
        math_InitSinTable();
        ASSERT_EQ(1, dcb_AllocArrays());
        dcb_ClearAll();
        building.category = ITEM_BUILDING;
        person.category = ITEM_PERSON;
        render_ClearPortalLinks();
        const float eye[3] = {0, 0, 0};
        render_ResetVisibility(eye);
        // 1000 units in 16.16, far beyond the farthest object placed here, at x = 110.
        env_State.viewdistance = 1000 << 16;
        dcb_State.indoorFlags = 2;  // no terrain re-test
    }
    void TearDown() override {
        // The links point at decorations, so they are dropped before the arrays that hold those
        // are freed.
        render_ClearPortalLinks();
        dcb_FreeArrays();
        view_Reset();
        dcb_Reset();
    }
    // Each building gets a model of its own, because linking rewrites the first byte of the portal
    // records inside the model; a shared model would carry one building's result over to the next.
    DCB* addBuilding(std::vector<MdlOccluder> records, float x, float y, float z) {
        models.push_back(boxWith(std::move(records)));
        DCB* b = &dcb_Arrays.decorations[dcb_Arrays.decorationCount++];
        b->def_index = 1;
        b->def = &building;
        b->model = models.back().get();
        b->radius = 4 << 16;
        place(b, x, y, z);
        return b;
    }
    DCB* addPerson(float x, float y, float z) {
        // A person borrows the first model, whichever building it belongs to; an empty box is made
        // when there is none yet. The tests place people by their radius of 1 unit, not by the
        // model's shape.
        if (models.empty() || models.front() == nullptr) models.push_back(boxWith({}));
        DCB* p = &dcb_Arrays.people[dcb_Arrays.peopleCount++];
        p->def_index = 2;
        p->def = &person;
        p->model = models.front().get();
        p->radius = 1 << 16;
        p->bounds_radius = 1 << 16;
        place(p, x, y, z);
        return p;
    }
    // A camera at the point looking along +x.
    void lookFrom(float x, float y, float z) {
        // The angles stay zero from the initialiser, which gives the +x direction. The right and
        // bottom edges are inclusive, hence 639 and 479 for a 640 by 480 view.
        ViewCamera c{};
        c.x = int32_t(x * 65536), c.y = int32_t(y * 65536), c.z = int32_t(z * 65536);
        c.viewport_width = 640, c.viewport_height = 480;
        c.right = 639, c.bottom = 479;
        c.fov = 90 << 16;
        view_SetupFrustum(&view_State.current, &c);
        view_State.currentValid = 1;
    }
};

TEST_F(Visibility, PortalsOfDifferentBuildingsLinkWithinFourFifthsOfAUnit) {
    struct Case {
        float apart;
        uint8_t cell;  // cell A of the second building's portal
        bool linked;
    };
    // The first two cases stand on either side of the distance limit. The last is well within it
    // but names cell 28, which must not link however near the portals are.
    const Case cases[] = {{0.8f, 1, true}, {0.81f, 1, false}, {0.0f, 2, true}, {0.5f, 28, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apart);
        // The objects are cleared before the models they point to are destroyed.
        dcb_ClearAll();
        models.clear();
        DCB* a = addBuilding({fixtures::mdl_QuadPortal(0, -1, 1, 0, 2, 2, 1, 0)}, 10, 0, 0);
        DCB* b = addBuilding({fixtures::mdl_QuadPortal(0, -1, 1, 0, 2, 2, c.cell, 0)}, 10, c.apart, 0);
        render_LinkPortals();
        // The first byte of a portal record tells the outcome: it stays 2 for an unlinked portal
        // and becomes 5 for a linked one.
        const uint8_t kind = c.linked ? 5 : 2;
        EXPECT_EQ(kind, a->model->occluders[0].raw[0]);
        EXPECT_EQ(c.cell < 28 ? kind : 2, b->model->occluders[0].raw[0]);
        // One joined pair makes two entries, a to b and b to a, so a walk can look it up from
        // either building.
        ASSERT_EQ(c.linked ? 2 : 0, render_State.portalLinkCount);
        EXPECT_EQ(c.linked ? 4 : 2, a->portal_flags);
        if (!c.linked) continue;
        const PortalLink& ab = render_State.portalLinks[0];
        EXPECT_EQ(a, ab.a);
        EXPECT_EQ(b, ab.b);
        EXPECT_EQ(1, ab.cellA);
        EXPECT_EQ(c.cell, ab.cellB);
        EXPECT_EQ(b, render_State.portalLinks[1].a);
        EXPECT_EQ(a, render_State.portalLinks[1].b);
    }
}

TEST_F(Visibility, PortalsOfOneBuildingNeverLink) {
    // The two portals coincide and have cells 1 and 2, a pair that does link between two buildings
    // in the test above. Only their common owner keeps them apart here.
    DCB* a = addBuilding(
        {fixtures::mdl_QuadPortal(0, -1, 1, 0, 2, 2, 1, 0), fixtures::mdl_QuadPortal(0, -1, 1, 0, 2, 2, 2, 0)}, 10, 0,
        0);
    render_LinkPortals();
    EXPECT_EQ(0, render_State.portalLinkCount);
    EXPECT_EQ(2, a->model->occluders[1].raw[0]);
}

TEST_F(Visibility, OccludersKeepTheHeaviestFourteenInGatheringOrder) {
    static Occluder records[20];
    struct Case {
        const char* name;
        std::array<int32_t, 20> weights;
        std::array<int32_t, 14> kept;  // record numbers
    };
    std::array<int32_t, 20> equal{};
    equal.fill(7);
    std::array<int32_t, 20> rising{};
    for (int i = 0; i < 20; ++i) rising[size_t(i)] = i % 2 ? 100 : i;  // odd ones heaviest, equal
    // In the mixed case the ten odd records weigh 100 each and stay in the order they were
    // gathered, 1 to 19. The four places left go to the heaviest even ones, 18, 16, 14 and 12, so
    // 0 to 10 drop out.
    const Case cases[] = {
        {"equal", equal, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {"mixed", rising, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 18, 16, 14, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        render_State.vis.occluderCount = 20;
        // The owner is null, so the choice has to be made from the weights and the order alone.
        for (int i = 0; i < 20; ++i) render_State.vis.occluders[i] = {nullptr, &records[i], c.weights[size_t(i)], 0, 0};
        render_SortOccluders();
        ASSERT_EQ(14, render_State.vis.occluderCount);
        for (int i = 0; i < 14; ++i) EXPECT_EQ(&records[c.kept[size_t(i)]], render_State.vis.occluders[i].record) << i;
    }
}

// Eye at (0, 0, 5): the top of the box occluder lies in the eye's plane, so one side plane is
// exactly z = 5 and a sphere below it can touch it exactly.
TEST_F(Visibility, ASphereTouchingASidePlaneIsBehindIt) {
    DCB* wall = addBuilding({fixtures::mdl_BoxOccluder({10, -5, -5}, {12, 5, 5})}, 0, 0, 0);
    struct Case {
        float z;
        bool hidden;
    };
    // With a radius of 1, the sphere at z = 4 reaches exactly 5 and counts as hidden, while at 4.5
    // it reaches 5.5 and shows above the wall.
    const Case cases[] = {{4.0f, true}, {3.0f, true}, {4.5f, false}, {6.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        const float eye[3] = {0, 0, 5};
        render_ResetVisibility(eye);
        render_State.vis.occluders[0] = {wall, &wall->model->occluders[0], 1, 0, 0};
        render_State.vis.occluderCount = 1;
        // Setting the count back to 0 makes addPerson fill the same entry again for each case.
        dcb_Arrays.peopleCount = 0;
        DCB* p = addPerson(20, 0, c.z);
        DrawListEntry entry{};
        entry.object = p;
        EXPECT_EQ(c.hidden ? 1 : 0, render_TOC(&entry));
        // A hidden entry also loses its object, so a caller must not read the object after a
        // non-zero result.
        EXPECT_EQ(c.hidden ? nullptr : p, entry.object);
    }
}

TEST_F(Visibility, APortalFrustumKeepsASphereExactlyMinusRFromItsPlane) {
    const float plane[1][4] = {{0, 1, 0, 0}};
    struct Case {
        float y;
        bool hidden;
    };
    // The plane is y = 0 with its inner side towards +y. At y = -1 the distance equals minus the
    // radius and the sphere is kept; at -1.01 it lies wholly outside.
    const Case cases[] = {{-1.0f, false}, {-1.01f, true}, {3.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        const float eye[3] = {0, 0, 0};
        render_ResetVisibility(eye);
        render_State.vis.eyeInBuilding = 1;
        // The one frustum covers plane 0 alone, the plane copied in on the next line.
        render_State.vis.frustums[0] = {0, 1};
        std::memcpy(render_State.vis.frustumPlanes[0], plane[0], sizeof plane[0]);
        render_State.vis.frustumCount = 1;
        render_State.vis.frustumPlaneCount = 1;
        dcb_Arrays.peopleCount = 0;
        DrawListEntry entry{};
        entry.object = addPerson(20, c.y, 0);
        EXPECT_EQ(c.hidden ? 1 : 0, render_TOC(&entry));
    }
    // Inside a building with no view out, everything outside is hidden.
    render_State.vis.frustumCount = 0;
    // A person at y = 0 would pass the frustum used above, so it is the missing frustum that hides
    // this one.
    DrawListEntry entry{};
    entry.object = addPerson(20, 0, 0);
    EXPECT_EQ(1, render_TOC(&entry));
}

TEST_F(Visibility, CellWordsWithTheEyeOutsideEveryBuilding) {
    lookFrom(0, 0, 1);
    // The order of adding matters: the words below are read by index, 0 for this building, 1 for
    // the one with only a portal, 2 for the one with a screen.
    DCB* plain = addBuilding({}, 30, -10, 0);
    DCB* portal = addBuilding({fixtures::mdl_QuadPortal(-1, -1, 1, 0, 2, 2, 1, 0)}, 30, 10, 0);
    MdlOccluder screen = fixtures::mdl_BoxOccluder({-1, -3, 0}, {-0.5f, 3, 4});
    screen.kind = 1;
    DCB* withOpenings = addBuilding({screen, fixtures::mdl_QuadPortal(-1.5f, -1, 1, 0, 2, 2, 3, 0, -1)}, 20, 0, 0);
    render_LinkPortals();
    render_BuildVisibility();
    ASSERT_EQ(3, render_State.vis.buildingCount);
    EXPECT_EQ(1u, render_VisibilityWord(0));
    EXPECT_EQ(uint32_t(VIS_ALL_CELLS), render_VisibilityWord(1));
    // The screen's building was walked from outside: its portal shows cell 3.
    const uint32_t w = render_VisibilityWord(2);
    // The two top bits are tested apart from the cell bits, which start at bit 0 for the outside.
    EXPECT_EQ(0xC0000000u, w & 0xC0000000u);
    EXPECT_TRUE(w & (1u << 3));
    EXPECT_TRUE(render_IsCellVisible(portal, 27));
    EXPECT_FALSE(render_IsCellVisible(plain, 1));
    EXPECT_FALSE(render_IsCellVisible(plain, 28));
    EXPECT_TRUE(render_IsCellVisible(withOpenings, 3));
    EXPECT_TRUE(render_IsCellVisible(&dcb_Arrays.people[0], 5));  // not a decoration
}

TEST_F(Visibility, APersonBehindAnOccluderIsHiddenAndOneBesideItIsNot) {
    lookFrom(0, 0, 1);
    addBuilding({fixtures::mdl_BoxOccluder({-1, -4, 0}, {1, 4, 6})}, 20, 0, 0);
    // Seen from the eye, the wall's shadow at x = 40 reaches about 8 units to each side. The first
    // person, at y = 0, lies inside it; the second, at y = 30, is clear of it but still within the
    // 90 degree view, so both are gathered.
    DCB* behind = addPerson(40, 0, 1);
    DCB* beside = addPerson(40, 30, 1);
    render_BuildVisibility();
    ASSERT_EQ(1, render_State.vis.occluderCount);
    ASSERT_EQ(2, render_State.vis.peopleCount);
    std::vector<DCB*> drawn;
    for (int32_t i = 0; i < render_State.vis.peopleCount; ++i)
        if (!render_TOC(&render_State.vis.people[i])) drawn.push_back(render_State.vis.people[i].object);
    EXPECT_EQ(std::vector<DCB*>{beside}, drawn);
    EXPECT_NE(nullptr, behind);
}

TEST_F(Visibility, FullPlaneStoresAreNeverWrittenPast) {
    lookFrom(0, 0, 1);
    // A kind-1 building whose one cell has 30 portals in front and 30 behind.
    std::vector<MdlOccluder> records;
    MdlOccluder screen = fixtures::mdl_BoxOccluder({-1, -3, 0}, {-0.5f, 3, 4});
    screen.kind = 1;
    records.push_back(screen);
    for (int i = 0; i < 30; ++i) {
        records.push_back(fixtures::mdl_QuadPortal(-1.5f, -1, 1, 0, 2, 2, 3, 0, -1));
        records.push_back(fixtures::mdl_QuadPortal(1.5f, -1, 1, 0, 2, 2, 3, 0, 1));
    }
    addBuilding(records, 20, 0, 0);
    render_BuildVisibility();
    // Each front portal leads into cell 3 and out through all 30 back ones: 900 views of five
    // planes each, more than the planes store holds.
    EXPECT_LT(render_State.vis.viewthruCount, int32_t(VIS_GLOBAL_VIEWS));
    EXPECT_LE(render_State.vis.viewthruPlaneCount, int32_t(VIS_GLOBAL_PLANES));
    // Fewer than VIS_PORTAL_PLANES places may be left, which proves that the walk really reached
    // the end of the store and the bound above was put to the test.
    EXPECT_GT(render_State.vis.viewthruPlaneCount, int32_t(VIS_GLOBAL_PLANES) - VIS_PORTAL_PLANES);
}

TEST_F(Visibility, FromInsideACellOnlyWhatTheDoorFramesIsSeen) {
    // The sample building at x = 100: door (-x wall of cell 1) spans y -1..1, z -4..-1.
    models.push_back(readModel(fixtures::mdl_SampleBuilding("W.TGA")));
    DCB* b = &dcb_Arrays.decorations[dcb_Arrays.decorationCount++];
    b->def_index = 1, b->def = &building, b->model = models.back().get(), b->radius = 8 << 16;
    place(b, 100, 0, 0);
    const float eye[3] = {98, 0, -2.5f};
    render_ResetVisibility(eye);
    render_State.vis.eyeInBuilding = 1;
    // The plane keeps points with x up to 98: x = 80 gives 18, in front, and x = 110 gives -12,
    // behind the eye.
    const float ahead[1][4] = {{-1, 0, 0, 98}};  // looking along -x
    // The walk has a fixed order: begin it for the building, run render_VPT from the start cell,
    // then read the result. The frustum it leaves behind is what render_TOC tests the people
    // against below.
    render_BeginWalk(b, 1, false, false, false);
    render_VPT(1, ahead, 1);
    EXPECT_EQ(0x3u, render_WalkResult());  // cell 1 and the outside (cell 0)
    ASSERT_EQ(1, render_State.vis.frustumCount);
    EXPECT_EQ(0, render_State.vis.exitPortal);
    struct Case {
        float x, y, z;
        bool hidden;
    };
    // In turn: straight out through the door, too far to the side, too high, and behind the eye.
    const Case cases[] = {{80, 0, -2.5f, false}, {80, 30, -2.5f, true}, {80, 0, 20, true}, {110, 0, -2.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        dcb_Arrays.peopleCount = 0;
        DrawListEntry entry{};
        entry.object = addPerson(c.x, c.y, c.z);
        EXPECT_EQ(c.hidden ? 1 : 0, render_TOC(&entry));
    }
}

TEST_F(Visibility, AWalkStopsBelowElevenPortals) {
    // Two portals in one plane, 1 -> 2 and 2 -> 1, both facing away from the eye: each step of
    // the walk passes into the other cell, for ever but for the depth limit.
    DCB* b = addBuilding(
        {fixtures::mdl_QuadPortal(0, -1, 1, 0, 2, 3, 1, 2, 1), fixtures::mdl_QuadPortal(0, -1, 1, 0, 2, 3, 2, 1, 1)},
        10, 0, 0);
    const float eye[3] = {0, 0, 1};
    render_ResetVisibility(eye);
    const float ahead[1][4] = {{1, 0, 0, 0}};
    render_BeginWalk(b, 1, false, false, false);
    // That this call returns at all is part of the test.
    EXPECT_EQ(0, render_VPT(1, ahead, 1));
    // Bits 1 and 2 are the two cells; bit 0 stays clear because no portal here leads outside.
    EXPECT_EQ(0x6u, render_WalkResult());
}

}  // namespace
