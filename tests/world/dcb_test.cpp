// The object block: indices, lookups, spawning, copying, deletion, finishing, aim points and hit
// points, and a headless harness whose digest names objects by their 1-based indices.
#include "world/dcb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "character/charattr.h"
#include "character/player.h"
#include "hud/hud.h"
#include "mission/mission.h"
#include "model_seed.h"
#include "server/server.h"
#include "world/local_person.h"
#include "world/world_state.h"

namespace {

// Definitions: 0 unused, 1 soldier (Aidata), 2 jeep, 3 hut, 4 marker, 5 effect, 6 barrel, 7 person.
struct DcbTest : ::testing::Test {
    void SetUp() override {
        itemdef_FreeAll();
        const char* kinds[][3] = {{"unused", "6", ""}, {"soldier", "3", "Aidata"}, {"jeep", "1", ""},
                                  {"hut", "5", ""},    {"marker", "4", ""},        {"effect", "8", ""},
                                  {"barrel", "6", ""}, {"civilian", "3", ""}};
        for (int i = 0; i < 8; ++i) {
            ItemDef* d = itemdef_Grow();
            std::strcpy(d->name, kinds[i][0]);
            d->id = 100 + i;
            d->category = std::atoi(kinds[i][1]);
            if (kinds[i][2][0]) d->attributes |= ITEMATTR_AIDATA;
            d->hp = 100;
        }
        ASSERT_EQ(1, dcb_AllocArrays());
        charattr_Reset();
        charattr_State.table[2].inUse = 1;
        charattr_State.table[2].cammo[1] = 101;  // class 3 in the desert: the soldier
        world_State.terrainWord = 0;
        player_Reset();
        server_SetNetworked(0);
        server_Difficulty = 0;
        missionclock_State.tick = 0;
    }
    void TearDown() override {
        dcb_FreeArrays();
        itemdef_FreeAll();
        model_SeedClear();
        localperson_State.object = nullptr;
    }
    // An object of a definition placed directly in a slot, as mission loading does.
    DCB* place(DCB* slot, int32_t defIndex, int32_t missionId = 0) {
        *slot = DCB{};
        slot->def_index = defIndex;
        slot->mission_id = missionId;
        itemdef_BindToObject(slot);
        return slot;
    }
};

TEST_F(DcbTest, ObjectIndicesCoverTheWholeBlock) {
    EXPECT_EQ(257, dcb_PersonIndex(&dcb_Arrays.items[0]));
    EXPECT_EQ(1457, dcb_PersonIndex(&dcb_Arrays.decorations[0]));
    EXPECT_EQ(2657, dcb_PersonIndex(&dcb_Arrays.markers[0]));
    EXPECT_EQ(3425, dcb_PersonIndex(&dcb_Arrays.waypoints[0]));
    EXPECT_EQ(3552, dcb_PersonIndex(&dcb_Arrays.waypoints[127]));
    EXPECT_EQ(0, dcb_PersonIndex(nullptr));
    DCB outside{};
    EXPECT_EQ(0, dcb_PersonIndex(&outside));
    for (int32_t index : {1, 256, 257, 1457, 2657, 3425, 3552})
        EXPECT_EQ(index, dcb_PersonIndex(dcb_PersonFromIndex(index)));
    EXPECT_EQ(nullptr, dcb_PersonFromIndex(0));
    EXPECT_EQ(nullptr, dcb_PersonFromIndex(3553));
    EXPECT_TRUE(dcb_IsObject(&dcb_Arrays.people[0]));
    EXPECT_TRUE(dcb_IsObject(&dcb_Arrays.decorations[1199]));
    EXPECT_FALSE(dcb_IsObject(&dcb_Arrays.markers[0]));
    EXPECT_FALSE(dcb_IsObject(reinterpret_cast<char*>(&dcb_Arrays.items[3]) + 8));
}

TEST_F(DcbTest, FindByIdSearchesArraysInOrderAndNeedsADefinition) {
    place(&dcb_Arrays.waypoints[5], 4, 77);
    EXPECT_EQ(&dcb_Arrays.waypoints[5], dcb_FindById(77));
    place(&dcb_Arrays.markers[9], 4, 77);
    EXPECT_EQ(&dcb_Arrays.markers[9], dcb_FindById(77));
    place(&dcb_Arrays.items[2], 2, 77);
    EXPECT_EQ(&dcb_Arrays.items[2], dcb_FindById(77));
    dcb_Arrays.people[0].mission_id = 77;  // no definition: never found
    EXPECT_EQ(&dcb_Arrays.items[2], dcb_FindById(77));
    EXPECT_EQ(nullptr, dcb_FindById(78));
    // An id written behind the lookup's back is still found.
    dcb_Arrays.items[2].mission_id = 78;
    EXPECT_EQ(&dcb_Arrays.items[2], dcb_FindById(78));
    EXPECT_EQ(&dcb_Arrays.markers[9], dcb_FindById(77));
}

TEST_F(DcbTest, SpawnPerson) {
    CharSelection sel{4, 2, 0, nullptr};
    DCB* p = dcb_SpawnPerson(&sel, 9, 3);
    ASSERT_EQ(&dcb_Arrays.people[0], p);
    EXPECT_EQ(p, sel.object);
    EXPECT_EQ(1, p->def_index);
    EXPECT_EQ(4, p->owner_slot);
    EXPECT_EQ(2, p->side);
    EXPECT_EQ(DCB_PLAYER_SLOT | DCB_HELD, p->flags & 0xFu);
    EXPECT_EQ(1, p->group);
    EXPECT_EQ(9, p->ammo_kind);
    EXPECT_EQ(100, p->hit_points);
    EXPECT_EQ(1, p->live);
    EXPECT_EQ(1, dcb_Arrays.peopleCount);
    ASSERT_NE(nullptr, p->person_ext);
    EXPECT_EQ(p, p->person_ext->owner);
    EXPECT_EQ(-1, p->person_ext->cur_node);

    // Character class as a sign-extended byte.
    charattr_State.table[(200 - 1) & 15].inUse = 1;
    charattr_State.table[(200 - 1) & 15].cammo[1] = 101;
    EXPECT_EQ(-56, dcb_SpawnPerson(&sel, 0, 200)->player_index);

    // Terrain 2 (arctic) uses code 12, which this class lacks: refused, nothing changed.
    world_State.terrainWord = 2;
    unsigned char before[sizeof(DCB)];  // the slot's bytes, padding included
    std::memcpy(before, &dcb_Arrays.people[2], sizeof before);
    sel.object = nullptr;
    EXPECT_EQ(nullptr, dcb_SpawnPerson(&sel, 0, 3));
    EXPECT_EQ(nullptr, sel.object);
    EXPECT_EQ(0, std::memcmp(before, &dcb_Arrays.people[2], sizeof before));
    EXPECT_EQ(2, dcb_Arrays.peopleCount);

    // A full people array: null, nothing changed.
    world_State.terrainWord = 0;
    for (int i = 2; i < DCB_PEOPLE; ++i) dcb_Arrays.people[i].def_index = 7;
    EXPECT_EQ(nullptr, dcb_SpawnPerson(&sel, 0, 3));
    EXPECT_EQ(2, dcb_Arrays.peopleCount);
}

TEST_F(DcbTest, CopyChoosesTheArrayByCategory) {
    DCB source{};
    struct Case {
        int32_t defIndex;
        DCB* expected;
    };
    const Case cases[] = {{2, &dcb_Arrays.items[0]},
                          {6, &dcb_Arrays.items[1]},
                          {3, &dcb_Arrays.decorations[0]},
                          {7, &dcb_Arrays.people[0]},
                          {4, nullptr},
                          {5, nullptr}};
    for (const Case& c : cases) {
        place(&source, c.defIndex);
        DCB* copy = dcb_CopyToPool(&source);
        EXPECT_EQ(c.expected, copy) << c.defIndex;
        if (copy) {
            EXPECT_EQ(1, copy->live);
        }
    }
    EXPECT_EQ(2, dcb_Arrays.itemCount);
    EXPECT_EQ(1, dcb_Arrays.decorationCount);
    EXPECT_EQ(0, dcb_Arrays.markerCount);
}

TEST_F(DcbTest, DeletedSlotsAreReusedByThePoolCopyOnly) {
    DCB source{};
    place(&source, 2, 5);
    DCB* a = dcb_CopyToPool(&source);
    DCB* b = dcb_CopyToPool(&source);
    ASSERT_EQ(&dcb_Arrays.items[1], b);
    dcb_Delete(a);
    EXPECT_EQ(0, a->def_index);
    EXPECT_EQ(255, a->owner_slot);
    EXPECT_EQ(257, a->slot_number);
    EXPECT_EQ(0, a->live);
    EXPECT_EQ(&dcb_Arrays.items[2], dcb_CopyToItems(&source));  // the freed slot is skipped
    EXPECT_EQ(a, dcb_CopyToPool(&source));                      // but reused here
    EXPECT_EQ(&dcb_Arrays.people[0], dcb_CopyToPeople(&source));
    DCB empty{};
    EXPECT_EQ(nullptr, dcb_CopyToItems(&empty));
    EXPECT_EQ(nullptr, dcb_CopyToPeople(&empty));
    dcb_Delete(nullptr);
}

TEST_F(DcbTest, AidataCopyGetsItsOwnExtensionOrNothing) {
    CharSelection sel{1, 1, 0, nullptr};
    DCB* p = dcb_SpawnPerson(&sel, 0, 3);
    ASSERT_NE(nullptr, p);
    p->person_ext->flags = 0x55;
    DCB* copy = dcb_CopyToPool(p);
    ASSERT_NE(nullptr, copy);
    ASSERT_NE(p->person_ext, copy->person_ext);
    EXPECT_EQ(copy, copy->person_ext->owner);
    EXPECT_EQ(0x55u, copy->person_ext->flags);

    // Every extension taken: the copy is refused and its slot left as it was.
    for (PersonExt& ext : dcb_State.personExts)
        if (!ext.owner) ext.owner = p;
    const int32_t count = dcb_Arrays.peopleCount;
    EXPECT_EQ(nullptr, dcb_CopyToPool(p));
    EXPECT_EQ(nullptr, dcb_CopyToPeople(p));
    EXPECT_EQ(0, dcb_Arrays.people[2].def_index);
    EXPECT_EQ(count, dcb_Arrays.peopleCount);
    EXPECT_EQ(nullptr, dcb_SpawnPerson(&sel, 0, 3));
}

TEST_F(DcbTest, DeleteClearsEveryReferenceAndWhatItOwns) {
    DCB* jeep = place(&dcb_Arrays.items[0], 2, 1);
    DCB* hut = place(&dcb_Arrays.decorations[0], 3, 2);
    DCB* other = place(&dcb_Arrays.items[1], 6, 3);
    dcb_Arrays.itemCount = 2;
    dcb_Arrays.decorationCount = 1;
    other->riding = other->rider = other->carried = other->parent = other->last_attacker = jeep;
    hut->rider = jeep;
    hud_Status.shownObject = jeep;
    localperson_State.object = localperson_State.viewObject = jeep;
    PersonExt* ext = dcb_AttachPersonExt(jeep);
    ASSERT_NE(nullptr, ext);
    dcb_Delete(jeep);
    EXPECT_EQ(nullptr, other->riding);
    EXPECT_EQ(nullptr, other->rider);
    EXPECT_EQ(nullptr, other->carried);
    EXPECT_EQ(nullptr, other->parent);
    EXPECT_EQ(nullptr, other->last_attacker);
    EXPECT_EQ(nullptr, hut->rider);
    EXPECT_EQ(nullptr, hud_Status.shownObject);
    EXPECT_EQ(nullptr, localperson_State.object);
    EXPECT_EQ(nullptr, localperson_State.viewObject);
    EXPECT_EQ(nullptr, ext->owner);  // back in the pool
    EXPECT_EQ(nullptr, dcb_FindById(1));
    EXPECT_EQ(hut, dcb_FindById(2));
}

// Every object link of the block and the extension pool, in one order: the five record links and
// the class-state references of each slot, then each extension's target and station object.
std::vector<DcbLink*> allDcbLinks() {
    std::vector<DcbLink*> links;
    for (int32_t i = 0; i < DCB_TOTAL; ++i) {
        DCB& o = dcb_Arrays.people[i];
        for (DcbLink* l : {&o.riding, &o.rider, &o.last_attacker, &o.parent, &o.carried}) links.push_back(l);
        for (DcbLink& l : o.class_state.refs) links.push_back(&l);
    }
    for (PersonExt& e : dcb_State.personExts) {
        links.push_back(&e.target);
        links.push_back(&e.station_object);
    }
    return links;
}

// A deletion clears exactly the links that point at the deleted object from the records up to each
// array's count (every waypoint) and from the extensions in use, whichever way the links were
// written (one by one, by copying a record, by placing a record over one) and whatever happened to
// the slots before (deleted and taken again); every other link and record stays as it was.
TEST_F(DcbTest, DeleteClearsItsReferrersAndNothingElse) {
    // Objects in every array; one barrel placed beyond the items' count, which no deletion visits.
    std::vector<DCB*> objects;
    for (int32_t i = 0; i < 6; ++i) objects.push_back(place(&dcb_Arrays.people[i], 7));
    for (int32_t i = 0; i < 10; ++i) objects.push_back(place(&dcb_Arrays.items[i], 6));
    for (int32_t i = 0; i < 6; ++i) objects.push_back(place(&dcb_Arrays.decorations[i], 3));
    for (int32_t i = 0; i < 4; ++i) objects.push_back(place(&dcb_Arrays.markers[i], 4));
    for (int32_t i = 0; i < 3; ++i) objects.push_back(place(&dcb_Arrays.waypoints[i], 4));
    DCB* beyond = place(&dcb_Arrays.items[20], 6);
    dcb_Arrays.peopleCount = 6;
    dcb_Arrays.itemCount = 10;
    dcb_Arrays.decorationCount = 6;
    dcb_Arrays.markerCount = 4;
    for (int32_t i = 0; i < 3; ++i) ASSERT_NE(nullptr, dcb_AttachPersonExt(objects[size_t(i)]));
    PersonExt* unowned = &dcb_State.personExts[5];  // not in use: no deletion visits it
    const std::vector<DcbLink*> links = allDcbLinks();
    DCB outside{};  // a record outside the block links too

    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    auto anyObject = [&]() -> DCB* { return next(8) == 0 ? nullptr : objects[next(uint32_t(objects.size()))]; };
    // Links of the objects, the one beyond the count, the unowned extension and the outside record.
    auto someLink = [&]() -> DcbLink* {
        const uint32_t pick = next(20);
        if (pick == 0) return &beyond->class_state.refs[next(CLASSREF_COUNT)];
        if (pick == 1) return next(2) ? &unowned->target : &unowned->station_object;
        if (pick == 2) return &outside.rider;
        DCB* o = objects[next(uint32_t(objects.size()))];
        switch (next(7)) {
        case 0: return &o->riding;
        case 1: return &o->rider;
        case 2: return &o->last_attacker;
        case 3: return &o->parent;
        case 4: return &o->carried;
        case 5: return o->person_ext ? &o->person_ext->target : &o->riding;
        default: return &o->class_state.refs[next(CLASSREF_COUNT)];
        }
    };

    for (int32_t step = 0; step < 3000; ++step) {
        const uint32_t op = next(10);
        if (op < 6) {
            *someLink() = anyObject();
        } else if (op == 6) {
            // Place a copy of a record over a live item: all its links change at once.
            DCB* to = objects[6 + next(10)];
            DCB copy = *objects[next(uint32_t(objects.size()))];
            copy.def_index = 6;
            copy.person_ext = nullptr;
            *to = copy;
            itemdef_BindToObject(to);
        } else {
            // Delete an item or a decoration and take its slot again with a pool copy.
            const size_t k = 6 + next(16);
            DCB* gone = objects[k];
            std::vector<DCB*> before;
            for (DcbLink* l : links) before.push_back(*l);
            const DCB outsideBefore = outside;
            const DCB beyondBefore = *beyond;
            dcb_Delete(gone);
            for (size_t i = 0; i < links.size(); ++i) {
                const DCB* owner = i < size_t(DCB_TOTAL) * 10 ? &dcb_Arrays.people[i / 10] : nullptr;
                const bool ownsExt = i >= size_t(DCB_TOTAL) * 10 &&
                                     dcb_State.personExts[(i - size_t(DCB_TOTAL) * 10) / 2].owner != nullptr;
                DCB* expected = before[i];
                if (owner == gone) expected = nullptr;  // the freed record itself
                else if (expected == gone && owner != beyond && (owner || ownsExt)) expected = nullptr;
                ASSERT_EQ(expected, links[i]->get()) << "link " << i << " at step " << step;
            }
            EXPECT_EQ(outsideBefore.rider.get(), outside.rider.get());
            EXPECT_EQ(0, std::memcmp(beyondBefore.class_state.refs, beyond->class_state.refs,
                                     sizeof beyond->class_state.refs));
            DCB source{};
            place(&source, k < 16 ? 6 : 3);
            ASSERT_EQ(gone, dcb_CopyToPool(&source)) << "the freed slot is taken again";
        }
    }
}

// Clearing before a mission load leaves the block and the extension pool as a fresh allocation
// leaves them, however the previous mission used them (creators, copies, deletions, records placed
// below the counts, waypoints).
TEST_F(DcbTest, ClearAllLeavesNothingOfTheLastMission) {
    CharSelection sel{1, 1, 0, nullptr};
    DCB* person = dcb_SpawnPerson(&sel, 0, 3);
    ASSERT_NE(nullptr, person);
    DCB source{};
    place(&source, 6, 9);
    for (int32_t i = 0; i < 40; ++i) ASSERT_NE(nullptr, dcb_CopyToPool(&source));
    place(&source, 3, 10);
    DCB* hut = dcb_CopyToPool(&source);
    ASSERT_NE(nullptr, hut);
    dcb_Delete(&dcb_Arrays.items[7]);  // a freed slot keeps its index and owner byte
    place(&dcb_Arrays.markers[0], 4, 11);
    dcb_Arrays.markerCount = 1;
    place(&dcb_Arrays.waypoints[DCB_WAYPOINTS - 1], 4, 12);
    dcb_Arrays.items[3].rider = hut;
    person->person_ext->target = hut;

    dcb_ClearAll();
    const std::vector<unsigned char> zeros(sizeof(DCB) * DCB_TOTAL, 0);
    EXPECT_EQ(0, std::memcmp(zeros.data(), dcb_Arrays.people, zeros.size()));
    const std::vector<unsigned char> noExts(sizeof dcb_State.personExts, 0);
    EXPECT_EQ(0, std::memcmp(noExts.data(), dcb_State.personExts, noExts.size()));
    EXPECT_EQ(0, dcb_Arrays.peopleCount + dcb_Arrays.itemCount + dcb_Arrays.decorationCount + dcb_Arrays.markerCount);
    EXPECT_EQ(nullptr, dcb_FindById(9));
    // The freed slots are taken in order again.
    place(&source, 6, 9);
    EXPECT_EQ(&dcb_Arrays.items[0], dcb_CopyToPool(&source));
}

TEST_F(DcbTest, HitPointsOfTheLocalPlayer) {
    DCB* p = place(&dcb_Arrays.people[0], 7);
    struct Case {
        bool local;
        int32_t networked, difficulty, expected;
    };
    const Case cases[] = {{true, 0, -1, 200}, {true, 0, 1, 50},  {true, 0, 0, 100},
                          {true, 1, -1, 100}, {true, 1, 1, 100}, {false, 0, -1, 100}};
    for (const Case& c : cases) {
        localperson_State.object = c.local ? p : nullptr;
        server_SetNetworked(c.networked);
        server_Difficulty = c.difficulty;
        p->hit_points = 1;
        dcb_RestoreHitPoints(p);
        EXPECT_EQ(c.expected, p->hit_points) << c.networked << " " << c.difficulty;
        p->hit_points = 999;
        dcb_RestoreHitPoints(p);
        EXPECT_EQ(999, p->hit_points);
        dcb_ResetHitPoints(p);
        EXPECT_EQ(c.expected, p->hit_points);
    }
    DCB bare{};
    EXPECT_EQ(0, dcb_GetMaxHitPoints(&bare));
    EXPECT_EQ(100, itemdef_Get(7)->hp);  // binding takes the plain value
}

TEST_F(DcbTest, AimPointsAndCentres) {
    DCB* p = place(&dcb_Arrays.people[0], 7);
    p->body_box[0] = 0xD000;
    p->body_box[1] = 0xD000;
    p->body_box[2] = 0x20000;
    missionclock_State.tick = 0x60;
    FixVec out{};
    EXPECT_EQ(4, dcb_GetAimPoint(&out, p));
    EXPECT_EQ(0x7000, out.x);
    EXPECT_EQ(0x7800, out.y);
    EXPECT_EQ(0x20000, out.z);
    missionclock_State.tick = 0x80;  // the lower body, wandering the other way
    dcb_GetAimPoint(&out, p);
    EXPECT_EQ(0x3400 - 0x1000, out.x);
    EXPECT_EQ(0x3400 - 0x800, out.y);
    EXPECT_EQ(0x10000, out.z);
    EXPECT_EQ(1, dcb_GetModelCentre(&out, p));
    EXPECT_EQ(0x10000, out.z);

    DCB* barrel = place(&dcb_Arrays.items[0], 6);
    barrel->pos[0] = 0x50000;
    EXPECT_EQ(3, dcb_GetAimPoint(&out, barrel));
    EXPECT_EQ(0x50000, out.x);
    EXPECT_EQ(3, dcb_GetModelCentre(&out, barrel));
    EXPECT_EQ(2, dcb_GetBoundsCentre(&out, barrel));
}

// Finishing an object with a model: bounds, radius, points and the aim at "TARGET".
TEST_F(DcbTest, SetupModelMeasuresTheModel) {
    ModelSeed m{};
    std::strcpy(m.name, "brl");
    m.min[0] = -2, m.min[1] = -1, m.min[2] = 0;
    m.max[0] = 2, m.max[1] = 1, m.max[2] = 4;
    m.radius = 3;
    m.pointCount = 2;
    std::strcpy(m.points[0].name, "look");
    m.points[0].pos[2] = 0x10000;
    std::strcpy(m.points[1].name, "TARGET");
    m.points[1].pos[0] = 0x20000;
    model_SeedAdd(m);
    ItemDef* def = itemdef_Get(6);
    std::strcpy(def->graphic, "brl");
    def->scale = 0x20000;
    def->attributes |= ITEMATTR_NOTARGET;
    dcb_EnableItemType(6);
    DCB* barrel = place(&dcb_Arrays.items[0], 6);
    barrel->pos[0] = 0x100000;
    dcb_SetupModel(barrel);
    EXPECT_EQ(2, def->targetPoint);
    EXPECT_EQ(1, def->lookPoint);
    EXPECT_EQ(0, barrel->bounds_centre[0]);
    EXPECT_EQ(0x40000, barrel->bounds_centre[2]);
    EXPECT_EQ(6 * 65536, barrel->bounds_radius);
    EXPECT_EQ(0x64000, barrel->radius);
    EXPECT_TRUE(barrel->flags & DCB_NOT_TARGETABLE);
    EXPECT_TRUE(barrel->flags & DCB_STATIC_MATRIX);  // no think
    EXPECT_EQ(0x100000, barrel->prev_pos[0]);
    FixVec out{};
    EXPECT_EQ(1, dcb_GetAimPoint(&out, barrel));
    EXPECT_EQ(0x140000, out.x);  // the point at twice its distance
    EXPECT_EQ(1, dcb_GetModelCentre(&out, barrel));
    EXPECT_EQ(0x20000, out.z);
    EXPECT_EQ(1, dcb_GetBoundsCentre(&out, barrel));
    EXPECT_EQ(0x80000, out.z);

    // No hit points: destroyed and without sub-weapon slot.
    itemdef_Get(3)->hp = 0;
    DCB* hut = place(&dcb_Arrays.decorations[0], 3);
    dcb_SetupModel(hut);
    EXPECT_EQ(0x4000000Cu, hut->flags & 0x4000000Cu);
    EXPECT_EQ(255, hut->subweapon_slot);
}

TEST_F(DcbTest, ChooseModel) {
    ModelSeed m{};
    std::strcpy(m.name, "a");
    model_SeedAdd(m);
    std::strcpy(m.name, "b");
    model_SeedAdd(m);
    std::strcpy(m.name, "c");
    model_SeedAdd(m);
    ItemDef* def = itemdef_Get(7);
    std::strcpy(def->graphic, "a");
    std::strcpy(def->husk, "b");
    std::strcpy(def->graphicenemy, "c");
    dcb_EnableItemType(7);
    DCB* p = place(&dcb_Arrays.people[1], 7);
    p->side = 1;
    EXPECT_EQ(def->models[0], dcb_ChooseModel(p));
    p->flags |= DCB_SHOW_DEAD;
    EXPECT_EQ(def->models[1], dcb_ChooseModel(p));
    DCB* me = place(&dcb_Arrays.people[0], 7);
    me->side = 2;
    localperson_State.object = me;
    EXPECT_EQ(def->models[3], dcb_ChooseModel(p));
    EXPECT_EQ(def->models[0], dcb_ChooseModel(me));
}

// Spawns, copies, finds and deletes objects and prints the block's state by object index.
std::string digest() {
    std::ostringstream out;
    auto list = [&](const char* name, DCB* first, int32_t count) {
        out << name << " " << count << ":";
        for (int32_t i = 0; i < count; ++i) {
            const DCB& o = first[i];
            out << " " << dcb_PersonIndex(&o) << "=" << o.def_index << "/" << o.mission_id << "/" << int(o.live);
            if (o.riding) out << ">" << dcb_PersonIndex(o.riding);
            if (o.slot_number) out << "#" << o.slot_number;
        }
        out << "\n";
    };
    list("people", dcb_Arrays.people, dcb_Arrays.peopleCount);
    list("items", dcb_Arrays.items, dcb_Arrays.itemCount);
    list("decorations", dcb_Arrays.decorations, dcb_Arrays.decorationCount);
    return out.str();
}

TEST_F(DcbTest, HeadlessHarnessDigest) {
    CharSelection sel{0, 1, 0, nullptr};
    DCB* soldier = dcb_SpawnPerson(&sel, 0, 3);
    soldier->mission_id = 10;
    DCB source{};
    place(&source, 2, 20);
    DCB* jeep = dcb_CopyToPool(&source);
    DCB* jeep2 = dcb_CopyToPool(&source);
    jeep2->mission_id = 21;
    soldier->riding = jeep2;
    place(&source, 3, 30);
    dcb_CopyToPool(&source);
    EXPECT_EQ(jeep2, dcb_FindById(21));
    dcb_Delete(jeep2);
    dcb_CopyToItems(jeep);
    EXPECT_EQ(
        "people 1: 1=1/10/1\n"
        "items 3: 257=2/20/1 258=0/0/0#258 259=2/20/1\n"
        "decorations 1: 1457=3/30/1\n",
        digest());
}

}  // namespace
