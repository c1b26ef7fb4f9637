// Local-player services another module is building now; the stand-ins answer "nothing".
// The local player's optics, view-weapon and flash state that the frame and the optics read.
// (Stand-in until the local player's code exists: the scope state of a scoped current weapon,
// nothing drawn, binoculars down, night vision off, no shake or flashes, zero binocular offsets.)
#pragma once

#include <cstdint>

struct DCB;

// The character attribute value of a code (10 to 13) of a character class; false when not given.
bool charattr_GetValue(int32_t character, int32_t code, int32_t* value);
// The weapon sway offsets of the local player while the sway is active (false: inactive).
bool player_GetSwayOffsets(int32_t* yawOffset, int32_t* pitchOffset);
// Clears the two view-state words of the local player module (a new spawn).
void player_ClearViewState();
// The local player's current marker and its 1-based place in the marker list; null when none.
DCB* player_CurrentMarker(int32_t* number);
// The scope state (zoom step) when the current weapon is scoped, else 0.
int32_t player_IsScopedIn();
// The first-person weapon in the main view (not while dead), and into the current view at an aspect.
void player_DrawViewWeapon();
void player_RenderViewWeapon(float aspect);
// The current weapon's 2D overlays (the sight picture).
void player_DrawWeaponOverlays();
// The binoculars-raised byte; the night-vision state (0 off, 1 on, 2).
extern uint8_t player_Binoculars;
extern int32_t player_NightVision;
// Draws two new binocular offsets (angle words for yaw and pitch).
void player_DrawBinocularOffsets(int32_t offsets[2]);
// The shake amount and the white, red and blue flash amounts (0..255).
struct PlayerFlashes {
    int32_t shake, white, red, blue;
};
extern PlayerFlashes player_Flashes;
// The motion-state word (bits 0x180000 switch optics off unless sighted in).
extern uint32_t player_MotionState;
// The profile option that allows optics in camera modes other than the own view.
extern int32_t player_OpticsAnyCamera;
