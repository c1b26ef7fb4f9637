// Emitters and live effects: capacity, emission timing, burst fans, child emission at death,
// stopping versus removing, directions, and the guarded arithmetic of odd definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "particles/pfx.h"
#include "ptl_writer.h"

namespace {

constexpr float kDt = 0.016f;

struct Log {
    std::vector<std::string> lines;
    static int hook(_ParticleManager*, int code, void* data, void* user) {
        if (code == 5) static_cast<Log*>(user)->lines.push_back(static_cast<const char*>(data));
        return 1;
    }
};

// A definition with the defaults, changed by `edit`, owned by the test.
std::unique_ptr<ParticleDef> makeDef(_ParticleManager& m, const char* id, void (*edit)(ParticleDefData&)) {
    auto d = std::make_unique<ParticleDef>(&m);
    ParticleDefData::SetDefaults(&d->data);
    std::strncpy(d->data.id, id, sizeof d->data.id - 1);
    if (edit) edit(d->data);
    d->emitter_class = m.FindEmitterClass(d->data.flags, d->data.move);
    return d;
}

// An emitter of `def` listed in `system` (the system deletes it) and initialised there.
ParticleEmitter* startEmitter(_ParticleManager& m, ParticleSystem& system, ParticleDef* def, int selfEmitting,
                              const float dir[3] = nullptr) {
    ParticleEmitter* e = ParticleEmitter::Create(&m, def);
    system.emitters.Append(e);
    EmitterSpawn spawn{};
    if (dir) std::memcpy(spawn.direction, dir, sizeof spawn.direction);
    spawn.emission = selfEmitting;
    spawn.count_scale = 1.0f;
    e->Init(spawn, &system);
    return e;
}

TEST(ParticleEmitter, CapacityAndEmission) {
    struct Case {
        const char* name;
        void (*edit)(ParticleDefData&);
        int capacity;
        int emitted;  // particles that became live over the whole run
    };
    const Case cases[] = {
        {"age 0 adds nothing", [](ParticleDefData& d) { d.age = 0; }, 1, 0},
        {"maxoverride caps the block", [](ParticleDefData& d) { d.emit_maxoverride = 5, d.emit_rate = 100; }, 5, -1},
        {"rate 10 dur 2 age 1", [](ParticleDefData& d) { d.emit_rate = 10, d.emit_dur = 2, d.age = 1; }, 11, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        particle_SeedRandom(7);
        _ParticleManager m;
        Log log;
        m.SetCallback(Log::hook, &log);
        auto def = makeDef(m, "p", c.edit);
        ParticleSystem system(&m);
        ParticleEmitter* e = startEmitter(m, system, def.get(), 1);
        EXPECT_EQ(e->max_particles, c.capacity);
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines[0], "SYSTEM: p Alloced mem for " + std::to_string(c.capacity) + " particles");
        std::vector<int> bornAt;  // the step of every particle added
        int steps = 0, alive = 1;
        while (alive && steps < 2000) {
            int before = e->count;
            uint8_t seq0 = e->sequence;
            alive = e->Update(kDt);
            EXPECT_LE(e->count, e->max_particles);
            int added = 0;
            for (int k = 0; k < e->count; ++k) added += uint8_t(e->At(k)->seq - seq0) < uint8_t(e->sequence - seq0);
            for (int k = 0; k < added; ++k) bornAt.push_back(steps);
            EXPECT_LE(e->count, before + added);
            ++steps;
        }
        if (c.emitted >= 0) {
            EXPECT_EQ(int(bornAt.size()), c.emitted);
        }
        if (c.emitted == 0) {
            EXPECT_EQ(e->peak, 0);
        }
        if (c.capacity == 5) {
            EXPECT_EQ(e->peak, 5);
        }
        if (c.emitted == 20) {
            // One every 0.1 s: 6 or 7 steps of 16 ms apart, the first in the first step.
            EXPECT_EQ(bornAt[0], 0);
            for (size_t k = 1; k < bornAt.size(); ++k) {
                int gap = bornAt[k] - bornAt[k - 1];
                EXPECT_TRUE(gap == 6 || gap == 7) << k << " gap " << gap;
            }
            EXPECT_EQ(e->peak, 11);  // 1 s of life at 10 a second, plus the one dying in that step
        }
    }
}

TEST(ParticleEmitter, BurstFansAroundTheAxis) {
    particle_SeedRandom(3);
    _ParticleManager m;
    auto def = makeDef(m, "b", [](ParticleDefData& d) {
        d.emit_burst = 3;
        d.flags = PTL_BURSTDISTRIBUTE;
        d.spread = d.spread_skip = 90;  // every velocity lies in the plane across the axis
        d.speed = 1;
    });
    ParticleSystem system(&m);
    ParticleEmitter* e = startEmitter(m, system, def.get(), 1);
    e->Update(kDt);
    ASSERT_GE(e->count, 3);
    const float two_pi = 6.2831853f;
    float a0 = std::atan2(e->At(0)->vel[0], e->At(0)->vel[2]);
    for (int k = 1; k < 3; ++k) {
        float a = std::atan2(e->At(k)->vel[0], e->At(k)->vel[2]) - a0;
        a = std::fmod(a + 2 * two_pi, two_pi);
        EXPECT_NEAR(a * 360 / two_pi, 120.0f * k, 0.01f);
        EXPECT_NEAR(e->At(k)->vel[1], 0.0f, 1e-5f);
    }
}

TEST(ParticleEmitter, ChildrenAppearWhenAParticleDies) {
    particle_SeedRandom(11);
    _ParticleManager m;
    auto child = makeDef(m, "c", [](ParticleDefData& d) { d.emit_burst = 4, d.age = 1; });
    auto parent = makeDef(m, "p", [](ParticleDefData& d) {
        d.flags = PTL_ONMYDEATH;
        d.age = 0.1f;
        d.emit_maxoverride = 1;
        d.has_child = 1;
    });
    parent->child = child.get();
    ParticleSystem system(&m);
    ParticleEmitter* e = startEmitter(m, system, parent.get(), 0);
    ASSERT_NE(e->child, nullptr);
    EXPECT_EQ(system.emitters.Count(), 2);
    EXPECT_EQ(e->child->driven, 1);
    EXPECT_EQ(e->child->max_particles, 12);  // 3 for one parent particle, times the burst of 4
    const float at[3] = {0, 5, 0}, up[3] = {0, 1, 0};
    system.EmitOne(at, up);  // the child emitter is driven: only the parent spawns
    ASSERT_EQ(e->count, 1);
    EXPECT_EQ(e->child->count, 0);
    int steps = 0;
    while (e->count > 0 && steps < 100) {
        e->Update(kDt);
        e->child->Update(kDt);
        if (e->count > 0) {
            EXPECT_EQ(e->child->count, 0) << steps;
        }
        ++steps;
    }
    EXPECT_EQ(steps, 7);  // 0.1 s of life: dies in its seventh step
    EXPECT_EQ(e->child->count, 4);
}

TEST(ParticleSystem, StopEmittingLetsParticlesFinishRemoveAllEndsAtOnce) {
    for (int remove = 0; remove < 2; ++remove) {
        particle_SeedRandom(5);
        _ParticleManager m;
        std::string text = fixtures::makePtl(
            {{"particledef",
              {{"id", {"a"}, {}}, {"flags", {"FOREVEREMIT"}, {}}, {"emit_rate", {"20"}, {}}, {"age", {"0.5"}, {}}}},
             {"effectdef", {{"id", {"fx"}, {}}, {"pdefs", {"a"}, {}}}}});
        m.LoadBuffer(text.data(), int32_t(text.size()), "s");
        m.ResolveAll();
        const float pos[3] = {0, 0, 0}, dir[3] = {0, 1, 0};
        ParticleSystem* s = m.CreateSystem(m.FindEffectDef("fx"), pos, dir, 1);
        ASSERT_NE(s, nullptr);
        for (int i = 0; i < 20; ++i) m.Update(kDt);
        auto* e = static_cast<ParticleEmitter*>(s->emitters.First()->data);
        EXPECT_GT(e->count, 0);
        if (remove) {
            s->RemoveAllEmitters();
            m.Update(kDt);
            EXPECT_EQ(m.GetSystemCount(), 0);
            continue;
        }
        s->StopEmitting();
        m.Update(kDt);
        EXPECT_EQ(m.GetSystemCount(), 1);  // its particles live on
        int steps = 1;
        while (m.GetSystemCount() > 0 && steps < 200) m.Update(kDt), ++steps;
        EXPECT_EQ(m.GetSystemCount(), 0);
        EXPECT_GE(steps, 25);  // about 0.5 s of remaining life
        EXPECT_LE(steps, 33);
    }
}

TEST(ParticleEmitter, DirectionsAndOddDefinitions) {
    _ParticleManager m;
    auto def = makeDef(m, "d", [](ParticleDefData& d) { d.emit_rate = 0; });
    ParticleSystem system(&m);
    ParticleEmitter* e = startEmitter(m, system, def.get(), 1);
    // Rate 0: no emission, finite interval, no particle block needed beyond one.
    EXPECT_EQ(e->emissions_left, 0);
    EXPECT_TRUE(std::isfinite(e->interval));
    EXPECT_EQ(e->Update(kDt), 0);

    float out[3];
    const float zero[3] = {0, 0, 0}, alongZ[3] = {0, 0, 1}, alongX[3] = {2, 0, 0};
    e->RandomDirection(out, zero, 0, 0);  // no axis: straight up
    EXPECT_FLOAT_EQ(out[1], 1.0f);
    e->RandomDirection(out, alongZ, 0, 0);
    EXPECT_NEAR(out[2], 1.0f, 1e-6f);
    e->RandomDirection(out, alongX, 0, 0);  // the axis is normalised
    EXPECT_NEAR(out[0], 1.0f, 1e-6f);

    // A huge rate times duration clamps rather than overflowing.
    auto huge = makeDef(m, "h", [](ParticleDefData& d) { d.emit_rate = 1e30f, d.emit_maxoverride = 2; });
    ParticleEmitter* h = startEmitter(m, system, huge.get(), 1);
    EXPECT_EQ(h->emissions_left, 2147483647);
    h->Update(kDt);
    EXPECT_EQ(h->count, 2);

    // A flood of child events into a full block, and a rate table on a huge rate, end at once.
    auto floodChild = makeDef(m, "fc", [](ParticleDefData& d) { d.emit_rate = 1e30f, d.emit_maxoverride = 3; });
    auto floodParent = makeDef(m, "fp", [](ParticleDefData& d) { d.has_child = 1, d.emit_maxoverride = 1; });
    floodParent->child = floodChild.get();
    ParticleEmitter* fp = startEmitter(m, system, floodParent.get(), 0);
    static const uint8_t flat[256] = {1};
    huge->data.emit_rate_func.table = flat;  // entry 0 is 1, the rest 0: one stretched event then none
    const float at[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    fp->SpawnParticle(at, up, 0, 0, -1, nullptr, 0);
    for (int i = 0; i < 5; ++i) {
        fp->Update(kDt);
        fp->child->Update(kDt);
        h->Update(kDt);
    }
    EXPECT_EQ(fp->child->count, 3);

    // Child ids that name each other in a ring: one child emitter, no endless chain.
    auto ringA = makeDef(m, "ra", [](ParticleDefData& d) { d.has_child = 1; });
    auto ringB = makeDef(m, "rb", [](ParticleDefData& d) { d.has_child = 1; });
    ringA->child = ringB.get();
    ringB->child = ringA.get();
    ParticleEmitter* ra = startEmitter(m, system, ringA.get(), 1);
    ASSERT_NE(ra->child, nullptr);
    EXPECT_EQ(ra->child->child, nullptr);

    // Blended graphics light the emitter by the ambient colour; the shared definition is untouched.
    EXPECT_NE(e->flags & PTL_AMBIENTCOLOR, 0u);
    EXPECT_EQ(def->data.flags & PTL_AMBIENTCOLOR, 0u);
}

TEST(ParticleEmitter, OneSeedOneRun) {
    auto run = [](uint32_t seed) {
        particle_SeedRandom(seed);
        _ParticleManager m;
        auto def = makeDef(m, "r", [](ParticleDefData& d) {
            d.emit_rate = 50, d.emit_shape = 2, d.emit_shape_size[0] = d.emit_shape_size[1] = d.emit_shape_size[2] = 2;
            d.flags = PTL_INITIALYCLIP;
            d.speed = 3, d.speed_adj = 1, d.spread = 60, d.gravity = 0;  // particles only rise
        });
        ParticleSystem system(&m);
        ParticleEmitter* e = startEmitter(m, system, def.get(), 1);
        std::vector<float> state;
        int bornBelow = 0;
        for (int i = 0; i < 62; ++i) {
            uint8_t seq0 = e->sequence;
            e->Update(kDt);
            for (int k = 0; k < e->count; ++k) {
                const Particle* p = e->At(k);
                bool newborn = uint8_t(p->seq - seq0) < uint8_t(e->sequence - seq0);
                // Below the emitter only in the step of its birth: the next step's clip kills it.
                if (p->pos[1] < e->pos[1]) {
                    EXPECT_TRUE(newborn);
                    bornBelow += newborn;
                }
                state.insert(state.end(), p->pos, p->pos + 3);
            }
        }
        EXPECT_GT(bornBelow, 0);
        return state;
    };
    std::vector<float> a = run(42), b = run(42), c = run(43);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

}  // namespace
