// Codec round trips of arbitrary objects: the input fills an object of one of the codec classes
// (possibly seated on a vehicle), the host builds its state, a pure client applies it to a copy
// (which must take its own host's record); then the input's tail is applied as a raw payload in
// both apply modes. No read may pass the payload and a refused record may change nothing.
#include "engine/bytes.h"
#include "engine/math.h"
#include "net/netmode.h"
#include "server/objnet.h"
#include "server/server_player.h"
#include "world/dcb.h"
#include "world/itemdef.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

constexpr ObjNetStateFn kFonCodecs[] = {objnet_GenericState, objnet_PlayerState, objnet_SgulState,
                                        objnet_PrnhState,    objnet_SlgtState,   objnet_PengState};
constexpr int32_t kFonClasses = 6;
constexpr int32_t kFonVehicle = kFonClasses + 1;

void fon_Fill(DCB* o, ByteReader* r) {
    for (int32_t& v : o->pos) v = static_cast<int32_t>(r->u32());
    o->yaw = static_cast<int32_t>(r->u32());
    o->pitch = static_cast<int32_t>(r->u32());
    o->flags = r->u8();
    o->hit_points = static_cast<int16_t>(r->u16());
    o->vel[2] = static_cast<int32_t>(r->u32());
    o->person_flags = r->u32();
    o->goal_id = r->u8();
    o->weapon_index = r->u8();
    o->player_index = r->u8() & 15;
    o->orders = static_cast<int32_t>(r->u32());
    o->heading = static_cast<int32_t>(r->u32());
    for (int i = 0; i < 6; ++i) o->class_state.words[i] = static_cast<int32_t>(r->u32());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    math_InitSinTable();
    for (int32_t i = 0; i <= kFonVehicle; ++i) {
        ItemDef* d = itemdef_Grow();
        d->id = 900 + i;
        d->category = i == 2 ? ITEM_PERSON : i == kFonVehicle ? ITEM_VEHICLE : 6;
        d->netstate = i >= 1 && i <= kFonClasses ? kFonCodecs[i - 1] : nullptr;
        d->hp = 100;
    }
    dcb_AllocArrays();
    server_SetNetworked(1);
    return 0;
}

// Input: u8 class (1-6), u8 code, u8 seated; the object's fields; the rest a raw payload.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    dcb_ClearAll();
    const int32_t cls = 1 + data[0] % kFonClasses;
    const int32_t code = data[1] % 16;
    DCB* vehicle = &dcb_Arrays.people[0];
    DCB* from = &dcb_Arrays.people[1];
    DCB* to = &dcb_Arrays.people[2];
    dcb_Arrays.peopleCount = 3;
    vehicle->def_index = kFonVehicle;
    vehicle->def = itemdef_Get(kFonVehicle);
    for (DCB* o : {from, to}) {
        o->def_index = cls;
        o->def = itemdef_Get(cls);
    }
    ByteReader r(data + 3, size - 3);
    fon_Fill(vehicle, &r);
    fon_Fill(from, &r);
    // A penguin's state word runs 0-4 on the host; a client refuses any other.
    if (cls == 6)
        from->class_state.words[4] = static_cast<int32_t>(static_cast<uint32_t>(from->class_state.words[4]) % 5);
    if (data[2] & 1) from->parent = vehicle;
    if (data[2] & 2) dcb_AttachPersonExt(from);
    const ObjNetStateFn codec = kFonCodecs[cls - 1];
    uint8_t b[256];
    server_SetHost(1);
    ObjNetContext c = objnet_Context(from, OBJNET_BUILD_SERVER, code, b, sizeof b);
    const int32_t built = codec(&c);
    check(objnet_Used(&c) >= 0 && objnet_Used(&c) <= int32_t(sizeof b));
    server_SetHost(0);
    if (built == 0 && !c.overrun) {
        ObjNetContext a = objnet_Context(to, OBJNET_APPLY_CLIENT, code, b, objnet_Used(&c));
        check(codec(&a) == 0);
    }
    // The tail as a raw payload: a refused record leaves the object as it was.
    const size_t tail = r.remaining();
    uint8_t payload[256] = {};
    const int32_t n = static_cast<int32_t>(tail > sizeof payload ? sizeof payload : tail);
    if (n > 0) std::memcpy(payload, r.take(static_cast<size_t>(n)), static_cast<size_t>(n));
    const DCB before = *to;
    ObjNetContext a = objnet_Context(to, OBJNET_APPLY_CLIENT, code, payload, n);
    if (codec(&a) < 0) check(std::memcmp(before.pos, to->pos, sizeof to->pos) == 0 && before.yaw == to->yaw);
    check(a.cursor == nullptr || a.cursor <= a.end);
    if (cls == 2) {
        static ServerPlayer sender{};
        sender.person = to;
        sender.state = SPS_IN_GAME;
        server_SetHost(1);
        ObjNetContext s = objnet_Context(to, OBJNET_APPLY_SERVER, 10, payload, n);
        s.sender = &sender;
        codec(&s);
        check(s.cursor == nullptr || s.cursor <= s.end);
    }
    server_SetHost(0);
    for (DCB* o : {vehicle, from, to}) dcb_Delete(o);
    return 0;
}
