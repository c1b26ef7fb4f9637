// The gunship's network state and the host's relay of it. The codec is bound to the "tvrk" object
// class as gunship_NetState, an object state codec (server/objnet.h) that this process's gunship
// sends to the host through the client.
//
// Payloads (little-endian, packed):
//   kind 1 target   i32 record index of the locked target in the object block (0-based), -1 none   4
//   kind 2 loadout  u16 cannon rounds, u8 stations[14]                                            16
//   kind 3 health   u16 hit points, u16 damage bits                                                 4
//   kind 10/11/12   i32 x, y, z; u8 yaw, pitch, roll (top bytes); i32 vx, vy, vz; u32 flags;
//   motion          i16 turret yaw, turret pitch; i16 aim x, y, z (whole units);
//                   from a client (kind 10) also i16 pending self-damage                   41 / 43
#pragma once

#include <cstdint>

struct DCB;
struct ObjNetContext;
struct ServerPlayer;

constexpr int32_t kGunshipMotionHost = 41;
constexpr int32_t kGunshipMotionClient = 43;
constexpr int32_t kGunshipRelayMessage = 18;

struct GunshipNetState {
    // Whose object a sender plays (the host trusts a sender only about its own gunship).
    DCB* (*peerObject)(const ServerPlayer* sender) = nullptr;  // null: net_PeerObject
    // Counts of what the host refused, for the tools and tests.
    int32_t refused = 0;
    int32_t relayed = 0;
};
extern GunshipNetState gunshipnet_State;
void gunshipnet_Reset();

// Installs the gunship's calls into the multiplayer layer (announcing states to the host, the
// destruction message, the rotor-blade rounds).
void gunshipnet_Install();
// Builds one kind of the gunship's state into a buffer as this process would send it (mode 1 on
// the host, 3 on a client); its length, or -1 when refused or it did not fit.
int32_t gunshipnet_Build(DCB* gunship, int32_t kind, uint8_t* buffer, int32_t capacity);
// The gunship's object state codec, bound to the "tvrk" class (world/class.cpp).
int32_t gunship_NetState(ObjNetContext* context);
