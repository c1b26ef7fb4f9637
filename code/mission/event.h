// What the object world uses of the mission flow: the event block of a mission file, the pause
// and freeze words, the epilogue and the local player's score counters.
// (Stand-in until the mission flow exists: events are checked and skipped, never run; the game is
// never paused; no epilogue runs; the score counters stay as their writers set them.)
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the event block at *offset of a mission file image: three int32 counts E, T, A, then E
// 24-byte events, T 32-byte triggers and A 32-byte actions. Advances *offset past the block and
// returns 1; returns 0 (offset unchanged) when a count is negative or the block runs past the end.
int event_Load(const uint8_t* file, size_t size, size_t* offset);
// Releases the mission's events.
void event_Free();
// Counts of the loaded block (0 after event_Free).
extern int32_t event_Counts[3];

class ParticleSystem;
// Release callback of a marker's effect: clears the marker's (`value`) effect field when it still
// names the ending effect.
void event_MarkerEffectEnded(ParticleSystem* effect, void* value);

// The game is paused / frozen by the mission flow.
extern int32_t mission_paused;
extern int32_t mission_frozen;
// Set while the end-of-mission epilogue runs; epilog_Run steps it once per world tick.
extern int32_t epilog_Running;
void epilog_Run();

// The twelve score counters of the local player's mission statistics.
extern int32_t mission_ScoreCounters[12];
