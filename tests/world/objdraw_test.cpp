// Object drawing through the visual classes: which parts each class hides, the tower piece and
// turret placements, the gun flash, the door registers, the 50-part bound of both palettes, the
// people skipped in first person, the squad marker and the crown sway.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "character/cmdact.h"
#include "gfx/ctrlreg.h"
#include "mission/mission.h"
#include "parts_model.h"
#include "render/render_state.h"
#include "render/world_pass.h"
#include "units.h"
#include "world/cam.h"
#include "world/class_fns.h"
#include "world/class_motion.h"
#include "world/classes.h"
#include "world/dcb.h"
#include "world/element.h"
#include "world/itemdef.h"
#include "world/objdraw.h"
#include "world/world_state.h"

namespace {

// A collision model whose parts carry only their pivots (16.16, world axes).
struct PivotCollision {
    // Backing bytes of the parts. The constructor stores pointers into them in cm, so this vector
    // must not be resized afterwards, and a copy of the struct would still point at the original's
    // storage.
    std::vector<std::array<uint8_t, 128>> raw;
    CollisionModel cm{};
    explicit PivotCollision(const std::vector<std::array<int32_t, 3>>& pivots) {
        raw.resize(pivots.size());
        cm.partStore.resize(pivots.size());
        for (size_t i = 0; i < pivots.size(); ++i) {
            raw[i].fill(0);
            // The pivot is three consecutive little-endian 32-bit values, so x, y and z go to
            // bytes 52, 56 and 60 of the part.
            for (int a = 0; a < 3; ++a) put_i32le(raw[i].data() + 52 + 4 * a, pivots[i][a]);
            cm.partStore[i].raw = raw[i].data();
        }
        cm.parts = cm.partStore.data();
        cm.partCount = int32_t(pivots.size());
    }
};

// Reads the global draw palette, so the answer describes the latest draw and must be taken before
// another one. The count may exceed what a draw accepts, as the 60-part case relies on.
std::vector<bool> drawHidden(int32_t parts) {
    std::vector<bool> out;
    for (int32_t i = 0; i < parts; ++i) out.push_back(objdraw_DrawHidden(objdraw_State.drawPalette[i]));
    return out;
}

// Takes whole units and scales them by U. All other fields are zero, so the object is unturned,
// unbroken, without a rider and without a husk until the test says otherwise.
DCB placed(int32_t x, int32_t y, int32_t z) {
    DCB o{};
    o.pos[0] = x * U, o.pos[1] = y * U, o.pos[2] = z * U;
    return o;
}

// Drawing reads and writes global state, so the registers, the render state and the camera are put
// into a known state around each test.
struct ObjectDraw : ::testing::Test {
    void SetUp() override {
        math_InitSinTable();
        objdraw_InitFixedMatrix1();
        objdraw_InitFixedMatrix2();
        model_CtrlRegReset();
        render_Reset();
        cam_State = CamState{};
        // Any person the camera targets in mode 0 is skipped by the skin draw, so the tests start
        // in mode 1.
        cam_State.mode = 1;
    }
    void TearDown() override {
        render_Reset();
        // Some tests preload this selector with 7 or 9, and some draws leave it as it was, so it
        // is cleared here for whatever runs next.
        model_State.frameSelectors[1] = 0;
        model_CtrlRegReset();
    }
};

// Each class gets the same object with one broken part and one part hidden for the pass, so a
// difference in the results comes from the class or from the husk.
TEST_F(ObjectDraw, EachClassHidesWhatItShould) {
    fixtures::PartsModel model(fixtures::spreadParts(4));
    ModelNode husk{};
    struct Case {
        const char* name;
        DrawFn draw;
        // With a husk the generic class shows all four parts, even the one hidden for the pass,
        // while buildings and trees go on hiding both.
        bool withHusk;
        std::vector<bool> hidden;
        // The selector is preloaded with 7, so 0 shows that the draw reset it and 7 that the draw
        // left it alone, as "pwp0" and "tgrp" do.
        int32_t selectorAfter;
    } cases[] = {
        {"gnrc", objdraw_GenericDraw, false, {false, true, true, false}, 0},
        {"gnrc husk", objdraw_GenericDraw, true, {false, false, false, false}, 0},
        {"bldg", objdraw_bldg_draw, true, {false, true, true, false}, 0},
        {"tree", objdraw_tree_draw, true, {false, true, true, false}, 0},
        {"door", objdraw_door_draw, false, {false, true, true, false}, 0},
        {"pwp0", objdraw_pwp0_draw, false, {false, false, false, false}, 7},
        {"tgrp", objdraw_tgrp_draw, false, {false, false, false, false}, 7},
    };
    for (const Case& c : cases) {
        DCB o = placed(1, 2, 3);
        o.broken_parts2 = 0x4;           // part 2 broken
        render_State.hiddenCells = 0x2;  // part 1 hidden in this pass
        o.model_husk_final = c.withHusk ? &husk : nullptr;
        model_State.frameSelectors[1] = 7;
        c.draw(&model.rm, nullptr, &o, 0);
        EXPECT_EQ(c.hidden, drawHidden(4)) << c.name;
        EXPECT_EQ(c.selectorAfter, model_State.frameSelectors[1]) << c.name;
        // Part 0 sits at the object's place in renderer axes (x = -y, y = z, z = x).
        EXPECT_FLOAT_EQ(-2.0f, objdraw_State.drawPalette[0].m[3][0]) << c.name;
        EXPECT_FLOAT_EQ(3.0f, objdraw_State.drawPalette[0].m[3][1]) << c.name;
        EXPECT_FLOAT_EQ(1.0f, objdraw_State.drawPalette[0].m[3][2]) << c.name;
    }
}

// The frame is the clock divided by the period, wrapped at the count: 14 / 5 = 2, and 20 / 5 = 4
// wraps to 0 of 4. Period 0 answers -1 for no animation, and count 0 answers frame 0. A stored
// period of -1 acts as 65535, so clock 65535 gives frame 1.
TEST_F(ObjectDraw, AnimatedMaterialsTakeTheFrameOfTheClock) {
    fixtures::PartsModel model(fixtures::spreadParts(1));
    struct Case {
        int16_t period, count;
        uint32_t clock;
        int32_t frame;
    } cases[] = {{0, 4, 100, -1}, {5, 4, 0, 0}, {5, 4, 14, 2}, {5, 4, 20, 0}, {5, 0, 20, 0}, {-1, 3, 65535, 1}};
    for (const Case& c : cases) {
        // Both values are 16-bit little-endian fields of the model's header, the period at byte 58
        // and the count at byte 34.
        put_i16le(model.rm.head + 58, c.period);
        put_i16le(model.rm.head + 34, c.count);
        EXPECT_EQ(c.frame, objdraw_FrameOf(&model.rm, c.clock)) << c.period << " " << c.clock;
    }
}

TEST_F(ObjectDraw, ATowerPieceIsDrawnAboutItsFirstSection) {
    fixtures::PartsModel model({{0, 0, 0}, {0, 2, 0}, {0, 5, 0}});
    DCB piece = placed(10, 0, 0);
    class_TowerPiece(&piece)->first = 2;
    objdraw_bldg_draw(&model.rm, nullptr, &piece, 0);
    // Part 2's pivot (5 up) lands on the piece's place: the model is drawn 5 units lower.
    EXPECT_FLOAT_EQ(-5.0f, objdraw_State.drawPalette[0].m[3][1]);
    EXPECT_FLOAT_EQ(10.0f, objdraw_State.drawPalette[0].m[3][2]);
    // Section 0 has its pivot at the origin, so nothing is taken off and the model stands at the
    // piece's own height.
    class_TowerPiece(&piece)->first = 0;
    objdraw_bldg_draw(&model.rm, nullptr, &piece, 0);
    EXPECT_FLOAT_EQ(0.0f, objdraw_State.drawPalette[0].m[3][1]);
}

TEST_F(ObjectDraw, AMannedGunTurnsItsTurretAndFlashesWhileFiring) {
    // The turret pivot: renderer (0, 1, 0.5) is world (0.5, 0, 1).
    fixtures::PartsModel model({{0, 0, 0}, {0, 1, 0.5f}, {0, 1, 0.5f}});
    PivotCollision coll({{0, 0, 0}, {U / 2, 0, U}, {U / 2, 0, U}});
    DCB gun = placed(4, 0, 0), gunner{};
    // The two links must agree: the gun counts as manned while its rider's riding field points
    // back at it. The end of the test breaks one side of this pair.
    gun.rider = &gunner;
    gunner.riding = &gun;
    gunner.yaw = 0x20000000;    // 45 degrees left of the gun
    gunner.pitch = 0x08000000;  // raised
    // The flash counter is kept between draws, so it needs a known start for the sequence below to
    // begin at 1.
    objdraw_Reset();
    std::vector<int32_t> frames;
    std::vector<bool> flashHidden;
    // Four firing draws step the counter through 1, 2, 3 and back to 1. The fifth, not firing,
    // leaves it at 1 and hides the flash, part 2.
    for (uint32_t firing : {0x800u, 0x800u, 0x800u, 0x800u, 0u}) {
        gunner.flags = firing;
        objdraw_ewpn_draw(&model.rm, nullptr, &gun, 0);
        frames.push_back(objdraw_State.flashCounter);
        flashHidden.push_back(objdraw_DrawHidden(objdraw_State.drawPalette[2]));
    }
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 1, 1}), frames);
    EXPECT_EQ((std::vector<bool>{false, false, false, false, true}), flashHidden);
    EXPECT_EQ(0, model_State.frameSelectors[1]);

    // The draw and the matrices put the turret in the same place.
    objdraw_ewpn_draw(&model.rm, nullptr, &gun, 0);
    FixMatrix drawn;
    // The draw palette uses renderer axes with the translation in its fourth row, the matrices use
    // world axes with it in the fourth column. After the conversion the two can be compared entry
    // by entry, within 64 raw, about 0.001.
    math_D3DToFixMatrix(&drawn, &objdraw_State.drawPalette[1]);
    const FixMatrix* parts = objdraw_ewpn_matrices(&coll.cm, &gun, 0);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(drawn.m[r][c], parts[1].m[r][c], 64) << r << c;
        EXPECT_NEAR(drawn.m[r][3], parts[1].m[r][3], 64) << r;
    }
    EXPECT_NE(parts[0].m[0][0], parts[1].m[0][0]);  // the turret turned away from the base
    EXPECT_EQ(4 * U, parts[0].m[0][3]);

    // The gunner left the seat: both calls notice and the turret follows the base again.
    gunner.riding = nullptr;
    parts = objdraw_ewpn_matrices(&coll.cm, &gun, 0);
    EXPECT_EQ(nullptr, gun.rider);
    // The parts are equal although their pivots differ: a part that has not turned on its own
    // shares the base's matrix, and its pivot matters once it rotates.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(parts[0].m[r][c], parts[1].m[r][c]);
}

// The object has 18 doors but the registers run from DOOR_00 to DOOR_15. Doors 16 and 17 must be
// dropped without touching other registers.
TEST_F(ObjectDraw, OnlyTheFirstSixteenDoorsDriveRegisters) {
    fixtures::PartsModel model(fixtures::spreadParts(2));
    ItemDef def{};
    def.kind.doors.numDoors = 18;
    DCB hut{};
    hut.def = &def;
    const int32_t first = 100;
    // The word holds the index of the first door's element, and door i uses element first + i,
    // here 100 to 117.
    hut.class_state.words[kDoorSlotWord] = first;
    for (int32_t i = 0; i < 18; ++i) {
        world_State.animElements[first + i] = AnimElement{};
        world_State.animElements[first + i].object = &hut;
        world_State.animElements[first + i].position = 0x1000 * (i + 1);
    }
    const int32_t after = model_CtrlRegIndex("UPL_INTENSITY");
    // The door positions are all positive, so a write by door 16 or 17 into these two registers
    // would replace the negative marks and be noticed.
    model_State.ctrlRegs[after] = -7;
    model_State.ctrlRegs[after + 1] = -8;
    objdraw_door_draw(&model.rm, nullptr, &hut, 0);
    for (int32_t i = 0; i < 16; ++i) {
        // Register names have two digits, so the doors below ten need the extra zero.
        const std::string name = (i < 10 ? "DOOR_0" : "DOOR_") + std::to_string(i);
        EXPECT_EQ(0x1000 * (i + 1), model_State.ctrlRegs[model_CtrlRegIndex(name.c_str())]) << name;
    }
    EXPECT_EQ(-7, model_State.ctrlRegs[after]);
    EXPECT_EQ(-8, model_State.ctrlRegs[after + 1]);
    // The elements are global and point at the local hut, so they must be cleared before it goes
    // out of scope.
    for (int32_t i = 0; i < 18; ++i) world_State.animElements[first + i] = AnimElement{};
}

TEST_F(ObjectDraw, ADoorsMatricesPlaceItsLeafAsTheDrawTurnsIt) {
    // The leaf, model part 1, hangs on a hinge at renderer (-0.5, 0, 0.5) and turns about the
    // vertical by the "DOOR_00" register: a quarter turn when the door is open.
    fixtures::PartsModel model({{0, 0, 0}, {-0.5f, 0, 0.5f}});
    // Two bone records of 92 bytes each. The array is contiguous, so a pointer to the first record
    // is enough to reach the second.
    std::array<std::array<uint8_t, 92>, 2> bones{};
    bones[0][4] = 255;
    bones[1][5] = 1;
    put_u32le(bones[1].data(), 0x5);
    bones[1][12] = 113;
    // The register index is stored in a single byte, so it has to stay below 256.
    bones[1][13] = uint8_t(model_CtrlRegIndex("DOOR_00"));
    put_i16le(bones[1].data() + 18, 0x1000);
    model.rm.bones = bones[0].data();
    PivotCollision coll({{0, 0, 0}, {0, U / 2, U / 2}});
    ItemDef def{};
    def.kind.doors.numDoors = 1;
    DCB hut = placed(0, 0, 0);
    hut.def = &def;
    hut.model = &model.node;
    hut.class_state.words[kDoorSlotWord] = 60;
    world_State.animElements[60] = AnimElement{};
    world_State.animElements[60].object = &hut;
    const struct {
        int32_t position;
        int32_t leafY;  // world y of the leaf's origin (renderer -x)
    } cases[] = {{0, 0}, {0x10000, U}};
    // In world axes the hinge is at x 0.5, y 0.5. The quarter turn carries that point to (0.5,
    // -0.5), so keeping the hinge in place takes a shift of (0.5, 0.5) - (0.5, -0.5) = (0, 1).
    // That is why the open leaf has y = U and x = 0.
    for (const auto& c : cases) {
        world_State.animElements[60].position = c.position;
        const FixMatrix* parts = objdraw_door_matrices(&coll.cm, &hut, 0);
        EXPECT_NEAR(c.leafY, parts[1].m[1][3], 2) << c.position;
        EXPECT_NEAR(0, parts[1].m[0][3], 2) << c.position;
        EXPECT_EQ(0, parts[0].m[1][3]) << "the body stays";
        EXPECT_FALSE(objdraw_PartHidden(parts[1]));
    }
    world_State.animElements[60] = AnimElement{};
}

TEST_F(ObjectDraw, PartsPastFiftyAreNeitherDrawnNorPlaced) {
    fixtures::PartsModel model(fixtures::spreadParts(60));
    std::vector<std::array<int32_t, 3>> pivots(60, std::array<int32_t, 3>{0, 0, 0});
    PivotCollision coll(pivots);
    DCB o = placed(1, 1, 1);
    objdraw_GenericDraw(&model.rm, nullptr, &o, 0);
    const std::vector<bool> drawn = drawHidden(60);
    // Slots 50 to 59 must read as hidden, so a draw has to mark the slots past the bound and not
    // just skip them.
    for (int32_t i = 0; i < 60; ++i) EXPECT_EQ(i >= kObjdrawParts, drawn[size_t(i)]) << i;
    using Matrices = FixMatrix* (*)(void*, DCB*, int32_t);
    // Nothing on this object is broken and it has no rider, so in all four classes the bound is
    // the one reason for a part to be hidden.
    for (Matrices fn : {Matrices(objdraw_GenericMatrices), Matrices(objdraw_bldg_matrices),
                        Matrices(objdraw_tree_matrices), Matrices(objdraw_ewpn_matrices)}) {
        const FixMatrix* parts = fn(&coll.cm, &o, 0);
        for (int32_t i = 0; i < 60; ++i) EXPECT_EQ(i >= kObjdrawParts, objdraw_PartHidden(parts[i])) << i;
    }
    // A collision model larger than the palette is served whole, its extra parts hidden.
    PivotCollision big(std::vector<std::array<int32_t, 3>>(300, std::array<int32_t, 3>{0, 0, 0}));
    const FixMatrix* parts = objdraw_GenericMatrices(&big.cm, &o, 0);
    EXPECT_FALSE(objdraw_PartHidden(parts[0]));
    EXPECT_TRUE(objdraw_PartHidden(parts[299]));
}

// Parts 0 and 2 are both marked broken, yet the building hides just part 2: its body, part 0,
// stays. The generic matrices hide neither, although the generic draw leaves broken parts out.
TEST_F(ObjectDraw, MatricesHideOnlyWhatTheClassBreaks) {
    PivotCollision coll(std::vector<std::array<int32_t, 3>>(4, std::array<int32_t, 3>{0, 0, 0}));
    DCB o = placed(1, 2, 3);
    o.broken_parts2 = 0x5;  // parts 0 and 2
    const FixMatrix* parts = objdraw_bldg_matrices(&coll.cm, &o, 0);
    EXPECT_EQ((std::vector<bool>{false, false, true, false}),
              (std::vector<bool>{objdraw_PartHidden(parts[0]), objdraw_PartHidden(parts[1]),
                                 objdraw_PartHidden(parts[2]), objdraw_PartHidden(parts[3])}));
    // The object started with a zero matrix, so its height of 3 units can only have been put there
    // by the call above.
    EXPECT_EQ(3 * U, o.matrix.m[2][3]);  // the object's matrix was rebuilt
    parts = objdraw_GenericMatrices(&coll.cm, &o, 0);
    for (int32_t i = 0; i < 4; ++i) EXPECT_FALSE(objdraw_PartHidden(parts[i]));
    // "pwp0" has no matrices: its slot answers none.
    EXPECT_EQ(nullptr, objdraw_GetMatrixFn(objdraw_PackCode("pwp0"))(&coll.cm, &o, 0));
}

TEST_F(ObjectDraw, APersonSeenFromItsOwnEyesIsNotDrawn) {
    fixtures::PartsModel model(fixtures::spreadParts(2));
    DCB p = placed(0, 0, 0);
    p.anim = reinterpret_cast<AnimInstance*>(&p);  // only tested for presence without a model
    p.ammo_kind = 5;
    // A selector of 5 shows that the draw went ahead and took the person's ammo_kind, while 9
    // shows that it returned first. In mode 0 the person is skipped when it is the camera's target
    // and drawn when the camera has none.
    struct Case {
        int32_t mode;
        bool target, hasAnim;
        int32_t selector;
    } cases[] = {{0, true, true, 9}, {1, true, true, 5}, {0, false, true, 5}, {3, true, false, 9}};
    for (const Case& c : cases) {
        cam_State.mode = c.mode;
        cam_State.target = c.target ? &p : nullptr;
        DCB who = p;
        // The camera's target is matched by address and who is a copy of p, so the target has to
        // be moved to the copy.
        if (c.target) cam_State.target = &who;
        if (!c.hasAnim) who.anim = nullptr;
        model_State.frameSelectors[1] = 9;
        objdraw_SkinDraw(&model.rm, nullptr, &who, 0);
        EXPECT_EQ(c.selector, model_State.frameSelectors[1]) << c.mode << c.target << c.hasAnim;
    }
}

// With night vision off a living member's marker is at full value, and modes 1 and 2 turn it to 0.
// A destroyed member keeps the full value in both of those modes.
TEST_F(ObjectDraw, SquadMarkersShowDeadMembersAndFollowNightVision) {
    struct Case {
        uint32_t flags;
        int32_t nightVision, value;
    } cases[] = {{0, 0, 0xFFFF}, {0, 1, 0}, {0, 2, 0}, {DCB_DESTROYED, 1, 0xFFFF}, {DCB_DESTROYED, 2, 0xFFFF}};
    for (const Case& c : cases) {
        DCB member{};
        member.flags = c.flags;
        EXPECT_EQ(c.value, objdraw_SquadMarkerRegister(&member, c.nightVision)) << c.flags << " " << c.nightVision;
    }
}

// The last argument acts as a right shift on the angles: a tree uses 2 and a group 4, so the group
// sways a quarter as far. Here the tree's y is -512 >> 2 = -128 and the group's is -32.
TEST_F(ObjectDraw, CrownsSwayOnlyUnderDownwash) {
    const int32_t origin[3] = {0, 0, 0};
    const ObjdrawSway calm = objdraw_SwayAngles(32, origin, 0, 2);
    EXPECT_EQ(0, calm.x);
    EXPECT_EQ(0, calm.y);
    EXPECT_EQ(0, calm.z);
    // Tick 32: the first wave is at three quarters of its turn (-1), the fifth at a quarter (+1),
    // the third at a whole turn (0); force 0x8000 leaves the fourth without weight.
    const ObjdrawSway tree = objdraw_SwayAngles(32, origin, 0x8000, 2);
    EXPECT_EQ((-1024 + 512) >> 2, tree.y);
    EXPECT_EQ(0, tree.z);
    const ObjdrawSway group = objdraw_SwayAngles(32, origin, 0x8000, 4);
    EXPECT_EQ(tree.y >> 2, group.y);
    // Two shifts by 2 round down just as one shift by 4 does, so the values match exactly, even
    // for negative angles.
    EXPECT_EQ(tree.x >> 2, group.x);
    // No downwash over a tree: the crown is drawn unbent.
    fixtures::PartsModel model({{0, 0, 0}, {0, 4, 0}});
    DCB tree1 = placed(3, 3, 0);
    // The crown's pivot is 4 units up, yet without any bend its matrix must equal the trunk's
    // exactly, with no rounding left over from turning about the pivot.
    objdraw_tree_draw(&model.rm, nullptr, &tree1, 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(objdraw_State.drawPalette[0].m[r][c], objdraw_State.drawPalette[1].m[r][c]);
}

}  // namespace
