// The smaller server-to-client object messages on the wire: one writer and one checked reader each
// (conventions as in wire/mpwire.h: little-endian, packed, strings end with a NUL).
//
//   0x23 effect:      s32 x, y, z; u16 particle id; string sound-set name (23)
//   0x29 voice cue:   byte cue; byte person index
//   0x31 sound event: byte kind (0 without position, 1 at a point); string set name (23); with
//                     kind 1: s16 x, y, z in whole units
//   0x32 pick up:     s32 person index; s32 object index
//   0x33 drop weapon: s32 person index
//   0x34 part state:  s16 object index; s16 state; byte element number (1-based)
//   0x35 placed:      s32 weapon slot; s32 placement token
//   0x37 medic kit:   no payload
//   0x46 reload:      u16 person index; byte clip; further bytes (not read)
#pragma once

#include <cstdint>

constexpr int WIRE_RELAY_NAME_MAX = 24;  // 23 characters and the terminator

struct WireEffect {
    int32_t pos[3];
    uint16_t particle;
    char sound[WIRE_RELAY_NAME_MAX];
};
struct WireSoundEvent {
    uint8_t kind;
    char name[WIRE_RELAY_NAME_MAX];
    int16_t pos[3];  // whole units; kind 1 only
};
struct WireVoiceCue {
    uint8_t cue;
    uint8_t person;
};
struct WirePickUp {
    int32_t person;
    int32_t object;
};
struct WirePartState {
    int16_t index;
    int16_t state;
    uint8_t element;
};
struct WirePlacedReply {
    int32_t slot;
    int32_t token;
};
struct WireReload {
    uint16_t person;
    uint8_t clip;
};

// Writers answer the bytes written (0 when the record does not fit); readers 0, or -1 when the
// payload is shorter than the layout or a string runs off its end (the record is then untouched).
int wire_WriteEffect(uint8_t* dst, int capacity, const WireEffect& m);
int wire_ReadEffect(const uint8_t* src, int length, WireEffect* out);
int wire_WriteSoundEvent(uint8_t* dst, int capacity, const WireSoundEvent& m);
int wire_ReadSoundEvent(const uint8_t* src, int length, WireSoundEvent* out);
int wire_WriteVoiceCue(uint8_t* dst, int capacity, const WireVoiceCue& m);
int wire_ReadVoiceCue(const uint8_t* src, int length, WireVoiceCue* out);
int wire_WritePickUp(uint8_t* dst, int capacity, const WirePickUp& m);
int wire_ReadPickUp(const uint8_t* src, int length, WirePickUp* out);
int wire_ReadDropWeapon(const uint8_t* src, int length, int32_t* person);
int wire_WritePartState(uint8_t* dst, int capacity, const WirePartState& m);
int wire_ReadPartState(const uint8_t* src, int length, WirePartState* out);
int wire_WritePlacedReply(uint8_t* dst, int capacity, const WirePlacedReply& m);
int wire_ReadPlacedReply(const uint8_t* src, int length, WirePlacedReply* out);
int wire_WriteReload(uint8_t* dst, int capacity, const WireReload& m);
int wire_ReadReload(const uint8_t* src, int length, WireReload* out);
