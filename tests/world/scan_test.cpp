// Target scan: the dead-target grace, the sensors, scoring (type 8's vehicles, type 5 and 11, the
// preferences), sight in score order past a wall, the candidate table's limit and order, and the
// designator's exclusion list.
#include <cstring>
#include <memory>

#include "box_model.h"
#include "character/cmd.h"
#include "character/player.h"
#include "mission/mission.h"
#include "units.h"
#include "weapons/ord.h"
#include "world/cheats.h"
#include "world/local_person.h"
#include "world/places.h"
#include "world/scan.h"
#include "world_fixture.h"

using namespace worldtest;
using namespace fixtures;

namespace {

// Fixture with one scanner in people slot 0 at the origin and a scan request that the tests alter
// field by field. gtest builds a new fixture object for each test, but the DCBs live in the global
// dcb_Arrays, so a test that hangs a local PersonExt on a record must take it off before it
// returns.
struct ScanTest : WorldTest {
    // A solid cube reaching U from its origin along each axis. placeObject gets the raw pointer,
    // so the fixture keeps ownership and the model outlives the wall placed with it.
    std::unique_ptr<BoxModel> wallModel =
        std::make_unique<BoxModel>(std::vector<BoxVolume>{{VOL_SOLID, {-U, -U, -U}, {U, U, U}}});
    DCB* scanner = nullptr;
    TargetScan scan{};

    void SetUp() override {
        WorldTest::SetUp();
        BoxModel::partPitch = 0;
        missionclock_State.tick = 1000;
        scanner = person(0, 0, 0);
        scanner->side = 1;
        // person() raises the count but never lowers it, so it is set to exactly 1 here; a larger
        // count from before would bring old slots into the scan.
        dcb_Arrays.peopleCount = 1;
        scan.pose = scanner->pos;
        scan.scanner = scanner;
        scan.flags = SCAN_VISUAL | SCAN_PEOPLE;
        scan.type = 1;
        scan.visualRange = 100 * U;
        // The largest 32-bit value, so in tests that leave it alone no target is lost to the
        // angle.
        scan.visualCone = 0xFFFFFFFFu;
        scan.side = 1;
    }
    // Everybody stands indoors, so sight lines see no terrain.
    DCB* person(int slot, int32_t x, int32_t y) {
        // Fills a people slot with a living enemy that the default scan finds. The radar signature
        // of 1000 lies far above the visual range of 100, so range is what limits sight unless a
        // test lowers the signature. flags is assigned, not or-ed, so placing a slot again wipes
        // marks such as DCB_DESTROYED from the previous case.
        DCB* p = placeObject(&dcb_Arrays.people[slot], kSoldier, nullptr, x, y, 0, U / 2);
        p->side = 2;
        p->hit_points = 10;
        p->radar_sig = 1000;
        p->heat_sig = 100;
        p->flags = DCB_IN_BUILDING;
        // The scan sees slots below peopleCount, so filling slot 3 raises a count of 3 or less to
        // 4.
        if (slot >= dcb_Arrays.peopleCount) dcb_Arrays.peopleCount = slot + 1;
        return p;
    }
};

// The grace limit is inclusive: dead for 16 ticks still counts, 17 does not. Hit points of 0 and
// the destroyed flag alone do not hide a target; its age since death decides.
TEST_F(ScanTest, KilledTargetStaysACandidateForSixteenTicks) {
    const struct {
        int32_t ticksDead;
        bool found;
    } cases[] = {{0, true}, {16, true}, {17, false}};
    for (const auto& c : cases) {
        DCB* t = person(1, 10 * U, 0);
        t->hit_points = 0;
        t->flags |= DCB_DESTROYED;
        t->death_tick = mission_tick - c.ticksDead;
        EXPECT_EQ(c.found ? t : nullptr, query_ScanTargets(&scan, nullptr, 0)) << c.ticksDead;
    }
}

// Each limit is tried from both sides. Sight needs a distance in whole units strictly below the
// radar signature (29 passes against 30, 30 fails) but accepts a target exactly at the visual
// range. The proximity rows use a signature of 0, which shows that this sensor does not depend on
// it.
TEST_F(ScanTest, SensorsAndSides) {
    const struct {
        uint32_t flags;
        int32_t x;  // target position (the scanner looks along +x)
        int16_t radar, side;
        uint32_t proximityCone;
        bool found;
    } cases[] = {
        {SCAN_VISUAL, 30 * U, 30, 2, 0, false},  // distance rounds to 30 whole units: not below the signature
        {SCAN_VISUAL, 29 * U, 30, 2, 0, true},
        {SCAN_VISUAL, 29 * U, 30, 0, 0, false},  // neutral
        {SCAN_VISUAL, 29 * U, 30, 1, 0, false},  // own side
        {SCAN_VISUAL | SCAN_ANY_SIDE, 29 * U, 30, 1, 0, true},
        {SCAN_PROXIMITY, -9 * U, 0, 2, 0, true},  // behind, within the proximity range of 10.0
        {SCAN_PROXIMITY | SCAN_PROXIMITY_CONE, -9 * U, 0, 2, 0x20000000, false},
        {SCAN_PROXIMITY | SCAN_PROXIMITY_CONE, 9 * U, 0, 2, 0x20000000, true},
        {SCAN_PROXIMITY, -11 * U, 0, 2, 0, false},
        {SCAN_VISUAL, 100 * U, 1000, 2, 0, true},  // at the visual range
        {SCAN_VISUAL, 101 * U, 1000, 2, 0, false},
        {SCAN_VISUAL, 103 * U, 1000, 2, 0, false},
    };
    // The same answers from the people's records and from the tick's packed copy of their places.
    for (bool copy : {false, true}) {
        for (const auto& c : cases) {
            DCB* t = person(1, c.x, 0);
            t->radar_sig = c.radar;
            t->side = static_cast<uint8_t>(c.side);
            scan.flags = c.flags | SCAN_PEOPLE;
            scan.proximityRange = 10 * U;
            scan.proximityCone = c.proximityCone;
            // The copy is a snapshot, so it has to be taken after the target's place, signature
            // and side are set; taken earlier, it would hold the previous row's target.
            if (copy) world_TakePeoplePlaces();
            EXPECT_EQ(c.found ? t : nullptr, query_ScanTargets(&scan, nullptr, 0))
                << c.flags << " " << c.x << " " << c.side << " " << copy;
            // Dropped before the next row, so that the pass with copy false reads the records and
            // the other pass starts from a new snapshot.
            world_DropPeoplePlaces();
        }
    }
}

// Starts from a target that passes and changes one condition per case, so a refusal can be put
// down to that condition. The fields a case may alter are put back either before the switch or
// after the check.
TEST_F(ScanTest, FiltersOnTargetAndScanner) {
    enum Setup {
        kPlain,
        kNoArmour,
        kOneArmour,
        kOtherGroup,
        kSameGroup,
        kOtherId,
        kUntargetable,
        kHeld,
        kRiderExcluded,
        kRiderAllowed,
        kCheatHidesPlayer,
        kGameOverHidesPlayer,
        kMutedScanner,
        kAlliedScanner
    };
    const struct {
        Setup setup;
        bool found;
    } cases[] = {
        {kPlain, true},          {kNoArmour, false},    {kOneArmour, true},         {kOtherGroup, false},
        {kSameGroup, true},      {kOtherId, false},     {kUntargetable, false},     {kHeld, false},
        {kRiderExcluded, false}, {kRiderAllowed, true}, {kCheatHidesPlayer, false}, {kGameOverHidesPlayer, false},
        {kMutedScanner, false},  {kAlliedScanner, true}};
    // The definition is shared by all objects of this kind, not owned by the target, so armour
    // changed here would reach later users; it is set to 0 again after the loop.
    ItemDef* def = itemdef_Get(kSoldier);
    PersonExt ext{};
    for (const auto& c : cases) {
        DCB* t = person(1, 10 * U, 0);
        t->group = 4;
        t->mission_id = 9;
        def->armor1 = def->armor2 = 0;
        // Zeroed words mean no filter: the plain case passes with group 4 and id 9 against words
        // of 0.
        std::memset(scanner->scan_words, 0, sizeof scanner->scan_words);
        scanner->rider = nullptr;
        scanner->person_ext = nullptr;
        scan.flags = SCAN_VISUAL | SCAN_PEOPLE;
        scan.side = 1;
        switch (c.setup) {
        // Both armour values must be -1 to rule a target out; the next case sets one of them and
        // the target is still found.
        case kNoArmour: def->armor1 = def->armor2 = -1; break;
        case kOneArmour: def->armor1 = -1; break;
        // Word 2 asks for a group and word 0, below, for a mission id. The target has group 4 and
        // id 9, so 5 and 8 refuse it while 4 lets it through.
        case kOtherGroup: scanner->scan_words[2] = 5; break;
        case kSameGroup: scanner->scan_words[2] = 4; break;
        case kOtherId: scanner->scan_words[0] = 8; break;
        case kUntargetable: t->flags |= DCB_NOT_TARGETABLE; break;
        case kHeld: t->flags |= DCB_HELD; break;
        // Being the scanner's rider excludes a target only together with SCAN_NOT_RIDER; the next
        // case leaves the flag out and finds it.
        case kRiderExcluded: scanner->rider = t, scan.flags |= SCAN_NOT_RIDER; break;
        case kRiderAllowed: scanner->rider = t; break;
        case kCheatHidesPlayer: localperson_State.object = t, cheat_State.word = 0x800; break;
        case kGameOverHidesPlayer: localperson_State.object = t, missionclock_State.gameover = 1; break;
        // With a scan side of 0 the scanner's own extension decides: flags of 0 find nothing, and
        // the 0x200 bit in the next case lets the same scan find the enemy.
        case kMutedScanner: scanner->person_ext = &ext, ext.flags = 0, scan.side = 0; break;
        case kAlliedScanner: scanner->person_ext = &ext, ext.flags = 0x200, scan.side = 0; break;
        case kPlain: break;
        }
        EXPECT_EQ(c.found ? t : nullptr, query_ScanTargets(&scan, nullptr, 0)) << c.setup;
        // These are globals; left set, they would hide the target in the cases that follow.
        localperson_State.object = nullptr;
        cheat_State.word = 0;
        missionclock_State.gameover = 0;
    }
    def->armor1 = def->armor2 = 0;
    scanner->rider = nullptr;
    scanner->person_ext = nullptr;
}

// The target is on the scanner's own side. Its 0x200 bit is not enough alone; the scan must also
// carry SCAN_ALLIED_WAIVER.
TEST_F(ScanTest, AlliedWaiverTakesAFlaggedPersonOfAnySide) {
    DCB* t = person(1, 10 * U, 0);
    t->side = 1;
    PersonExt ext{};
    ext.flags = 0x200;
    t->person_ext = &ext;
    EXPECT_EQ(nullptr, query_ScanTargets(&scan, nullptr, 0));
    scan.flags |= SCAN_ALLIED_WAIVER;
    EXPECT_EQ(t, query_ScanTargets(&scan, nullptr, 0));
    t->person_ext = nullptr;
}

TEST_F(ScanTest, TypeEightPrefersAVehicleAtTwentyOverAPersonAtFifteen) {
    DCB* man = person(1, 15 * U, 0);
    DCB* truck = placeObject(&dcb_Arrays.items[0], kJeep, nullptr, 20 * U, 0, 0, U);
    truck->side = 2;
    truck->radar_sig = 1000;
    truck->hit_points = 10;
    truck->flags = DCB_IN_BUILDING;
    // Unlike people, items have no helper here that raises the count, so without this line the
    // truck would lie outside the scanned range.
    dcb_Arrays.itemCount = 1;
    scan.flags = SCAN_VISUAL | SCAN_PEOPLE | SCAN_ITEMS;
    const struct {
        int32_t type;
        DCB* chosen;
    } cases[] = {{8, truck}, {7, man}, {1, man}};
    for (const auto& c : cases) {
        scan.type = c.type;
        EXPECT_EQ(c.chosen, query_ScanTargets(&scan, nullptr, 0)) << c.type;
    }
}

// The wall covers x from 4 to 6 units and y from -1 to 1. The line to the nearer man at (8, 0)
// runs through it. The line to (12, 6) is at y 2 to 3 over that stretch and passes beside it, so
// the scan must go on to its second-best candidate.
TEST_F(ScanTest, BestCandidateBehindAWallIsPassedOver) {
    DCB* wall = placeObject(&dcb_Arrays.decorations[0], kHut, wallModel.get(), 5 * U, 0, 0, 2 * U);
    dcb_Arrays.decorationCount = 1;
    (void)wall;
    DCB* hidden = person(1, 8 * U, 0);
    DCB* seen = person(2, 12 * U, 6 * U);
    EXPECT_EQ(seen, query_ScanTargets(&scan, nullptr, 0));
    EXPECT_EQ(0, scan.found);  // without a list nothing is counted
    // Filled with a wrong answer beforehand, so that the checks can tell entries the scan wrote or
    // cleared from ones it left alone.
    DCB* list[4] = {hidden, hidden, hidden, hidden};
    EXPECT_EQ(seen, query_ScanTargets(&scan, list, 4));
    EXPECT_EQ(1, scan.found);
    EXPECT_EQ(seen, list[0]);
    EXPECT_EQ(nullptr, list[1]);                       // cleared
    EXPECT_EQ(SCAN_VISUAL | SCAN_PEOPLE, scan.flags);  // restored
    int32_t bearing[6];
    EXPECT_EQ(0, query_IsTargetVisible(&scan, hidden, bearing));
    // Entry 2 of the bearing is the distance, and it is filled in even though the target is not
    // visible.
    EXPECT_EQ(8 * U, bearing[2]);
    EXPECT_EQ(1, query_IsTargetVisible(&scan, seen, nullptr));
    DCB* far = person(3, 150 * U, 0);  // beyond the visual range: still measured
    EXPECT_EQ(0, query_IsTargetVisible(&scan, far, bearing));
    EXPECT_EQ(150 * U, bearing[2]);
}

// Slot i stands at 131 - i units, so slot 130 is nearest at 1 and slot 1 farthest at 130. By
// distance the list runs from slot 130 down to slot 4, and slots 1 to 3 drop out although they
// were found first. With equal scores a later find does not push out an earlier one, so slots 128
// to 130 are lost instead.
TEST_F(ScanTest, TableKeepsTheBest127InOrderOfDiscoveryForEqualScores) {
    for (int i = 1; i <= 130; ++i) person(i, (131 - i) * U, 0);  // later slots are nearer
    scan.visualRange = 200 * U;
    DCB* list[128];
    scan.type = 1;
    query_ScanTargets(&scan, list, 128);
    ASSERT_EQ(127, scan.found);
    for (int k = 0; k < 127; ++k) EXPECT_EQ(&dcb_Arrays.people[130 - k], list[k]) << k;
    scan.type = 0;  // every score 0: the first 127 found, in slot order
    query_ScanTargets(&scan, list, 128);
    ASSERT_EQ(127, scan.found);
    for (int k = 0; k < 127; ++k) EXPECT_EQ(&dcb_Arrays.people[1 + k], list[k]) << k;
    // The array holds 128 entries, so this call depends on the scan cutting the length before it
    // clears or writes anything.
    query_ScanTargets(&scan, list, 500);  // the list is cut to 128
    EXPECT_EQ(127, scan.found);
}

TEST_F(ScanTest, FlareOfAPlayersAircraftHighAboveTheGroundIsIgnoredByHeatSeekers) {
    DCB* aircraft = person(1, 0, 50 * U);
    aircraft->flags |= DCB_PLAYER_SLOT;
    aircraft->side = 1;
    DCB* flare = placeObject(&dcb_Arrays.items[0], kBarrel, nullptr, 20 * U, 0, 0, U / 4);
    flare->side = 2;
    flare->heat_sig = 100;
    flare->hit_points = 1;
    flare->flags = DCB_IN_BUILDING;
    // The object's kind is a barrel; its think function and the rider link to the aircraft are
    // what make it that aircraft's flare.
    flare->think = ord_FlareMove;
    flare->rider = aircraft;
    dcb_Arrays.itemCount = 1;
    scan.flags = SCAN_HEAT | SCAN_ITEMS;
    scan.type = 11;
    scan.heatRange = 100 * U;
    scan.heatCone = 0xFFFFFFFFu;
    const struct {
        int32_t height;
        int32_t score;  // at angle 0; the reject value when ignored
    } cases[] = {{12 * U, kScanReject}, {3 * U, 100}, {8 * U, 62}};
    for (const auto& c : cases) {
        // Only the aircraft's height changes while the flare stays 20 units ahead, so the drop
        // from 100 to 62 to a refusal comes from the aircraft alone.
        aircraft->pos[2] = c.height;
        EXPECT_EQ(c.score == kScanReject ? nullptr : flare, query_ScanTargets(&scan, nullptr, 0)) << c.height;
        EXPECT_EQ(c.score, query_ScoreTarget(&scan, flare, 20 * U, 0)) << c.height;
    }
}

// Distance and angle are passed straight to the scoring, so where the objects stand does not
// matter. The first row is 0.5 * 10 * 2 = 10, the weight being 0.5 because the angle is half the
// cone. Types 10 and 12 score minus the distance and type 6 minus the angle, so nearer or better
// aligned targets come out higher.
TEST_F(ScanTest, ScoresByType) {
    DCB* t = person(1, 0, 0);
    PersonExt ext{};
    ItemDef* missileDef = itemdef_Get(kBarrel);
    DCB* missile = placeObject(&dcb_Arrays.items[0], kBarrel, nullptr, 0, 0, 0, U);
    // The missile mark belongs to the definition, not the object, so the barrel kind itself is
    // turned into one.
    missileDef->attributes |= ITEMATTR_MISSILE;
    const struct {
        int32_t type;
        DCB* target;
        int32_t distance;
        uint32_t angle, cone, targetFlags, extFlags;
        int16_t preferredGroup, group;
        int32_t score;
    } cases[] = {
        {5, t, 10 * U, 0x08000000, 0x10000000, 0, 0, 0, 0, 10},       // w 0.5, g 10, x 2 not a player
        {5, t, 10 * U, 0x08000000, 0x10000000, 0x4001, 0, 0, 0, 30},  // fired this step, player-owned
        {5, t, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, kScanReject - 1},        // saturates below the reject value
        {5, t, 10 * U, 0x10000000, 0x10000000, 0, 0, 0, 0, 0},        // at the cone's edge
        {5, t, 10 * U, 0x08000000, 0x10000000, 0, 0, 5, 6, 2},        // not the preferred group
        {1, t, 8 * U, 0, 0, 0, 0, 5, 6, -32 * U},                     // ... scores worse either sign
        {2, missile, 8 * U, 0, 0, 0, 0, 0, 0, -U / 2},
        {2, t, 8 * U, 0, 0, 0x20000, 0, 0, 0, kScanReject},  // a person in water
        {6, t, 8 * U, 0x1000, 0, 0, 0, 0, 0, -0x1000},
        {7, t, 8 * U, 0x30000000, 0, 0x20000, 0, 0, 0, -32 * U},  // wide angle, in water
        {7, t, 8 * U, 0, 0, 0, 0x10000, 0, 0, kScanReject},
        {10, t, 8 * U, 0, 0, 0, 0, 0, 0, kScanReject},
        {10, missile, 8 * U, 0, 0, 0, 0, 0, 0, -8 * U},
        {0, t, 8 * U, 0, 0, 0, 0, 0, 0, 0},
        {12, t, 8 * U, 0, 0, 0, 0, 0, 0, -8 * U},
    };
    for (const auto& c : cases) {
        c.target->flags = c.targetFlags;
        ext.flags = c.extFlags;
        c.target->person_ext = c.target == t ? &ext : nullptr;
        c.target->group = c.group;
        scanner->scan_words[3] = c.preferredGroup;
        scan.type = c.type;
        scan.proximityCone = c.cone;
        EXPECT_EQ(c.score, query_ScoreTarget(&scan, c.target, c.distance, c.angle)) << c.type << " " << c.distance;
    }
    t->person_ext = nullptr;
}

TEST_F(ScanTest, CrowdScansMatchBetweenRecordsAndCopy) {
    // Sixty people of three sides, some allied, strewn within 40 units: every scan lists the same
    // targets in the same order whether it reads the records or the copy and its grids.
    PersonExt alliedExt{};
    alliedExt.flags = 0x200;
    // A fixed seed gives the same crowd on each run, so a mismatch can be reproduced.
    uint32_t lcg = 5;
    auto next = [&lcg](int32_t range) {
        lcg = lcg * 1664525u + 1013904223u;
        // The shift drops the low bits, which repeat quickly in a generator that wraps at a power
        // of two. The result lies from -range / 2 to range / 2 - 1, so 80 units give places within
        // 40 of the scanner on each axis.
        return static_cast<int32_t>((lcg >> 8) % static_cast<uint32_t>(range)) - range / 2;
    };
    for (int i = 1; i <= 60; ++i) {
        DCB* t = person(i, next(80 * U), next(80 * U));
        t->side = static_cast<uint8_t>(i % 3);
        if (i % 7 == 0) t->person_ext = &alliedExt;
    }
    const uint32_t flagSets[] = {SCAN_VISUAL | SCAN_PROXIMITY, SCAN_VISUAL | SCAN_ANY_SIDE,
                                 SCAN_VISUAL | SCAN_PROXIMITY | SCAN_ALLIED_WAIVER};
    const int32_t ranges[] = {6 * U, 15 * U, 30 * U, 1000 * U};
    int32_t listed = 0;
    for (uint32_t flags : flagSets) {
        for (int32_t range : ranges) {
            for (int32_t yaw : {0, 0x40000000, int32_t(0xA0000000u)}) {
                scanner->yaw = yaw;
                // The low byte of 257 is 1, so a path that compared only bytes would take it for
                // side 1 and list other targets than the one comparing the whole word.
                scan.side = yaw == 0x40000000 ? 257 : 1;  // a side word no person has
                scan.flags = flags | SCAN_PEOPLE;
                scan.type = 7;
                scan.visualRange = range;
                scan.visualCone = 0x31C71C40;
                scan.proximityRange = range / 2;
                // Indexed by the copy flag: 0 holds the list read from the records, 1 the one read
                // from the copy.
                DCB* lists[2][16];
                int32_t found[2];
                for (bool copy : {false, true}) {
                    if (copy) world_TakePeoplePlaces();
                    query_ScanTargets(&scan, lists[copy], 16);
                    found[copy] = scan.found;
                    world_DropPeoplePlaces();
                }
                // Fatal on purpose: the loop below uses the first count for both lists, so unequal
                // counts would make it compare entries that one scan never filled.
                ASSERT_EQ(found[0], found[1]) << flags << " " << range << " " << yaw << " " << scan.side;
                for (int32_t k = 0; k < found[0]; ++k) EXPECT_EQ(lists[0][k], lists[1][k]) << k;
                listed += found[0];
            }
        }
    }
    // alliedExt is a local, while the people records outlive this test.
    for (int i = 1; i <= 60; ++i) dcb_Arrays.people[i].person_ext = nullptr;
    // Guards against agreement on empty lists: the 36 combinations must list more than 100 targets
    // between them.
    EXPECT_GT(listed, 100);
}

// The first candidate not yet excluded wins. When none is left, or the count is 0, the exclusion
// list is emptied and the pick starts again at the first candidate, so the last row returns a
// although its count is 0.
TEST_F(ScanTest, PickUnexcludedCyclesAndClearsWhenAllWereChosen) {
    DCB* a = person(1, U, 0);
    DCB* b = person(2, 2 * U, 0);
    DCB* const candidates[2] = {a, b};
    const struct {
        DCB* excluded[3];
        int32_t count;
        DCB* picked;
        bool cleared;
    } cases[] = {
        {{nullptr, nullptr, nullptr}, 2, a, false},
        {{a, nullptr, nullptr}, 2, b, false},
        {{b, a, nullptr}, 2, a, true},
        {{b, nullptr, nullptr}, 0, a, true},
    };
    for (const auto& c : cases) {
        // Works on a copy because the call may clear the list, and the table row is still needed
        // for the check below.
        DCB* exclusion[3] = {c.excluded[0], c.excluded[1], c.excluded[2]};
        EXPECT_EQ(c.picked, query_PickUnexcluded(nullptr, c.count, candidates, exclusion, 3));
        // The last condition keeps the first row, whose list is empty from the start, from passing
        // as cleared.
        EXPECT_EQ(c.cleared, exclusion[0] == nullptr && exclusion[1] == nullptr && c.excluded[0] != nullptr);
    }
}

}  // namespace
