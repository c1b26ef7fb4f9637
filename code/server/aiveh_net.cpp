// The network state of the AI vehicles: the host builds it (mode 1), a client applies it (mode 2).
//
// Code 1 names the target by its 0-based index in the whole object block (-1 none); code 11 is the
// 19-byte motion record {position - origin as three compact16, yaw, pitch, roll >> 24, velocity as
// three compact16, turret yaw and pitch >> 24, current and next state}; code 12 the 6-byte position.
// A client reads a whole record before it changes anything: a short record, an index that names no
// object, or a state outside the state table refuses it, and nothing of the vehicle changes.
#include <cstring>

#include "ai/ai.h"
#include "ai/aiveh.h"
#include "net/msg.h"
#include "server/net_origin.h"
#include "server/objnet.h"
#include "world/dcb.h"

namespace {

int32_t aivehNetRel(int32_t v, int32_t origin) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) - static_cast<uint32_t>(origin));
}
int32_t aivehNetAbs(int32_t v, int32_t origin) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(origin));
}
uint32_t aivehNetByte(int32_t angle) { return static_cast<uint32_t>(angle) >> 24; }
int32_t aivehNetAngle(uint8_t byte) { return static_cast<int32_t>(static_cast<uint32_t>(byte) << 24); }

void aivehNetBuild(ObjNetContext* c, DCB* v, const AIVehicleBlock* b) {
    int32_t origin[3];
    net_MapOrigin(origin);
    switch (c->code) {
    case 1: objnet_PutI32(c, b->target ? dcb_PersonIndex(b->target) - 1 : -1); break;
    case 11:
        for (int a = 0; a < 3; ++a) objnet_PutU16(c, net_PackCompact16(aivehNetRel(v->pos[a], origin[a])));
        objnet_PutU8(c, aivehNetByte(v->yaw));
        objnet_PutU8(c, aivehNetByte(v->pitch));
        objnet_PutU8(c, aivehNetByte(v->roll));
        for (int a = 0; a < 3; ++a) objnet_PutU16(c, net_PackCompact16(v->vel[a]));
        objnet_PutU8(c, aivehNetByte(b->aim[3]));
        objnet_PutU8(c, aivehNetByte(b->aim[4]));
        objnet_PutU8(c, static_cast<uint32_t>(b->state));
        objnet_PutU8(c, static_cast<uint32_t>(b->nextState));
        break;
    default:  // 12
        for (int a = 0; a < 3; ++a) objnet_PutU16(c, net_PackCompact16(aivehNetRel(v->pos[a], origin[a])));
        break;
    }
}

// The building side's cursor always moves by the record's size, so the caller learns of an overrun
// from it: the writes that do not fit are skipped, and the cursor is set past them.
int32_t aivehNetSize(int32_t code) { return code == 1 ? 4 : code == 11 ? 19 : 6; }

int32_t aivehNetTarget(ObjNetContext* c, DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    const int32_t index = objnet_GetI32(c);
    if (c->overrun || !b) return -1;
    DCB* target = nullptr;
    if (index != -1) {
        if (index < 0 || index >= DCB_TOTAL) return -1;
        target = dcb_PersonFromIndex(index + 1);
        if (!target || !target->def_index) return -1;  // names no live object
    }
    // Attacker counts are the host's: a client only shows whom the vehicle is after.
    b->target = target;
    if (v->person_ext) v->person_ext->target = target;
    return 0;
}

int32_t aivehNetMotion(ObjNetContext* c, DCB* v) {
    int32_t origin[3];
    net_MapOrigin(origin);
    int32_t pos[3], vel[3] = {};
    uint8_t angles[3] = {}, turret[2] = {}, states[2] = {};
    for (int a = 0; a < 3; ++a) pos[a] = aivehNetAbs(net_UnpackCompact16(objnet_GetU16(c)), origin[a]);
    const bool full = c->code == 11;
    if (full) {
        for (uint8_t& x : angles) x = objnet_GetU8(c);
        for (int32_t& x : vel) x = net_UnpackCompact16(objnet_GetU16(c));
        for (uint8_t& x : turret) x = objnet_GetU8(c);
        for (uint8_t& x : states) x = objnet_GetU8(c);
    }
    if (c->overrun) return -1;
    if (full && (states[0] >= AIVEH_STATE_COUNT || states[1] >= AIVEH_STATE_COUNT)) return -1;
    if (v->flags & DCB_DESTROYED) return 0;  // a wreck stays where the client has it
    v->flags &= ~DCB_HELD;
    if (full) std::memcpy(v->vel, vel, sizeof vel);
    AIVehicleBlock* b = v->vehicle_ai;
    if (!b) {
        std::memcpy(v->pos, pos, sizeof pos);
        if (full) {
            v->yaw = aivehNetAngle(angles[0]);
            v->pitch = aivehNetAngle(angles[1]);
            v->roll = aivehNetAngle(angles[2]);
        }
        return 0;
    }
    std::memcpy(b->netGoal, pos, sizeof pos);
    if (!full) return 0;
    for (int a = 0; a < 3; ++a) b->netGoal[3 + a] = aivehNetAngle(angles[a]);
    b->pendingAim[3] = aivehNetAngle(turret[0]);
    b->pendingAim[4] = aivehNetAngle(turret[1]);
    b->state = states[0];
    b->nextState = states[1];
    return 0;
}

}  // namespace

int32_t aiveh_PackState(ObjNetContext* c) {
    DCB* v = c ? c->object : nullptr;
    if (!v || (c->code != 1 && c->code != 11 && c->code != 12)) return -1;
    if (c->mode == OBJNET_BUILD_SERVER) {
        const AIVehicleBlock* b = v->vehicle_ai;
        if (!b || (v->flags & DCB_DESTROYED)) return -1;
        uint8_t* const after = c->cursor ? c->cursor + aivehNetSize(c->code) : nullptr;
        aivehNetBuild(c, v, b);
        if (after && c->overrun) c->cursor = after;
        return 0;
    }
    if (c->mode != OBJNET_APPLY_CLIENT) return -1;
    return c->code == 1 ? aivehNetTarget(c, v) : aivehNetMotion(c, v);
}
