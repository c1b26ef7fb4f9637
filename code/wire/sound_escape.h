// The sound escapes of a text line (message 0x0f): byte 7 and two hexadecimal digits name a sound
// the line plays. The server strips a client's own escapes from its chat, the client those of the
// lines it shows.
#pragma once

#include <cstdint>

// The text of a 0x0f line with its sound escapes (byte 7 and two hex digits) removed; the first
// escape's code, or -1 when none.
int32_t client_StripSoundEscapes(const char* text, char* out, int32_t capacity);
