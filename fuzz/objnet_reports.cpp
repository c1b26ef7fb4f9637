// Code-10 reports and other client events from a live in-game player on the host: the sample
// world (tools/lib/objnet_seeds.h) with the sender playing person 0, then the input's records
// applied one server frame apart over 16 frames. The sender's person never moves farther than the
// step limits allow for the frames that passed, and no other object changes.
#include "client/client_handlers.h"
#include "engine/bytes.h"
#include "engine/math.h"
#include "net/netmode.h"
#include "objnet_seeds.h"
#include "server/objnet.h"
#include "server/objnet_event.h"
#include "server/server_player.h"
#include "world/dcb.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void frp_Deliver(const fixtures::ObjnetMessage& m) {
    for (const MsgHandler* h = client_HandlerTable(); h->name; ++h)
        if (h->type == m.type) h->handler(nullptr, m.payload.data(), static_cast<int>(m.payload.size()));
}

int64_t frp_Abs(int64_t v) { return v < 0 ? -v : v; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    math_InitSinTable();
    fixtures::objnetSampleDefinitions();
    dcb_AllocArrays();
    return 0;
}

// Input: records {u8 frames to wait (0-3); u8 length; event record} to the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dcb_ClearAll();
    server_SetNetworked(1);
    server_SetHost(0);
    for (const fixtures::ObjnetMessage& m : fixtures::objnetSampleWorld()) frp_Deliver(m);
    server_SetHost(1);
    server_State.frameCount = 1000;
    server_State.startDelay = 0;
    static ServerPlayer sender;
    sender = ServerPlayer{};
    sender.person = &dcb_Arrays.people[0];
    sender.state = SPS_IN_GAME;
    sender.objnetReportFrame = server_State.frameCount;
    DCB* me = sender.person;
    std::vector<DCB> others(dcb_Arrays.people + 1, dcb_Arrays.people + 3);
    const int32_t start[3] = {me->pos[0], me->pos[1], me->pos[2]};
    ByteReader r(data, size);
    int32_t frames = 0;
    while (r.remaining() >= 2 && frames < 16) {
        frames += 1 + r.u8() % 4;
        server_State.frameCount = 1000 + frames;
        size_t n = r.u8();
        if (n > r.remaining()) n = r.remaining();
        const uint8_t* bytes = r.take(n);
        std::vector<uint8_t> record(bytes, bytes + n);
        objnet_ApplyClientEvent(&sender, record.data(), static_cast<int32_t>(record.size()));
        const int64_t reach = int64_t(frames) * kObjNetStepLimit, climb = int64_t(frames) * kObjNetClimbLimit;
        // Seated on a vehicle the person's position is the vehicle's business, not the limits'.
        if (me->parent == nullptr) {
            check(frp_Abs(int64_t(me->pos[0]) - start[0]) <= reach + 1);
            check(frp_Abs(int64_t(me->pos[1]) - start[1]) <= reach + 1);
            check(frp_Abs(int64_t(me->pos[2]) - start[2]) <= climb);
        }
    }
    for (size_t i = 0; i < others.size(); ++i) {
        const DCB& o = dcb_Arrays.people[1 + i];
        check(std::memcmp(o.pos, others[i].pos, sizeof o.pos) == 0 && o.yaw == others[i].yaw &&
              o.hit_points == others[i].hit_points);
    }
    server_SetHost(0);
    return 0;
}
