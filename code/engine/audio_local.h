// Shared by the sound modules only (front end, converters, mixer, reverb).
#pragma once

#include <cstdint>

// A fault in the calling code (bad channel, not a sound): the message through the program-error
// path; does not return.
[[noreturn]] void audio_ProgramError(const char* text);
// Bad sound data from a file: the message is shown and the caller goes on with a failure value.
void audio_ReportError(const char* text);
// Opens the output when the requested mode allows it and it is not open yet.
void audio_DSoundStart(int channels);

// Samples one channel of an IMA ADPCM block decodes to (a 512-byte mono block, a 1024-byte
// stereo one).
constexpr uint32_t kAdpcmBlockSamples = 1017;

// A mixed sum clamped to the 16-bit sample range.
inline int16_t audio_Sat16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// "AUD1" head fields.
constexpr uint32_t kAud1Head = 16;
uint32_t aud1_Count(const uint8_t* s);
uint32_t aud1_Step(const uint8_t* s);
int aud1_Shift(const uint8_t* s);
bool aud1_Wide(const uint8_t* s);
bool aud1_IsSound(const void* s);
