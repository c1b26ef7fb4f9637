// What the frame needs of the mission flow: its flags, the overlays of a networked game and the
// cinematics' drawing. (Stand-in until the mission flow draws: no load is pending, the overlays
// and the cinematics draw nothing, no speech is stopped.)
#pragma once

#include <cstdint>

struct Canvas2D;
struct DCB;

// Set at mission start, cleared by the first presented frame.
extern int32_t mission_FirstFrame;
// A mission or save-game load is pending: no frame is drawn.
extern int32_t mission_LoadPending;
void mission_DrawOverlays();
void mission_DrawCaptionBox(Canvas2D* screen, int32_t left, int32_t top, int32_t right, int32_t bottom,
                            const char* caption, int32_t alpha);
void mission_DrawClientStatus();
void wac_StopSpeech(int32_t unused, DCB* speaker);
void cine_RenderViews();
void cine_DrawFrame();
void cine_Draw2D();
