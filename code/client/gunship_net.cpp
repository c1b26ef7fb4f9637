// The gunship's network state (layout in gunship_net.h). The host trusts no client about a
// gunship: it applies a state only from the player whose own gunship it is, lets the health rise
// only to full and only while it sees that gunship landed on an arming pad, caps the loadout at full
// loads before the weapon rules, ignores a negative pending self-damage and takes a target index
// only when it names a live object (or none).
#include "client/gunship_net.h"

#include <algorithm>
#include <cstring>

#include "ai/gunship.h"
#include "ai/gunship_weapons.h"
#include "ai/gunship_weapons_link.h"
#include "ai/pilot.h"
#include "client/client_objstate.h"
#include "client/fire.h"
#include "client/mp_controls.h"
#include "engine/math.h"
#include "net/netmode.h"
#include "server/objnet.h"
#include "server/objnet_event.h"
#include "server/outgoing.h"
#include "server/peer_object.h"
#include "server/server_send.h"
#include "server/wreck_net.h"
#include "weapons/ammodef.h"
#include "world/classes.h"
#include "world/dcb.h"

GunshipNetState gunshipnet_State;

// Also drops a peerObject override, so ownership goes back to net_PeerObject.
void gunshipnet_Reset() { gunshipnet_State = GunshipNetState{}; }

namespace {

constexpr int32_t kGsnPadReach = 0x1800;

bool gsnGameOver() { return gunship_State.hooks.gameOver && gunship_State.hooks.gameOver(); }

// Largest count a station of each type may carry; a type not listed gives 0, which caps its count
// to nothing.
int32_t gsnFullLoad(int32_t type) { return type == 1 ? 2 : type == 3 ? 4 : type == 5 ? 1 : 0; }

// Motion has a direction: kind 10 goes from client to host, 11 and 12 from host to client, so a
// kind arriving the wrong way is turned down.
bool gsnIsMotion(int32_t mode, int32_t kind) {
    if (mode == OBJNET_BUILD_SERVER || mode == OBJNET_APPLY_CLIENT) return kind == 11 || kind == 12;
    return kind == 10;
}

// Writes 12 + 3 + 12 + 4 + 4 + 6 = 41 bytes, and 2 more from a client. gsnApplyMotion reads the
// same fields in the same order, so both must change together.
void gsnBuildMotion(ObjNetContext* c, DCB* g, GunshipState* s) {
    PosRecord at{};
    math_AnglesFromMatrix(&at, &g->matrix);
    objnet_PutI32(c, at.x);
    objnet_PutI32(c, at.y);
    objnet_PutI32(c, at.z);
    // Only the top byte of each angle travels: 0x40FFFFFF goes out as 0x40 and comes back as
    // 0x40000000.
    objnet_PutU8(c, static_cast<uint32_t>(at.yaw) >> 24);
    objnet_PutU8(c, static_cast<uint32_t>(at.pitch) >> 24);
    objnet_PutU8(c, static_cast<uint32_t>(at.roll) >> 24);
    for (int a = 0; a < 3; ++a) objnet_PutI32(c, g->vel[a]);
    objnet_PutU32(c, s->flags);
    objnet_PutU16(c, static_cast<uint16_t>(s->turretYaw));
    objnet_PutU16(c, static_cast<uint16_t>(s->turretPitch));
    // The low 16 bits are dropped: 0x00058000 is sent as 5 and restored as 0x00050000.
    for (int a = 0; a < 3; ++a) objnet_PutU16(c, static_cast<uint16_t>(s->aimPoint[a] >> 16));
    if (c->mode == OBJNET_BUILD_CLIENT) {
        objnet_PutU16(c, static_cast<uint16_t>(gunship_State.pendingSelfDamage));
        // Cleared only once it fitted in the payload; after an overrun the damage stays pending
        // for a later build.
        if (!c->overrun) gunship_ClearPendingSelfDamage();
    }
}

int32_t gsnBuild(ObjNetContext* c, DCB* g, GunshipState* s) {
    switch (c->code) {
    case 1: {
        DCB* target = gunship_LockedTarget(g);
        // dcb_PersonIndex counts from 1 and the wire from 0, which leaves -1 free for no target.
        objnet_PutI32(c, target ? dcb_PersonIndex(target) - 1 : -1);
        return 0;
    }
    case 2:
        objnet_PutU16(c, static_cast<uint16_t>(s->cannonRounds));
        for (uint8_t st : s->stations) objnet_PutU8(c, st);
        return 0;
    case 3:
        objnet_PutU16(c, static_cast<uint16_t>(g->hit_points));
        objnet_PutU16(c, s->damage);
        return 0;
    default: break;
    }
    if (!gsnIsMotion(c->mode, c->code)) return -1;
    // The -1 makes gunshipnet_Build report failure, so a dead gunship or a finished game sends no
    // motion, while kinds 1 to 3 above still go out.
    if (gsnGameOver() || (g->flags & DCB_DESTROYED) || g->hit_points < 1) return -1;
    gsnBuildMotion(c, g, s);
    return 0;
}

// The host passes an applied client state on: a target to every other player, a loadout or
// health back to its sender alone (reliably).
void gsnRelay(DCB* g, int32_t kind, ServerPlayer* sender) {
    uint8_t message[64];
    int32_t length = objnet_WriteEventHead(g, message, sizeof message, kind);
    if (length < 0) return;
    // The body is built again from the host's record instead of copied from the sender, so it
    // carries the values after the host's limits.
    const int32_t body = gunshipnet_Build(g, kind, message + length, static_cast<int32_t>(sizeof message) - length);
    if (body < 0) return;
    length += body;
    // The sender is the filter's target player: the one left out of a target's relay, the only
    // recipient of a loadout's or health's answer.
    server_SetRecipients(kind == 1 ? SRF_NOT_TARGET | SRF_IN_GAME | SRF_NOT_HOST : SRF_TARGET);
    server_SendBuffer()->target = sender;
    server_Broadcast(kGunshipRelayMessage, 0, kind == 1 ? 80 : -1, message, length);
    ++gunshipnet_State.relayed;
}

// Counts states turned down for their sender or content; a payload that is too short returns -1
// without being counted.
int32_t gsnRefuse() {
    ++gunshipnet_State.refused;
    return -1;
}

int32_t gsnApplyTarget(ObjNetContext* c, DCB* g) {
    const int32_t index = objnet_GetI32(c);
    if (c->overrun) return -1;
    DCB* target = nullptr;
    if (index != -1) {
        // The range is tested before the lookup, and a record with def_index 0 is not in use.
        target = index >= 0 && index < DCB_TOTAL ? dcb_PersonFromIndex(index + 1) : nullptr;
        if (!target || !target->def_index || (target->flags & DCB_DESTROYED)) return gsnRefuse();
    }
    if (!gunship_IsLocal(g)) gunship_SetLockedTarget(g, target);
    if (c->mode == OBJNET_APPLY_SERVER) gsnRelay(g, 1, c->sender);
    return 0;
}

int32_t gsnApplyLoadout(ObjNetContext* c, DCB* g, GunshipState* s) {
    // Sign-extended so that the clamp can work: 0xFFFF reads as -1 and becomes 0 on the host, not
    // 999.
    const int32_t rounds = static_cast<int16_t>(objnet_GetU16(c));
    uint8_t stations[kGunshipStations];
    for (uint8_t& st : stations) st = objnet_GetU8(c);
    // Everything is read into locals first, so a short payload leaves the gunship unchanged.
    if (c->overrun) return -1;
    const bool server = c->mode == OBJNET_APPLY_SERVER;
    s->cannonRounds = static_cast<int16_t>(server ? std::clamp(rounds, 0, 999) : rounds);
    for (int32_t i = 0; i < kGunshipStations; ++i) {
        uint8_t st = stations[i];
        if (server) {
            const int32_t type = st & 0x0F, count = st >> 4;
            // The low four bits are the type, the high four the count: 0x93 is nine of type 3, is
            // capped to four and stored as 0x43.
            st = static_cast<uint8_t>(type | (std::min(count, gsnFullLoad(type)) << 4));
        }
        s->stations[i] = st;
    }
    gunship_ClearHardpoints(g);
    if (server) gsnRelay(g, 2, c->sender);
    return 0;
}

int32_t gsnApplyHealth(ObjNetContext* c, DCB* g, GunshipState* s) {
    const int32_t hp = static_cast<int16_t>(objnet_GetU16(c));
    const uint16_t damage = objnet_GetU16(c);
    if (c->overrun) return -1;
    if (c->mode == OBJNET_APPLY_SERVER) {
        const int32_t full = g->def ? g->def->hp : 0;
        int32_t applied = std::max(hp, 0);
        // A fall in health is taken anywhere; only a rise is tested. With 60 of 100 points held, a
        // claim of 150 becomes 100 on the pad and stays 60 off it.
        if (applied > g->hit_points) {
            const bool onPad = (s->flags & GS_LANDED) && farp_PadDistance(g) < kGsnPadReach;
            applied = onPad ? std::min(applied, full) : g->hit_points;
        }
        g->hit_points = static_cast<int16_t>(applied);
        s->damage = damage;
        // The sender gets the applied value back, which corrects its own copy when the host cut
        // the claim.
        gsnRelay(g, 3, c->sender);
        return 0;
    }
    g->hit_points = static_cast<int16_t>(hp);
    s->damage = damage;
    return 0;
}

int32_t gsnApplyMotion(ObjNetContext* c, DCB* g, GunshipState* s) {
    int32_t words[6];
    for (int a = 0; a < 3; ++a) words[a] = objnet_GetI32(c);
    for (int a = 3; a < 6; ++a) words[a] = static_cast<int32_t>(static_cast<uint32_t>(objnet_GetU8(c)) << 24);
    int32_t vel[3];
    for (int32_t& v : vel) v = objnet_GetI32(c);
    const uint32_t flags = objnet_GetU32(c);
    const int16_t turretYaw = static_cast<int16_t>(objnet_GetU16(c));
    const int16_t turretPitch = static_cast<int16_t>(objnet_GetU16(c));
    int32_t aim[3];
    for (int32_t& v : aim) v = static_cast<int32_t>(static_cast<uint32_t>(objnet_GetU16(c)) << 16);
    // Only clients append this word; reading it from a host's 41-byte state would overrun and
    // reject the whole message.
    const int16_t pending = c->mode == OBJNET_APPLY_SERVER ? static_cast<int16_t>(objnet_GetU16(c)) : 0;
    if (c->overrun) return -1;
    // Returns 0, not -1: the message was well formed and is simply passed over, so a late state
    // cannot move a wreck.
    if ((g->flags & DCB_DESTROYED) || gsnGameOver()) return 0;
    g->flags &= ~DCB_HELD;
    // Position and angles become a target in netTarget and leave the matrix alone; velocity,
    // flags, turret and aim are overwritten at once.
    std::memcpy(s->netTarget, words, sizeof words);
    std::memcpy(g->vel, vel, sizeof vel);
    s->flags = flags;
    s->turretYaw = turretYaw;
    s->turretPitch = turretPitch;
    std::memcpy(s->aimPoint, aim, sizeof aim);
    // Spawn protection discards the damage rather than delaying it, and the floor keeps hit points
    // from going negative: 30 less 50 gives 0.
    if (c->mode == OBJNET_APPLY_SERVER && pending > 0 && g->spawn_protection <= 0)
        g->hit_points = static_cast<int16_t>(std::max(g->hit_points - pending, 0));
    return 0;
}

// A client tells the server; the host tells its dropped target to every player in the game but
// its own record.
void gsnAnnounce(DCB* g, int32_t kind) {
    if (server_IsClient()) {
        uint8_t payload[64];
        const int32_t length = gunshipnet_Build(g, kind, payload, sizeof payload);
        if (length >= 0) client_SendObjectState(g, kind, payload, length);
        return;
    }
    if (kind != 1 || !server_IsHost() || !netmode_State.networked) return;
    uint8_t message[64];
    int32_t length = objnet_WriteEventHead(g, message, sizeof message, kind);
    if (length < 0) return;
    const int32_t body = gunshipnet_Build(g, kind, message + length, static_cast<int32_t>(sizeof message) - length);
    if (body < 0) return;
    length += body;
    server_SetRecipients(SRF_IN_GAME | SRF_NOT_HOST);
    server_Broadcast(kGunshipRelayMessage, 0, 80, message, length);
    ++gunshipnet_State.relayed;
}

void gsnSendDestroyed(DCB* g) { server_SendObjectDestroyed(g, 0); }

void gsnFireRound(DCB* owner, const char* ammo, const int32_t point[3], uint32_t yaw) {
    const int32_t index = ammodef_FindByName(ammo);
    if (index < 0) return;
    const PosRecord muzzle{point[0], point[1], point[2], static_cast<int32_t>(yaw), 0, 0};
    client_FireRound(&muzzle, owner, nullptr, kFireAmmo, index, 0x10000, nullptr);
}

// A station, cannon, artillery or flare round of the gunship: the weapon's index as the round.
void gsnFireWeapon(const PosRecord* launch, DCB* shooter, DCB* target, int32_t flags, int32_t weaponIndex) {
    if (weaponIndex >= 0) client_FireRound(launch, shooter, target, flags, weaponIndex, 0, nullptr);
}

}  // namespace

// Single entry for building and applying, chosen by the context's mode. Returns 0 when handled and
// -1 otherwise; a build that ran out of room can still return 0, so callers must also look at
// overrun.
int32_t gunship_NetState(ObjNetContext* c) {
    DCB* g = c ? c->object : nullptr;
    GunshipState* s = gunship_StateOf(g);
    if (!s) return -1;
    if (c->mode == OBJNET_BUILD_SERVER || c->mode == OBJNET_BUILD_CLIENT) return gsnBuild(c, g, s);
    if (c->mode != OBJNET_APPLY_CLIENT && c->mode != OBJNET_APPLY_SERVER) return -1;
    if (c->mode == OBJNET_APPLY_SERVER) {
        if (!c->sender) return gsnRefuse();
        // Ownership is settled before any payload is read, so a well-formed message cannot change
        // another player's gunship.
        const DCB* own =
            gunshipnet_State.peerObject ? gunshipnet_State.peerObject(c->sender) : net_PeerObject(c->sender);
        if (own != g) return gsnRefuse();
    }
    switch (c->code) {
    case 1: return gsnApplyTarget(c, g);
    case 2: return gsnApplyLoadout(c, g, s);
    case 3: return gsnApplyHealth(c, g, s);
    default: break;
    }
    if (!gsnIsMotion(c->mode, c->code)) return -1;
    return gsnApplyMotion(c, g, s);
}

int32_t gunshipnet_Build(DCB* g, int32_t kind, uint8_t* buffer, int32_t capacity) {
    const int32_t mode = server_IsClient() ? OBJNET_BUILD_CLIENT : OBJNET_BUILD_SERVER;
    ObjNetContext c = objnet_Context(g, mode, kind, buffer, capacity);
    if (gunship_NetState(&c) != 0 || c.overrun) return -1;
    return objnet_Used(&c);
}

void gunshipnet_Install() {
    gunship_SetNetHooks(gsnAnnounce, gsnSendDestroyed, gsnFireRound);
    gunshipwpn_SetFireRound(gsnFireWeapon);
    // The pilot code asks for the start delay through client_GetStartDelay, which answers for host
    // and client alike.
    gunshippilot_SetNetHooks(client_GetStartDelay, server_SetFireMissionCount);
}
