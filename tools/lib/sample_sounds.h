// The sample game sound bank "kqvgame.lwf": the sound sets the sample weapons fire, reload and hit
// with, the grenades' and rockets' bursts and the footsteps, each over a short sound made here (a
// noise burst with its envelope for a shot, a low thump under noise for a burst, clicks for the
// mechanics). The sounds sit inside the bank (its older form), so the bank is one file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pff_writer.h"

namespace fixtures {

// The sets' names, as the sample weapon and ammunition definitions name them.
inline constexpr const char* kSampleShotRifle = "SHOT_RIFLE";
inline constexpr const char* kSampleShotPistol = "SHOT_PISTOL";
inline constexpr const char* kSampleShotShotgun = "SHOT_SHOTGUN";
inline constexpr const char* kSampleShotLauncher = "SHOT_LAUNCHER";
inline constexpr const char* kSampleReload = "WPN_RELOAD";
inline constexpr const char* kSampleSwitch = "WPN_SWITCH";
inline constexpr const char* kSampleThrow = "WPN_THROW";
inline constexpr const char* kSampleImpact = "IMP_DIRT";
inline constexpr const char* kSampleImpactFlesh = "IMP_FLESH";
inline constexpr const char* kSampleBlast = "EXPLO_GRENADE";

// The bank's bytes.
std::vector<uint8_t> sampleGameSoundBank();
// One of the bank's sounds by name as 16-bit mono samples at 22050 Hz; empty for an unknown name.
std::vector<int16_t> sampleGameSound(const std::string& name);
// The bank as a pack entry.
void sample_AddGameSounds(std::vector<PffWriterEntry>& entries);

}  // namespace fixtures
