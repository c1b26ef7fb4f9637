// Runs one particle effect without drawing (the folder's loose particle files, then those of its
// "resource.pff" when there is one) and prints, every 62 steps (one second), the live
// systems and particles, the bounds of the particles and a CRC of their state: with one seed
// every run prints the same lines.
//   pfx_sim <folder> <effect> <steps> [--seed N]
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/scramble.h"
#include "engine/util.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "particles/pfx.h"
#include "pfx_scene.h"

namespace {

bool readNumber(const char* text, long long low, long long high, long long* out) {
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (!end || *end || end == text || v < low || v > high) return false;
    *out = v;
    return true;
}

// Counts, bounds and CRC of every live particle (positions, velocities, life and look; never the
// addresses a record holds).
void report(int step) {
    _ParticleManager* m = pfx_Manager();
    int32_t live = 0;
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    uint32_t crc = 0;
    for (ParticleList::Node* n = m->systems.First(); n && !n->sentinel; n = n->next) {
        auto* s = static_cast<ParticleSystem*>(n->data);
        for (ParticleList::Node* e = s->emitters.First(); e && !e->sentinel; e = e->next) {
            auto* em = static_cast<ParticleEmitter*>(e->data);
            for (int32_t i = 0; i < em->count; ++i) {
                const Particle* p = em->At(i);
                const float words[] = {p->pos[0], p->pos[1], p->pos[2], p->vel[0], p->vel[1],
                                       p->vel[2], p->life,   p->phase,  p->scale,  p->roll};
                crc = util_Crc32Continue(words, int32_t(sizeof words), crc);
                crc = util_Crc32Continue(&p->color, 4, crc);
                crc = util_Crc32Continue(&p->seq, 1, crc);
                for (int k = 0; k < 3; ++k) {
                    if (p->pos[k] < lo[k]) lo[k] = p->pos[k];
                    if (p->pos[k] > hi[k]) hi[k] = p->pos[k];
                }
            }
            live += em->count;
        }
    }
    if (live == 0) lo[0] = lo[1] = lo[2] = hi[0] = hi[1] = hi[2] = 0;
    std::printf("step %d systems %d particles %d bounds (%.3f %.3f %.3f) (%.3f %.3f %.3f) crc %08x\n", step,
                m->GetSystemCount(), live, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], crc);
}

}  // namespace

int main(int argc, char** argv) {
    long long steps = 0, seed = 1;
    bool ok =
        argc == 4 || (argc == 6 && std::strcmp(argv[4], "--seed") == 0 && readNumber(argv[5], 0, 0xFFFFFFFFll, &seed));
    if (!ok || !readNumber(argv[3], 0, 10000000, &steps)) {
        std::fprintf(stderr, "usage: pfx_sim <folder> <effect> <steps> [--seed N]\n");
        return 2;
    }
    fixtures::pfxScene_MountPack(argv[1]);
    pfx_SetProgramFolder(argv[1]);
    pfx_LoadDefinitions(kScrambleDefinitionSeed);
    pfx_ResolveStockEffects();
    pfx_Prepare();
    particle_SeedRandom(uint32_t(seed));
    EffectSpawn r{};
    r.name = argv[2];
    r.flags = 1;
    r.dir[2] = 1 << 16;
    if (!pfx_Spawn(&r, nullptr)) {
        std::fprintf(stderr, "pfx_sim: effect %s does not start in %s: %s\n", argv[2], argv[1],
                     pfx_FindEffect(argv[2]) ? "it spawns no particle system"
                                             : "no effect of that name in its particle definitions");
        pfx_Shutdown();
        return 1;
    }
    missionclock_State.paused = 0;
    for (long long i = 1; i <= steps; ++i) {
        pfx_Update();
        if (i % 62 == 0 || i == steps) report(int(i));
    }
    pfx_Shutdown();
    return 0;
}
