// Screenshots: the back buffer as "SS%05d.pcx" (24-bit, run-length coded) under the first free
// number, or, in the capture mode, as numbered run-length TGA files ("<prefix>SS%05d.tga" when a
// capture prefix is given, else the first free "SS%05d.tga"). Files are written under a temporary
// name and renamed, so a failed write never leaves half a picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ShotState {
    int32_t capture = 0;                   // the capture mode: numbered TGA captures instead of PCX pictures
    char prefix[64] = {};                  // the capture prefix (empty: first free name)
    int32_t counter = 0;                   // the next capture number with a prefix
    int (*exists)(const char*) = nullptr;  // the name test (file_Exists when none)
};
extern ShotState shot_State;
void shot_Reset();

constexpr int32_t kShotLastNumber = 99998;  // "SS99998" is the last name tried

// Takes a screen shot by the mode above.
void shot_TakeScreenshot();
// The first "SS%05d.<extension>" from 0 to 99998 that does not exist; false when all are taken.
bool shot_FirstFreeName(const char* extension, char* out, size_t capacity);
// The back buffer as a 24-bit PCX with a grey header palette; the extension becomes "pcx".
// False when no buffer or no file could be made.
bool shot_WritePcx(const char* fileName);
// 0x00RRGGBB pixels (rows from the top) as a run-length true-colour TGA with its origin at the
// lower left; the extension becomes "tga". False when nothing was written.
bool shot_WriteTga(const char* fileName, const uint32_t* pixels, int32_t width, int32_t height);
// The TGA file's bytes: packets of up to 128 pixels, which run on across row ends.
std::vector<uint8_t> shot_EncodeTga(const uint32_t* pixels, int32_t width, int32_t height);
