// The call record of the object network state codecs and its checked field cursor: what a codec
// is asked to do, the payload it builds or applies, and the little-endian field readers and writers.
// The weapons' own codecs (mines, missiles, the round events) and the client's and server's codecs
// (server/objnet.h) all run through it.
#pragma once

#include <cstdint>

struct DCB;
struct ServerPlayer;

// What a codec is asked to do.
enum : int32_t {
    OBJNET_BUILD_SERVER = 1,
    OBJNET_APPLY_CLIENT = 2,
    OBJNET_BUILD_CLIENT = 3,
    OBJNET_APPLY_SERVER = 4,
};

// The call record of a class codec. Building, every field advances the cursor and is stored only
// when it fits; one that does not sets `overrun`, and such a payload is never sent. Applying, a
// field missing from the payload reads as 0 and sets `overrun`, so a codec reads its whole record
// and tests `overrun` once before it changes anything.
struct ObjNetContext {
    uint8_t* start = nullptr;   // first byte of the payload
    int32_t capacity = 0;       // bytes available (build) or the payload's length (apply)
    uint8_t* end = nullptr;     // start + capacity
    uint8_t* cursor = nullptr;  // next byte to write or read
    DCB* object = nullptr;
    int32_t mode = 0;
    int32_t code = 0;
    ServerPlayer* sender = nullptr;  // applying on the server: the sending player's record
    bool overrun = false;
};

// A context over `size` bytes at `data` (none for a null pointer or a negative size).
ObjNetContext objnet_Context(DCB* object, int32_t mode, int32_t code, uint8_t* data, int32_t size);
// Bytes written or read so far.
int32_t objnet_Used(const ObjNetContext* c);

void objnet_PutU8(ObjNetContext* c, uint32_t v);
void objnet_PutU16(ObjNetContext* c, uint32_t v);
void objnet_PutU32(ObjNetContext* c, uint32_t v);
uint8_t objnet_GetU8(ObjNetContext* c);
uint16_t objnet_GetU16(ObjNetContext* c);
uint32_t objnet_GetU32(ObjNetContext* c);
inline void objnet_PutI32(ObjNetContext* c, int32_t v) { objnet_PutU32(c, static_cast<uint32_t>(v)); }
inline int32_t objnet_GetI32(ObjNetContext* c) { return static_cast<int32_t>(objnet_GetU32(c)); }
