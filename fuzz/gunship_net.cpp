// The gunship's network state of every kind and mode with arbitrary bytes and senders, on a host
// and on a client: the first byte picks the mode (1-4), the second the kind, the third the sender
// (the gunship's own player, another or none); the rest is the payload. Then 64 world steps.
#include <vector>

#include "gunship_flight.h"
#include "server/objnet.h"

namespace {
ServerPlayer* const kGsFuzzOwner = reinterpret_cast<ServerPlayer*>(0x100);
ServerPlayer* const kGsFuzzOther = reinterpret_cast<ServerPlayer*>(0x200);
DCB* g_gsFuzzOwned = nullptr;
DCB* gsFuzzPeer(const ServerPlayer* sender) { return sender == kGsFuzzOwner ? g_gsFuzzOwned : nullptr; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gsfuzz_Ready() || size < 3) return 0;
    const int32_t mode = 1 + data[0] % 4;
    const int32_t kind = data[1];
    gunship_Reset();
    gunshipnet_Reset();
    gunshipnet_State.peerObject = gsFuzzPeer;
    server_SetNetworked(1);
    server_SetHost(mode == OBJNET_BUILD_SERVER || mode == OBJNET_APPLY_SERVER ? 1 : 0);
    env_State.waterHeight = -0x1000000;
    dcb_ClearAll();
    gsfuzz_Spawn(0, true);
    DCB* remote = gsfuzz_Spawn(1, false);
    g_gsFuzzOwned = remote;
    ServerPlayer* senders[3] = {kGsFuzzOwner, kGsFuzzOther, nullptr};
    std::vector<uint8_t> payload(data + 3, data + size);
    if (mode == OBJNET_BUILD_SERVER || mode == OBJNET_BUILD_CLIENT) payload.resize(payload.size() % 64);
    ObjNetContext c = objnet_Context(remote, mode, kind, payload.data(), static_cast<int32_t>(payload.size()));
    c.sender = senders[data[2] % 3];
    gunship_NetState(&c);
    gsfuzz_Steps(64);
    return 0;
}
