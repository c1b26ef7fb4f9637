// The grids a round pass traces through: a trace in the pass finds exactly what the walk over the
// whole array finds (segments short and long, across cell borders, near the world's edge and where
// the grid wraps, objects small and wider than the grid keeps in cells), and a pass whose hits move,
// free and make objects hits what stepping every round alone over whole arrays hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "box_model.h"
#include "round_fixture.h"
#include "weapons/round_grid.h"

namespace {

using roundtest::RoundTest;

uint32_t g_gridSeed = 1;
int32_t gridRandom(int32_t range) {
    g_gridSeed = g_gridSeed * 1103515245u + 12345u;
    return static_cast<int32_t>((g_gridSeed >> 8) % static_cast<uint32_t>(range));
}
// An angle word from its high 16 bits.
int32_t gridAngle(int32_t high) { return static_cast<int32_t>(static_cast<uint32_t>(high) << 16); }
int32_t gridClamp(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

struct GridTest : RoundTest {
    // A crate (about 2.45 units from its origin to a corner), a hall that spans 8 x 8 cells and a
    // hangar wider than the grid keeps in cells; each has its -x face and its top as polygons.
    fixtures::BoxModel crate{{{1, {-U, -U, 0}, {U, U, 2 * U}}}, 3};
    fixtures::BoxModel hall{{{1, {-20 * U, -20 * U, 0}, {20 * U, 20 * U, 6 * U}}}, 3};
    fixtures::BoxModel hangar{{{1, {-90 * U, -90 * U, 0}, {90 * U, 90 * U, 9 * U}}}, 3};

    // Fills the arrays around the given centres (whole units): crates of assorted radii, halls,
    // hangars and people, some slots left free.
    void scatter(const std::vector<std::array<int64_t, 2>>& centres, int32_t span) {
        dcb_ClearAll();
        auto around = [&](int64_t c) { return gridClamp((c * 4 + gridRandom(8 * span + 1) - 4 * span) * U / 4); };
        const int32_t radii[] = {0, U / 2, 2 * U, 8 * U, 3 * U + 12345};
        for (int k = 0; k < 2; ++k) {
            DCB* array = k ? dcb_Arrays.items : dcb_Arrays.decorations;
            const int32_t count = 300;
            for (int32_t i = 0; i < count; ++i) {
                if (gridRandom(10) == 0) continue;  // a free slot
                const auto& c = centres[size_t(gridRandom(int32_t(centres.size())))];
                fixtures::BoxModel* model = i % 50 == 7 ? &hangar : i % 25 == 3 ? &hall : &crate;
                const int32_t radius = model == &hangar ? 128 * U : model == &hall ? 29 * U : radii[gridRandom(5)];
                DCB* o = fixtures::placeObject(&array[i], k ? roundtest::kItemTracer : roundtest::kItemBuilding, model,
                                               around(c[0]), around(c[1]), gridRandom(3) * U / 2, radius);
                o->hit_points = 100;
            }
            (k ? dcb_Arrays.itemCount : dcb_Arrays.decorationCount) = count;
        }
        for (int32_t i = 0; i < 120; ++i) {
            if (gridRandom(10) == 0) continue;
            const auto& c = centres[size_t(gridRandom(int32_t(centres.size())))];
            DCB* p = tallPerson(i, 0, 0, 0);
            p->pos[0] = around(c[0]);
            p->pos[1] = around(c[1]);
        }
    }
};

bool sameTrace(int32_t ra, const RoundTrace& a, int32_t rb, const RoundTrace& b) {
    return ra == rb && a.hitFlag == b.hitFlag && a.hitDistance == b.hitDistance && a.hitIndex == b.hitIndex &&
           a.hitPart == b.hitPart && a.hitPolygon == b.hitPolygon && a.hitFlags == b.hitFlags &&
           a.hitMaterial == b.hitMaterial;
}

TEST_F(GridTest, ATraceInAPassFindsWhatTheWholeArrayFinds) {
    g_gridSeed = 11;
    // Around the origin (cells of both signs), 512 units on (the same cells once the grid wraps),
    // and in the corner of the world where coordinates run out.
    const std::vector<std::array<int64_t, 2>> centres = {{0, 0}, {512, 0}, {4, -1020}, {32740, -32740}};
    scatter(centres, 40);
    struct Probe {
        RoundTrace trace;
        int32_t array;  // 0 decorations, 1 items, 2 people's bones
        int32_t bothSidesOrRadius;
        int32_t result;
    };
    std::vector<Probe> probes;
    for (int32_t n = 0; n < 6000; ++n) {
        const auto& c = centres[size_t(gridRandom(int32_t(centres.size())))];
        int32_t from[3] = {gridClamp((c[0] * 4 + gridRandom(401) - 200) * U / 4),
                           gridClamp((c[1] * 4 + gridRandom(401) - 200) * U / 4), gridRandom(4 * U)};
        if (n % 7 == 0) from[0] = gridClamp((int64_t{from[0]} >> 19) << 19);  // on a cell border
        // Lengths from an eighth of a unit to far past the grid's reach.
        const int32_t kind = gridRandom(20);
        const int64_t length = kind < 8    ? U / 8 + gridRandom(16 * U)
                               : kind < 16 ? gridRandom(64 * U)
                               : kind < 19 ? gridRandom(400) * int64_t{U}
                                           : (1000 + gridRandom(20000)) * int64_t{U};
        const int32_t heading = gridAngle(gridRandom(1 << 16)), pitch = (gridRandom(1 << 12) - (1 << 11)) * 65536;
        int32_t dir[3];
        round_Direction(dir, heading, pitch);
        if (n % 7 == 0) dir[0] = 0;  // along the border
        int32_t to[3];
        for (int a = 0; a < 3; ++a) to[a] = gridClamp(from[a] + length * dir[a] / U);
        Probe p{};
        if (!round_SetupTrace(&p.trace, from, to)) continue;
        p.trace.ignored[0] = gridRandom(4) == 0 ? &dcb_Arrays.people[gridRandom(120)] : nullptr;
        for (p.array = 0; p.array < 3; ++p.array) {
            p.bothSidesOrRadius = p.array == 2 ? (n & 1) * 6553 : n & 1;
            probes.push_back(p);
        }
    }
    auto trace = [](Probe* p) {
        DCB* array = p->array ? dcb_Arrays.items : dcb_Arrays.decorations;
        const int32_t count = p->array ? dcb_Arrays.itemCount : dcb_Arrays.decorationCount;
        p->result = p->array == 2 ? round_TraceBones(&p->trace, p->bothSidesOrRadius)
                                  : round_TraceObjects(array, count, &p->trace, p->bothSidesOrRadius);
    };
    std::vector<Probe> whole = probes;
    for (Probe& p : whole) trace(&p);
    round_GridPassBegin();
    int32_t hits = 0, mismatches = 0, wholeWalks = 0;
    int64_t listed = 0, walked = 0;
    for (size_t i = 0; i < probes.size(); ++i) {
        Probe& p = probes[i];
        if (p.array < 2) {
            DCB* array = p.array ? dcb_Arrays.items : dcb_Arrays.decorations;
            const int32_t count = p.array ? dcb_Arrays.itemCount : dcb_Arrays.decorationCount;
            const std::vector<int32_t>* near = round_GridPassNear(array, count, &p.trace, 0);
            wholeWalks += !near;
            listed += near ? static_cast<int64_t>(near->size()) : count;
            walked += count;
        }
        trace(&p);
        const Probe& w = whole[i];
        hits += w.result == 0;
        if (!sameTrace(w.result, w.trace, p.result, p.trace) && ++mismatches <= 5)
            ADD_FAILURE() << "probe " << i << " array " << p.array << ": whole " << w.result << " index "
                          << w.trace.hitIndex << " at " << w.trace.hitDistance << ", in the pass " << p.result
                          << " index " << p.trace.hitIndex << " at " << p.trace.hitDistance;
    }
    round_GridPassEnd();
    EXPECT_EQ(0, mismatches);
    EXPECT_GT(hits, 1000);          // the traces meet things
    EXPECT_GT(wholeWalks, 100);     // the longest are left to the whole walk
    EXPECT_LT(listed * 4, walked);  // and the lists are a small part of the arrays
}

// Objects whose event moves them, frees them or makes another one where later rounds fly, and rounds
// whose think drops a crate where they are (as a charge that comes to rest becomes an item); how
// often each did.
int32_t g_gridMoves = 0, g_gridFrees = 0, g_gridBreeds = 0, g_gridDrops = 0;
DCB g_gridDropped{};  // what a dropping round drops
int32_t gridMoveOnHit(DCB* o, int32_t event, int32_t) {
    if (event != OBJ_EVENT_HIT) return 0;
    ++g_gridMoves;
    o->pos[0] += 6 * U;
    o->radius += U;
    return 0;
}
int32_t gridFreeOnHit(DCB* o, int32_t event, int32_t) {
    if (event != OBJ_EVENT_HIT) return 0;
    ++g_gridFrees;
    dcb_Delete(o);
    return 0;
}
int32_t gridBreedOnHit(DCB* o, int32_t event, int32_t) {
    if (event != OBJ_EVENT_HIT) return 0;
    o->event = nullptr;
    if (DCB* copy = dcb_CopyToPool(o)) {
        ++g_gridBreeds;
        copy->pos[1] += 7 * U;
    }
    return 0;
}

void gridDropOnThink(DCB* round) {
    round->think = nullptr;
    DCB crate = g_gridDropped;
    std::memcpy(crate.pos, round->pos, sizeof crate.pos);
    crate.pos[2] = 0;
    if (dcb_CopyToPool(&crate)) ++g_gridDrops;
}

TEST_F(GridTest, APassHitsWhatSteppingEachRoundOverWholeArraysHits) {
    struct Seen {
        std::vector<RoundEvent> events;
        std::vector<int32_t> state;  // every object's slot, place, radius and hit points after the ticks
        uint32_t digest;
    };
    static std::vector<RoundEvent>* s_gridEvents = nullptr;
    auto run = [&](bool pass) {
        Seen seen;
        g_gridSeed = 23;
        g_gridMoves = g_gridFrees = g_gridBreeds = g_gridDrops = 0;
        scatter({{0, 0}, {512, 512}}, 30);
        int32_t marked = 0;
        for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
            DCB* o = &dcb_Arrays.items[i];
            if (!o->def_index || o->model != &crate.node) continue;
            const int32_t kind = marked++ % 6;
            o->event = kind == 0 ? gridMoveOnHit : kind == 1 ? gridFreeOnHit : kind == 2 ? gridBreedOnHit : nullptr;
            if (kind == 3) g_gridDropped = *o;
        }
        round_ClearAll();
        for (int32_t i = 0; i < kRoundSlots; ++i) {
            const int32_t base = i & 1 ? 512 : 0;
            PosRecord at{(base - 30 + gridRandom(60)) * U, (base - 30 + gridRandom(60)) * U,         U + gridRandom(U),
                         gridAngle(gridRandom(1 << 16)),   (gridRandom(1 << 10) - (1 << 9)) * 65536, 0};
            FireRecord f{};
            f.origin = &at;
            f.ammo = roundtest::kAmmoRifle;
            f.weaponKind = FireWeapon::kNoSpread;
            const int32_t index = round_Fire(&f);
            if (i % 16 == 5) round_GetRounds()[index].obj.think = gridDropOnThink;
        }
        s_gridEvents = &seen.events;
        round_State.eventHook = [](const RoundEvent* e) { s_gridEvents->push_back(*e); };
        for (int32_t tick = 0; tick < 4; ++tick) {
            if (pass) {
                round_TickAll();
            } else {
                for (int32_t i = 0; i < kRoundSlots; ++i)
                    if (round_InUse()[i]) round_Tick(&round_GetRounds()[i]);
            }
        }
        round_State.eventHook = nullptr;
        for (const DcbSpan& s : dcb_ObjectArrays())
            for (int32_t i = 0; i < s.count; ++i) {
                const DCB& o = s.array[i];
                seen.state.insert(seen.state.end(), {i, o.def_index, o.pos[0], o.pos[1], o.radius, o.hit_points});
            }
        seen.digest = round_Digest(0);
        return seen;
    };
    const Seen stepped = run(false), passed = run(true);
    EXPECT_GT(g_gridMoves, 0);
    EXPECT_GT(g_gridFrees, 0);
    EXPECT_GT(g_gridBreeds, 0);
    EXPECT_GT(g_gridDrops, 0);
    ASSERT_EQ(stepped.events.size(), passed.events.size());
    int32_t hits = 0;
    for (size_t i = 0; i < stepped.events.size(); ++i) {
        const RoundEvent &a = stepped.events[i], &b = passed.events[i];
        hits += a.kind == RoundEventKind::kHit && a.hitClass >= 1;
        EXPECT_TRUE(a.kind == b.kind && a.roundId == b.roundId && a.hitClass == b.hitClass && a.object == b.object &&
                    a.material == b.material && a.damage == b.damage &&
                    std::memcmp(a.position, b.position, sizeof a.position) == 0)
            << "event " << i;
    }
    EXPECT_GT(hits, 100);
    EXPECT_EQ(stepped.state, passed.state);
    EXPECT_EQ(stepped.digest, passed.digest);
}

}  // namespace
