// Server calls of the scenery classes that the multiplayer code does not provide yet.
#pragma once

#include <cstdint>

struct DCB;

// Every person, item and decoration whose position lies inside the box from (x - a, y - a, z - b)
// to (x + a, y + a, z + b) gets hit_points 0; decorations of category 5 are spared.
void server_KillInBox(const int32_t centre[3], int32_t a, int32_t b);
// Tells the players that the flag went back to its base (no message yet).
void server_AnnounceFlagReturn(DCB* flag);
struct SndTrigSet;
// On a networked host broadcasts a sound event with the set's name and the point (no message yet).
void server_SendSoundEvent(SndTrigSet* set, const int32_t point[3]);
// On a networked host tells the in-game players other than the host (message 0x23, sent once);
// then starts the effect and plays the sound here.
void server_SendEffect(const int32_t position[3], const char* effect, SndTrigSet* sound);
