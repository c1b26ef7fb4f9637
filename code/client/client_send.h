// The client's send side: the send step of the packet rules on its one connection (bundling,
// resends, resend requests, redundant resends), the bounded packers of client-to-server payloads
// (layouts in wire/mpwire.h and mpwire_client.h) and the helpers game code calls.
//
// Every packer writes into (dst, capacity) and returns the bytes it wrote; a message whose fixed
// part does not fit returns 0 and is not sent. One 1024-byte scratch serves the helpers.
#pragma once

#include <cstdint>

#include "client/mp_controls.h"
#include "engine/math.h"
#include "wire/operator_words.h"

struct DCB;
struct JoinRequest;

constexpr int32_t kClientScratch = 1024;
constexpr int32_t kClientMuteSlots = 64;
constexpr int32_t kClientCommandWords = 16;
// The command-word record's size and its words' scramble value: wire/operator_words.h.
// The one-byte value command lines are scrambled with (the server uses the same).
constexpr uint8_t kClientLineScramble = 0xA7;
// A position offset travels while every axis moved at most this far (16.16 units).
constexpr int32_t kClientOffsetLimit = 32766;

// ---- Packet layer ----------------------------------------------------------------------------

void client_SendBundle();
void client_ResendPacket(uint32_t sequence);
void client_SendResendRequest(int32_t mode);
// The per-frame send step; 1 when a new packet left.
int32_t client_SendPending();

// ---- Packers ---------------------------------------------------------------------------------

int32_t client_PackJoinRequest(uint8_t* dst, int32_t capacity, const JoinRequest& request);
int32_t client_PackMissionLoaded(uint8_t* dst, int32_t capacity, const char* mission, uint32_t a, uint32_t b,
                                 uint32_t c);
int32_t client_PackClockFrame(uint8_t* dst, int32_t capacity, uint32_t clockFrame);
int32_t client_PackPing(uint8_t* dst, int32_t capacity, uint32_t time, uint8_t echo);
int32_t client_PackServerInfoRequest(uint8_t* dst, int32_t capacity, uint32_t version, uint32_t offset);
int32_t client_PackSessionRequest(uint8_t* dst, int32_t capacity, uint32_t number, uint32_t offset);
int32_t client_PackFullPosition(uint8_t* dst, int32_t capacity, uint32_t frame, const int32_t pos[3]);
// One byte per other player's person, nearest first; empty on a host or without a local person.
int32_t client_PackNearestPeople(uint8_t* dst, int32_t capacity);
// u32 a, b, rounds, then filler up to n bytes (n limited to 12..512); the filler is drawn from a
// seeded generator, also for bytes that do not fit.
int32_t client_PackProbeAnswer(uint8_t* dst, int32_t capacity, uint32_t a, uint32_t b, uint32_t rounds, int32_t n);

// ---- Send helpers ----------------------------------------------------------------------------

void client_SendJoinRequest();
// Positions: offsets (0x3d) while each axis moved at most kClientOffsetLimit from the base, else
// the full position (0x3e). Nothing unless networked, not hosting, in the game, person alive.
void client_SendPosition();
void client_SendPositionOffset();
void client_SendFullPosition();
// The mission frame's rule: the full position in a frame in which the client has just sent.
void client_SendFramePosition();
// Aim value step of the local player's current weapon (0..39), `fallback` without one.
int32_t client_GetRecoilStep(int32_t scoped, int32_t fallback);
// Message 0x17's payload: recipient (u16 LE, 0xFFFF all), the name (bytes and a terminating zero),
// x, y, z (i32 LE each). Answers the bytes written, 0 when it does not fit.
int32_t client_PackNamedPosition(uint8_t* out, int32_t capacity, uint16_t recipient, const char* name,
                                 const int32_t position[3]);
void client_SendMuteToggle(int32_t slot, int32_t kindFlag);
void client_SendPartState(DCB* object, int32_t element);
void client_SendLoadoutChoice(int32_t classCode, int32_t class2, int32_t class1, int32_t class0, const int32_t items[3],
                              const int32_t counts[3]);
void client_RequestLoad();
void client_RequestObjectState(int32_t objectIndex);
// Stores a 10-byte record {byte code; byte length (0 free); 8 bytes word XOR kClientWordScramble}.
// 0 when stored, -1 when all 16 are in use by other codes or the record is bad.
int32_t client_StoreCommandWord(const uint8_t* record);
// Replaces every occurrence of the marker (letter case ignored) in place within the text's
// `capacity` bytes; a replacement that would run past the buffer stops there. The count replaced.
int32_t client_ReplaceMarker(char* text, int32_t capacity, const char* marker, const char* replacement);
// The template with "$A" and "$B" replaced, in the shared 1024-byte buffer.
const char* client_FillNames(const char* templ, const char* a, const char* b);
// The drop of the local player's weapon as an object (0x18, 47 bytes, reliable).
void client_SendPlacedObject(DCB* object, int32_t itemId, int32_t weapon, const int32_t values[6], const int32_t pos[3],
                             int32_t heading, int32_t pitch, int32_t flags);
