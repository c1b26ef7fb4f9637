// The direction-of-danger display and the marked objects (see hud_marks.cpp); the calls other
// folders make go through hud/hud.h and hud/incoming.h.
#pragma once

#include <cstdint>

class GMaterial;
struct DCB;
struct HudMarker;

// The bearing word from (px, py) to (x, y): atan2(x - px, py - y) as a turn in 32 bits.
uint32_t hud_BearingTo(int32_t px, int32_t py, int32_t x, int32_t y);
// The twelve-sector index (0..11) of a bearing seen with the heading word: sector k holds
// 15 + 30k to 45 + 30k degrees of bearing - heading (straight ahead is 90 degrees, sector 2).
int32_t hud_SectorOf(uint32_t bearing, uint32_t heading);
void hud_TickDamageMarkers(int32_t tick);
// The colour of a marker code: false for the refused codes (24 to 32, 42 and up).
bool hud_MarkerColor(int32_t code, uint32_t* color);
void hud_SetMarker(int32_t index, int32_t icon, int32_t code, int32_t flags);
void hud_ClearMarkers();
void hud_TickMarkers(int32_t elapsed);
// Entry `slot` of the 512 (table A 0..255, table B 256..511).
HudMarker* hud_MarkerAt(int32_t slot);
// The used object of an index in the whole object block, else null.
const DCB* hud_ObjectAt(int32_t index);
// Server message 61 (u16 object index, u8 icon, u8 colour code, u8 flags) and 59 (no payload);
// 1 when the message was taken.
int32_t hud_OnMarkerMessage(const uint8_t* payload, int32_t size);
int32_t hud_OnClearMarkersMessage(const uint8_t* payload, int32_t size);
// Gives the client's message table the two calls above (start-up).
void hud_InstallClientHooks();
// The client's overlay lists reach the mission's caption box and the HUD colour (called by
// hud_InstallClientHooks).
void hud_InstallClientOverlayHooks();
// A camera-space point (16.16) to the screen: 0 inside the view, 1 moved to the view's edge or too
// near; the first two words then hold the screen pixel.
int32_t hud_ProjectMarker(int32_t point[3]);
// A picture centred on (x, y) of the 1024x768 canvas, moved inside it (and then orange); 0 when
// the material is null and nothing was drawn.
int32_t hud_DrawMarkerQuad(int32_t x, int32_t y, int32_t width, int32_t height, GMaterial* material, uint32_t color);
void hud_DrawThreatRing(int32_t cx, int32_t cy, int32_t radius);
// The damage slices over the map inside the HUD (canvas rectangle); the number drawn.
int32_t hud_DrawDamageSectors(int32_t l, int32_t t, int32_t r, int32_t b);
void hud_DrawThreatRingAt(int32_t l, int32_t t, int32_t r, int32_t b);
// Whether a target counts as friendly for the crosshair: a person of the player's side or of
// neither side 1 nor 2; never in a networked game of type 0, 4 or 9.
bool hud_TargetFriendly(const DCB* target, const DCB* player, bool networked, int32_t gameType);
// The ally-mark option: bit 3 of the game's option word clear (bit 8 on a process without a
// local player).
bool hud_AllyMarkOption(uint32_t optionWord, bool localPlayer);
// The target marker, the weapon's crosshair picture and the ally mark over the 3D view; returns
// bit 0 when the target marker, bit 1 when the crosshair, bit 2 when the ally mark was drawn.
int32_t hud_DrawCrosshair(DCB* player);
