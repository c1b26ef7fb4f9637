// The payloads clients send the server (types 0x03 to 0x41), each described once by a field layout
// that both the writer and the checked reader walk. Handlers decode only through wire_ReadClient,
// so a payload shorter than its layout, or a string without its terminator, never reaches them.
//
// Layout letters: b u8, c s8, h s16, H u16, i s32, I u32, s a NUL-terminated string. Values are
// read into 32-bit words in field order (signed fields sign-extended); the strings go, in order,
// into the record's texts.
//
//   0x03 fired round     I fire time; h shooter; b fire flags; h weapon/ammunition; I spread seed;
//                        i x, y, z; I yaw; I pitch; h target; H round id; b mode; b aim; b speed;
//                        5 x H offsets (50 bytes)
//   0x05 clock echo      I probe id; I client time
//   0x0b text            b kind; s text
//   0x0c respawn         H spawn object (0 any)
//   0x0d resync          h object index
//   0x0f drop object     h item id; i x, y, z; c heading; c pitch; b flags
//   0x11 marked point    h x; h y
//   0x13 voice cue       b cue
//   0x14 mute toggle     c slot; b kind
//   0x15 tag text        s text
//   0x16 weapon choice   up to 6 x c weapon index (missing ones read 0)
//   0x17 map marker      h target slot (-1 team); s text; I a; I b; I c
//   0x18 weapon dropped  h item id; H weapon; 6 x h ammunition; i owner; i reply 1; i reply 2;
//                        i x, y, z; c heading; c pitch; b flags; I object value (47 bytes)
//   0x19 pick up         I object index
//   0x1a part state      h object index; h state; b part
//   0x1b class change    I class
//   0x1c checksum        I checksum
//   0x1d person code     h code
//   0x1f respawned       I client frame
//   0x20 weapon check    c weapon index; I value
//   0x21 ammo check      c ammunition index; I value
//   0x22 player info     c slot; b code
//   0x24 text command    s text
//   0x25 reload          H person index; b clip; further bytes relayed as they are
//   0x28 object query    I low; I high; h start index
//   0x29 id query        H id
//   0x2b stats request   H offset
//   0x2c ping            I tick; b echo
//   0x2f loadout         b class; 6 x c weapon index; 3 x b round count
//   0x33, 0x39 pieces    I version or session number; I offset
//   0x34, 0x37 clock     I client time
//   0x35 byte list       the bytes (at most 51 kept)
//   0x07, 0x08, 0x10, 0x23, 0x2d, 0x2e, 0x30, 0x32: no payload
#pragma once

#include <cstdint>

#include "wire/mpwire.h"

constexpr int kWireClientValues = 24;
constexpr int kWireClientTexts = 2;
constexpr int kWireClientTextMax = 256;

struct WireClientRecord {
    int32_t v[kWireClientValues];
    char text[kWireClientTexts][kWireClientTextMax];
    int32_t used;  // payload bytes the layout covered
};

// The layout of a client-to-server type (above), or null for a type without a fixed layout.
const char* wire_ClientLayout(int type);
// Writes the values and texts in the type's layout; the bytes written, 0 for a type without a
// layout or when the payload does not fit.
int wire_WriteClient(uint8_t* dst, int capacity, int type, const int32_t* values, const char* const* texts);
// Reads a payload in the type's layout: 0, or -1 when it is shorter than the layout (or a string
// runs off its end) or the type has none. Bytes after the layout are left for the handler.
int wire_ReadClient(const uint8_t* src, int length, int type, WireClientRecord* out);
