// Object network state codecs: the context every class codec is called with, its checked field
// cursor, and the codecs of the object classes (objnet_codec.cpp). The codecs run only through the
// object events (objnet_event.h).
//
// Payloads (little-endian, packed; "compact" is net_PackCompact16 of a coordinate minus the
// reference point; "top" is an angle or word shifted right 24):
//   position block      s16 parent (1-based object index, 0 none); 3 x compact x, y, z, or with a
//                       parent the offset turned into the parent's frame (compacted, no reference)
//   generic  1          s32 AI target (0-based object index, -1 none)
//            11         position block; byte flags; top facing; top pose 2; top pose 3; byte anim
//            12         position block
//   sgul     11         3 x compact; top heading; byte flags; s16 speed >> 8; s16 climb >> 8;
//                       s32 state; s16 timer >> 4; top facing; byte phase
//   prnh     11         3 x compact; top heading; byte flags; s16 word 1; s16 word 2; byte word 3
//   slgt     11         3 x compact; top heading; byte flags; top facing; top beam; s16 spread >> 8
//   peng     11         3 x compact; top heading; byte flags; top facing; byte state (0-4)
//   sgul, prnh, peng 12 3 x compact
//   plyr     11         position block; byte heading, pitch (rounded tops); s16 vertical speed;
//                       byte motion (bits 16-23); byte flags; byte anim; byte weapon; u16 seat
//                       (seated: 1-based seat object; else 0x8000 | health level << 4 | class)
//            12         position block
//            10         s32 clock; 3 x s32 position (world, or the offset in the parent's frame);
//                       s16 heading, pitch (high halves); s16 vertical speed; byte motion;
//                       byte anim; byte weapon; u16 parent (1-based, 0 none)
#pragma once

#include <cstdint>

#include "weapons/objnet_cursor.h"

// The point compact coordinates are taken against on this side: the server sets it to the
// receiving player's person before it builds that player's events; a client applies against the
// reference of its last player state message (client_State.player.reference).
struct ObjNetState {
    int32_t reference[3];
    int32_t refused;  // applied records refused (short, or naming an object that does not exist)
};
extern ObjNetState objnet_State;
void objnet_Reset();
void objnet_SetReference(const int32_t point[3]);

// Health levels of a person: 2 from r = h * 65536 / m >= 49153 on, 1 above 0x6FFF, else 0 (m the
// maximum, 0 read as 1); and the hit points a level reads back as.
int32_t objnet_HealthLevel(int32_t hitPoints, int32_t maxHitPoints);
int32_t objnet_HealthFromLevel(int32_t level, int32_t maxHitPoints);

// A code-10 report moves its person by at most this much per server frame since its previous
// report, horizontally and vertically; a parent named by one must be a vehicle or a gun within
// kObjNetParentReach of the reported position.
constexpr int32_t kObjNetStepLimit = 0xC000;
constexpr int32_t kObjNetClimbLimit = 0x40000;
constexpr int32_t kObjNetParentReach = 5 * 0x10000;

// Codecs: 0 when built or applied, -1 when the mode or code is not handled, a build condition
// fails or an applied record is short or names what does not exist (then nothing changed).
int32_t objnet_GenericState(ObjNetContext* c);
int32_t objnet_PlayerState(ObjNetContext* c);
int32_t objnet_SgulState(ObjNetContext* c);
int32_t objnet_PrnhState(ObjNetContext* c);
int32_t objnet_SlgtState(ObjNetContext* c);
int32_t objnet_PengState(ObjNetContext* c);
// The AI vehicles' (aiveh_net.cpp); the gunship's, gunship_NetState, is the client's
// (client/gunship_net.h).
int32_t aiveh_PackState(ObjNetContext* context);
