// What the frame needs of the mission flow: the overlays of a networked game. (Stand-in until the
// mission flow draws: the overlays draw nothing, no speech is stopped.)
#pragma once

#include <cstdint>

struct Canvas2D;
struct DCB;

void mission_DrawOverlays();
void mission_DrawCaptionBox(Canvas2D* screen, int32_t left, int32_t top, int32_t right, int32_t bottom,
                            const char* caption, int32_t alpha);
void mission_DrawClientStatus();
void wac_StopSpeech(int32_t unused, DCB* speaker);
