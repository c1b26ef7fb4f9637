// Thrown ordnance: round_TickAll with 64 grenades and charges in flight (half grenades, a quarter each
// satchels and claymores; their own think: drag, spin, bounce, probes, floor and object traces) against 64 plain rounds of the same speed among the same 256 crates
// (goal: within 2x per round), counters ratio_min / ratio_med.
#include <benchmark/benchmark.h>

#include "box_model.h"
#include "paired.h"
#include "weapons/ammodef.h"
#include "weapons/ord.h"
#include "weapons/round.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

// Compares one tick of thrown ordnance with one tick of ordinary rounds in the same crate field.
// Range builds the crates and two ammunition definitions once, and fill then launches a new set of
// rounds before every timed tick. Fixed seeds make the crate layout and the launch points repeat,
// so the two sides differ in the ammunition and its think functions, not in where the rounds
// start.
constexpr int32_t U = 0x10000;
constexpr int32_t kInFlight = 64;
constexpr int32_t kCrates = 256;
constexpr int32_t kSpan = 200;

uint32_t g_seed = 1;
// Steps a 32-bit generator and drops its low 8 bits before the remainder, giving 0 to range - 1;
// range must be above zero. From seed 5 the state becomes 1222621274, shifted 4775864, and % 200
// gives 64, so the first crate stands at x = 64 * U.
int32_t nextRandom(int32_t range) {
    g_seed = g_seed * 1103515245u + 12345u;
    return static_cast<int32_t>((g_seed >> 8) % static_cast<uint32_t>(range));
}

struct Range {
    // The box reaches from 0 to 2 * U in z, and fill launches at z = U, half that height.
    fixtures::BoxModel crate{{{1, {-U, -U, 0}, {U, U, 2 * U}}}, 3};
    Range() {
        itemdef_FreeAll();
        for (int32_t c : {6, 6}) itemdef_Grow()->category = c;
        dcb_AllocArrays();
        dcb_ClearAll();
        g_seed = 5;
        for (int32_t i = 0; i < kCrates; ++i) {
            DCB* o = &dcb_Arrays.items[i];
            o->def_index = 1;
            o->def = itemdef_Get(1);
            o->radius = 2 * U;
            o->pos[0] = nextRandom(kSpan) * U;
            o->pos[1] = nextRandom(kSpan) * U;
            o->model = &crate.node;
        }
        dcb_Arrays.itemCount = kCrates;
        ammodef_FreeAll();
        ammodef_AllocTable(2);
        // The order matters: fill(0) means the plain kind and fill(1) the grenade, whose flags are
        // set by index below.
        for (const char* n : {"plain", "grenade"}) {
            AmmoDef* a = ammodef_NewDef(n);
            a->velocity = 900;
            a->maxAge = 1000;
            a->mass = U / 100;
            a->drag = U - 300;
        }
        ammodef_Get(1)->flags |= kAmmoUseOwnMove | kAmmoNoAge;
    }
    // Rounds and objects go before the definitions they refer to. The crate model is a member, so
    // it outlives this body and the objects' model pointers stay good until the arrays are freed.
    ~Range() {
        round_ClearAll();
        dcb_FreeArrays();
        ammodef_FreeAll();
        itemdef_FreeAll();
    }
    void fill(int32_t ammo) {
        round_ClearAll();
        g_seed = 77;
        for (int32_t i = 0; i < kInFlight; ++i) {
            PosRecord at{nextRandom(kSpan) * U, nextRandom(kSpan) * U, U, nextRandom(1 << 16) << 16, 0, 0};
            FireRecord f{};
            f.origin = &at;
            f.ammo = ammo;
            f.weaponKind = FireWeapon::kNoSpread;
            const int32_t slot = round_Fire(&f);
            if (ammo == 1) {
                // The slot from round_Fire indexes the round table. In each case the comma sets
                // think before the spawn function runs on the object.
                DCB* o = &round_GetRounds()[slot].obj;
                switch (i % 4) {
                case 2: o->think = ord_SatchelThink, ord_SatchelSpawn(o); break;
                case 3: o->think = ord_ClaymoreThink, ord_ClaymoreSpawn(o); break;
                default: o->think = ord_GrenadeThink, ord_GrenadeSpawn(o); break;
                }
            }
        }
    }
};

void BM_GrenadesInFlight(benchmark::State& state) {
    Range range;
    bench::runPairedTimes(
        state,
        [&] {
            // Refilling stays outside timeMs, so only the tick is counted, and each sample starts
            // from newly fired rounds.
            range.fill(1);
            return bench::timeMs([] { round_TickAll(); });
        },
        [&] {
            range.fill(0);
            return bench::timeMs([] { round_TickAll(); });
        });
}
BENCHMARK(BM_GrenadesInFlight)->Unit(benchmark::kMicrosecond);

}  // namespace
