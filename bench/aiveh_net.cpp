// The AI vehicles' motion record (code 11): aiveh_PackState building it for 64 helicopters and a
// client applying the 64 records, each against the same 19 bytes written and read with the plain
// field helpers, the values stored where the codec stores them (goal: within 2x both ways).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/aiveh.h"
#include "aip_writer.h"
#include "engine/math.h"
#include "net/msg.h"
#include "net/netmode.h"
#include "paired.h"
#include "scratch.h"
#include "server/net_origin.h"
#include "server/objnet.h"
#include "world/dcb.h"

namespace {

// Times the code 11 motion record in both directions, with aiveh_PackState on one side of each
// pair and plain helper calls on the other. AvnField fills 128 items, the first 64 as hosts and
// the rest as clients, and owns one buffer of 64 records. The build benchmark writes that buffer
// from the hosts, then compares the two writers' output byte for byte. The apply benchmark fills
// it once from the hosts and reads the same records into the clients on each pass.
constexpr int32_t kAvnVehicles = 64;
constexpr int32_t kAvnRecord = 19;
constexpr int32_t kAvnRounds = 200;  // passes over the vehicles per timed piece of work

// 64 helicopters with blocks on the host side and as many on the client side.
struct AvnField {
    // Both arrays point into dcb_Arrays.items and own nothing; the destructor clears the items
    // they refer to.
    DCB* host[kAvnVehicles] = {};
    DCB* client[kAvnVehicles] = {};
    std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(kAvnVehicles) * kAvnRecord);
    AvnField() {
        math_InitSinTable();
        // The destructor clears the arrays without a call to free them, so a later field allocates
        // only if none exist yet.
        if (!dcb_Arrays.people) dcb_AllocArrays();
        dcb_ClearAll();
        aiveh_Reset();
        netmode_Reset();
        fixtures::AipFile f;
        f.add("type", "HELO").add("default_state", "HELO_FOLLOWWP");
        const std::string path = bench::scratchPath("avn.aip");
        fixtures::writeAip(path, f);
        for (int32_t i = 0; i < 2 * kAvnVehicles; ++i) {
            DCB* o = &dcb_Arrays.items[i];
            *o = DCB{};
            o->def_index = 1;
            o->hit_points = 100;
            o->owner_slot = 255;
            o->pos[0] = (i * 37 - 900) << 16;
            o->pos[1] = (250 - i * 11) << 16;
            o->pos[2] = (40 + i % 30) << 16;
            // The unsigned product wraps instead of overflowing. The top byte, the part the record
            // carries, is i * 5 modulo 256: vehicle 3 gets 15 and vehicle 52 gets 4.
            o->yaw = static_cast<int32_t>(uint32_t(i) * 0x05000000u);
            o->vel[0] = (i % 7 - 3) << 16;
            // The minus applies before the shift, giving 0, -0x4000 or -0x8000, which is 0, -0.25
            // or -0.5 in 16.16 fixed point.
            o->vel[2] = -(i % 3) << 14;
            dcb_AttachPersonExt(o);
            aiveh_AllocBlock(o, path.c_str());
            o->vehicle_ai->aim[3] = static_cast<int32_t>(uint32_t(i) << 26);
            o->vehicle_ai->state = AIVEH_HELO_COMBAT;
            o->vehicle_ai->nextState = AIVEH_HELO_EVADE;
            (i < kAvnVehicles ? host[i] : client[i - kAvnVehicles]) = o;
        }
        dcb_Arrays.itemCount = 2 * kAvnVehicles;
    }
    ~AvnField() {
        aiveh_Reset();
        dcb_ClearAll();
        netmode_Reset();
    }
    // Records lie back to back: record 63 starts at byte 1197 and ends at 1216, the size of the
    // buffer.
    uint8_t* record(int32_t i) { return bytes.data() + size_t(i) * kAvnRecord; }
};

// The unsigned cast makes the shift bring in zeros, so a negative angle still gives 0 to 255:
// -0x40000000 becomes 192. The low 24 bits are lost.
uint32_t avnTop(int32_t angle) { return static_cast<uint32_t>(angle) >> 24; }
// Subtracts as unsigned so that a difference beyond the int32_t range wraps; avnAbs with the same
// origin undoes it exactly.
int32_t avnRel(int32_t v, int32_t origin) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) - static_cast<uint32_t>(origin));
}
int32_t avnAbs(int32_t v, int32_t origin) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(origin));
}

// The 19 bytes written field by field with the plain helpers.
void avnPlainBuild(DCB* v, uint8_t* out) {
    int32_t origin[3];
    net_MapOrigin(origin);
    const AIVehicleBlock* b = v->vehicle_ai;
    ObjNetContext c = objnet_Context(v, OBJNET_BUILD_SERVER, 11, out, kAvnRecord);
    // Only positions are taken relative to the map origin; velocities below are packed as they
    // are. The sizes add up to 6 + 3 + 6 + 2 + 2 = 19 bytes, and avnPlainApply must read them in
    // this same order.
    for (int a = 0; a < 3; ++a) objnet_PutU16(&c, net_PackCompact16(avnRel(v->pos[a], origin[a])));
    objnet_PutU8(&c, avnTop(v->yaw));
    objnet_PutU8(&c, avnTop(v->pitch));
    objnet_PutU8(&c, avnTop(v->roll));
    for (int a = 0; a < 3; ++a) objnet_PutU16(&c, net_PackCompact16(v->vel[a]));
    objnet_PutU8(&c, avnTop(b->aim[3]));
    objnet_PutU8(&c, avnTop(b->aim[4]));
    objnet_PutU8(&c, static_cast<uint32_t>(b->state));
    objnet_PutU8(&c, static_cast<uint32_t>(b->nextState));
}

// The same bytes read back with the plain helpers into the fields the codec sets.
void avnPlainApply(DCB* v, uint8_t* in) {
    int32_t origin[3];
    net_MapOrigin(origin);
    AIVehicleBlock* b = v->vehicle_ai;
    ObjNetContext c = objnet_Context(v, OBJNET_APPLY_CLIENT, 11, in, kAvnRecord);
    // The received position becomes a goal in netGoal[0..2], with the origin added back; v->pos
    // itself is not written here.
    for (int a = 0; a < 3; ++a) b->netGoal[a] = avnAbs(net_UnpackCompact16(objnet_GetU16(&c)), origin[a]);
    // The angles follow in netGoal[3..5]. Each byte returns to the top of the word with the low 24
    // bits zero, so 0x0F7FFFFF sent comes back as 0x0F000000.
    for (int a = 0; a < 3; ++a) b->netGoal[3 + a] = static_cast<int32_t>(uint32_t(objnet_GetU8(&c)) << 24);
    // Unlike position and angles, velocity goes straight into the live field, as do the two states
    // below.
    for (int a = 0; a < 3; ++a) v->vel[a] = net_UnpackCompact16(objnet_GetU16(&c));
    b->pendingAim[3] = static_cast<int32_t>(uint32_t(objnet_GetU8(&c)) << 24);
    b->pendingAim[4] = static_cast<int32_t>(uint32_t(objnet_GetU8(&c)) << 24);
    b->state = objnet_GetU8(&c);
    b->nextState = objnet_GetU8(&c);
    v->flags &= ~DCB_HELD;
}

void BM_AivehPackStateBuild(benchmark::State& state) {
    AvnField w;
    int32_t failed = 0;
    bench::runPaired(
        state,
        [&] {
            for (int32_t r = 0; r < kAvnRounds; ++r)
                for (int32_t i = 0; i < kAvnVehicles; ++i) {
                    ObjNetContext c = objnet_Context(w.host[i], OBJNET_BUILD_SERVER, 11, w.record(i), kAvnRecord);
                    // Counts nonzero returns over all the timed passes, so a zero counter means
                    // that each timed call returned 0.
                    failed += aiveh_PackState(&c) != 0;
                }
            benchmark::DoNotOptimize(w.bytes.data());
        },
        [&] {
            for (int32_t r = 0; r < kAvnRounds; ++r)
                for (int32_t i = 0; i < kAvnVehicles; ++i) avnPlainBuild(w.host[i], w.record(i));
            benchmark::DoNotOptimize(w.bytes.data());
        });
    // Both sides write the same bytes.
    std::vector<uint8_t> plain(w.bytes.size());
    // The timed sides share one buffer, which holds only what ran last, so the comparison writes
    // the plain bytes to a separate vector and lets the codec fill w.bytes again.
    for (int32_t i = 0; i < kAvnVehicles; ++i) avnPlainBuild(w.host[i], plain.data() + size_t(i) * kAvnRecord);
    for (int32_t i = 0; i < kAvnVehicles; ++i) {
        ObjNetContext c = objnet_Context(w.host[i], OBJNET_BUILD_SERVER, 11, w.record(i), kAvnRecord);
        aiveh_PackState(&c);
    }
    state.counters["same_bytes"] = plain == w.bytes ? 1 : 0;
    state.counters["failed"] = failed;
    // The timing is in milliseconds for 200 * 64 = 12800 records, so 1.28 ms gives 100 ns per
    // record.
    state.counters["ns_per_record_min"] = state.counters["measured_min"] * 1e6 / double(kAvnRounds * kAvnVehicles);
}
BENCHMARK(BM_AivehPackStateBuild)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_AivehPackStateApply(benchmark::State& state) {
    AvnField w;
    // The records are built once, outside the timing, so both sides apply identical input and no
    // build cost enters the figures.
    for (int32_t i = 0; i < kAvnVehicles; ++i) avnPlainBuild(w.host[i], w.record(i));
    int32_t failed = 0;
    bench::runPaired(
        state,
        [&] {
            for (int32_t r = 0; r < kAvnRounds; ++r)
                for (int32_t i = 0; i < kAvnVehicles; ++i) {
                    ObjNetContext c = objnet_Context(w.client[i], OBJNET_APPLY_CLIENT, 11, w.record(i), kAvnRecord);
                    failed += aiveh_PackState(&c) != 0;
                }
        },
        [&] {
            for (int32_t r = 0; r < kAvnRounds; ++r)
                for (int32_t i = 0; i < kAvnVehicles; ++i) avnPlainApply(w.client[i], w.record(i));
        });
    state.counters["failed"] = failed;
    state.counters["ns_per_record_min"] = state.counters["measured_min"] * 1e6 / double(kAvnRounds * kAvnVehicles);
}
BENCHMARK(BM_AivehPackStateApply)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
