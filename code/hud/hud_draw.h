// The HUD's drawn elements: the read-outs of the frame, the indicators and name tags, and the map
// views. The helpers that decide what an element shows are separate from the drawing, so a frame
// on any device draws exactly what they return.
#pragma once

#include <cstdint>

#include "hud/hud_state.h"

class GMaterial;
struct HudPicture;
struct DCB;
struct WeaponDef;

// ---- read-outs ----
// The range read-out: "VIRAVIV_DIST" with the whole metres (1 below a metre), or the text of
// "VIRAVIV_DIST1KM" above 1000 metres. `distance` is 16.16 metres.
void hud_FormatRange(int32_t distance, char* out, int32_t size);
// The ammunition count: "%d" of the total, or "%d/%d" of clip and total; empty when none is shown.
void hud_FormatAmmo(int32_t ammoMode, int32_t clip, int32_t total, char* out, int32_t size);
// The game clock of `ticks`: "<label> h:mm:ss".
void hud_FormatClock(int32_t ticks, const char* label, char* out, int32_t size);
// Whether powerup model i (its amount) shows at the world step counter, and the viewport cell of
// the n-th drawn model (column, row).
bool hud_PowerupShown(int32_t amount, int32_t stepCounter);
void hud_PowerupCell(int32_t drawnBefore, int32_t* column, int32_t* row);
// Text line alpha of a console line with `ticks` left: min(ticks x 255 / 186, 255), 0 hidden.
int32_t hud_TextLineAlpha(int32_t ticks);

// ---- indicators ----
int32_t hud_GetHealthState(const DCB* object);
int32_t hud_GetHealthThreshold(const DCB* object, int32_t state);
// The state of a 16.16 health fraction: 2 above 0.75, 1 above 0x6fff, else 0.
int32_t hud_HealthStateOf(int32_t fraction);
// The fade rule: the value `ticksSince` a change, resting at `rest`, capped at `cap`, over
// `fadeTicks` (0: -1, the picture is hidden).
int32_t hud_FadeAlpha(int32_t ticksSince, int32_t rest, int32_t cap, int32_t fadeTicks);
// Round pictures shown for k rounds with r rounds a picture.
int32_t hud_RoundPictures(int32_t rounds, int32_t perPicture);
// Name-tag alpha at `metres` (whole metres): 255 up to 40, down to 63 from 500.
int32_t hud_NameTagAlpha(int32_t metres);
// The use-prompt colour of a point `distance` (16.16) away with a clear line of sight: 0 for none
// (8 m or more, or blocked), green under 5 m, else red.
uint32_t hud_UsePromptColor(int32_t distance, bool clear);
void hud_DrawPicture(int32_t x, int32_t y, int32_t pictureWidth, int32_t pictureHeight, int32_t width, int32_t height,
                     GMaterial* material, uint32_t color);
void hud_DrawBarFrame(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t frame, uint32_t fill, float fraction,
                      int32_t centred);
void hud_DrawMedicCross(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t flag, uint32_t alpha);
// The damage bar (health 16.16 fraction, hit points) at HUDHLTHX.. in the HUD colour.
void hud_DrawDamageBar(int32_t fraction, int32_t hitPoints);
// The charge bar's fraction after `ticks` of charging (a full bar after 93 ticks).
float hud_PowerFraction(int32_t ticks);

// A HUD picture by file name: null when it is not the HUD's or did not load.
const HudPictureSlot* hud_FindPicture(const char* file);
// The waypoint level indicator "WPIndctr.tga" (cells 0 above, 1 below, 2 level); null until loaded.
class GImage;
GImage* hud_GetWaypointImage();
// The font the HUD's texts are drawn in: the mission's bold font, else the HUD's own.
struct FontHandle;
const FontHandle* hud_Font();
// Text in the HUD font at canvas (x, y), DRAW2D_LEFT, _RIGHT or _CENTER; the text is kept in
// hud_State.lastText.
void hud_DrawText(int32_t x, int32_t y, const char* text, uint32_t color, int32_t align);
// The same at screen pixels.
void hud_DrawTextScreen(int32_t x, int32_t y, const char* text, uint32_t color, int32_t align);
// The width of a text in the HUD font (0 without the font), and its character height (12 without).
int32_t hud_TextWidth(const char* text);
int32_t hud_TextHeight();
// A bar like the damage bar at the four layout values from `key` (x, y, width, height) filled to
// the 16.16 fraction, with `label` (may be null) centred under the fill and `top` left-aligned 15
// above, all in the HUD colour.
void hud_DrawBarAt(int32_t key, int32_t fraction, const char* label, const char* top);
// The charge bar at HUDPWRX.. with "%d%" of the fraction.
void hud_DrawPowerBarFraction(float fraction);
void hud_DrawPowerBar();

// What the clip, round and icon pictures of a weapon need.
struct HudWeaponLook {
    const void* id;  // the definition: the icon's fade restarts when it changes
    int32_t clipKey, ammoClass;
    HudPictureSlot clip, rounds, icon;  // a null material: none
    int32_t clipPos[2];                 // x, y
    int32_t roundPos[4];                // first x, first y, step x, step y
    int32_t perPicture;                 // rounds a round picture stands for
};
HudWeaponLook hud_LookOf(const WeaponDef* weapon);
// The clip picture and k round pictures (fade restarted by a change of clip key, total or class);
// returns k, or -1 when nothing is shown (no counts, or a fade time of 0).
int32_t hud_DrawClipPicturesOf(const HudWeaponLook& w, int32_t ammoMode, int32_t clip, int32_t total, int32_t tick);
// The weapon icon at HUDWPNICON; returns its alpha, -1 when not drawn.
int32_t hud_DrawWeaponIconOf(const HudWeaponLook& w, int32_t tick);
// The stance picture of `stance` (0..4) over the five pictures; returns the colour drawn, 0 when
// nothing was drawn.
uint32_t hud_DrawStanceOf(const HudPictureSlot* const pictures[kHudStances], int32_t stance, int32_t health,
                          int32_t tick);
void hud_DrawClipPictures();
void hud_DrawWeaponIcon();
void hud_DrawStance();
// The room prompt's colour at `milliseconds`: red, alpha 80..255 pulsing every 2 seconds.
uint32_t hud_RoomPromptColor(uint32_t milliseconds);
void hud_DrawRoomPrompt();
// The team line: its "client" key and colour by team (null key outside team games); in game type
// 6 `second` is the side's key ("strcli20", "strcli21") or null.
const char* hud_TeamStatusKey(int32_t gameType, int32_t team, uint32_t sideFlags, uint32_t* color, const char** second);
void hud_DrawTeamStatus();
// The take-over text's "Overlays" key and default by object kind (5 building, 1 vehicle) and spawn
// point.
const char* hud_TakeoverKey(int32_t kind, bool spawnPoint, const char** fallback);
void hud_DrawTakeover();

// ---- maps ----
// The grid column letters of a world x (metres from the origin): "A", "B" ... "AA" ...; "ZZ", "ZY"
// ... left of "A"; "??" beyond 675 squares to the left.
void hud_FormatGridColumn(float x, char out[4]);
// Canvas units converted horizontally and then vertically, not below the units (the map page's
// side and grid count).
int32_t hud_ConvertTwice(int32_t units, int32_t screenWidth, int32_t screenHeight);
// The side of the small map page in pixels on a screen of the size.
int32_t hud_MapPageSide(int32_t screenWidth, int32_t screenHeight);
// The colour pulsed toward white at counter B.
uint32_t hud_PulseTowardWhite(uint32_t color, uint32_t counterB);
// Commands 360 and 361: the zoom of the view in use times 0.98 or 1.02 within 0.0625 and 4.0.
int32_t hud_StepZoom(int32_t zoom, bool in);
// The flag and flag-bay icons of networked flag games: false for any other object.
bool hud_GetFlagIconKind(int32_t gameType, int32_t itemId, bool carried, int32_t* cell, uint32_t* color);
// The segments of a ring of `radius` pixels (1 to 64), drawn as a line strip; the count drawn.
int32_t hud_DrawRing(float cx, float cy, float radius, uint32_t color);
int32_t hud_RingSegments(float radius);
// The waypoint mark on a circular map: inside radius R the waypoint's own place at 3/4 size (cell
// 1), else an arrow (cell 7) on the circle at R - s. Returns the cell.
int32_t hud_PlaceWaypointMark(float mapX, float mapY, float cx, float cy, float radius, float inset,
                              uint32_t relativeBearing, float* x, float* y, float* scale);

// ---- map views (rectangles in screen units: left, top, right, bottom) ----
constexpr int32_t kHudBlipLines = 496;
constexpr int32_t kHudBlipTriangles = 488;
constexpr int32_t kHudMaxGrid = 400;
// Team colours of the maps: 1 blue, 2 red, 0 green, other grey.
uint32_t hud_TeamColor(int32_t team);
// The show-enemies switch (game command 130): other teams' players on the maps and name tags.
void hud_SetShowEnemies(int32_t on);
// Draws and empties the footprint batch (triangles, then outline lines).
void hud_FlushMarkerBatch();
void hud_BlipCounts(int32_t* lines, int32_t* triangles);
// Adds the upward faces (normal z above 0.5) of a footprint turned by `rotation` and scaled around
// (x, y): triangles in `color`, the edges no other upward face shares as lines; both batches are
// flushed when either is full afterwards. The faces added.
int32_t hud_BatchFootprint(const float (*faces)[3][3], int32_t count, float x, float y, uint32_t rotation, float scale,
                           uint32_t color);
uint32_t hud_FootprintColor(const DCB* object, uint32_t alpha);
int32_t hud_BatchBlip(const DCB* object, const float rect[4], uint32_t rotation, uint32_t alpha);
bool hud_HasFootprint(const DCB* object);
// The icon quad of an object (corners TL, TR, BR, BL): 0 when it lies beyond its margin outside the
// rectangle, 2 for a building drawn as a footprint, 1 placed.
int32_t hud_MapIconPlace(const DCB* object, const float rect[4], uint32_t rotation, int32_t cell, float quad[8]);
bool hud_MapIconBlinkedOut(int32_t cell, uint32_t color);
// 1 drawn from the atlas, 2 batched as a footprint, 0 nothing.
int32_t hud_DrawMapIcon(const DCB* object, const float rect[4], uint32_t rotation, uint32_t alpha, uint32_t color,
                        int32_t cell);
int32_t hud_DrawObjectIcon(const DCB* object, const float rect[4], uint32_t rotation, uint32_t alpha);
// The marked objects (table B footprints, flush, the rest of table B, table A, flush); the icons drawn.
int32_t hud_DrawMarkedObjects(const float rect[4], uint32_t rotation, uint32_t alpha);
int32_t hud_DrawRosterOnMap(const float rect[4], uint32_t rotation, uint32_t alpha);
// The ring around an object (its model's radius); the segments drawn.
int32_t hud_DrawObjectRing(const DCB* object, uint32_t alpha);
// The compass ring over the canvas rectangle; 1 when drawn (the ring picture loaded).
int32_t hud_DrawCompassRing(int32_t l, int32_t t, int32_t r, int32_t b);
// The map inside the HUD over the canvas rectangle (mask 1: circular); 1 when drawn.
int32_t hud_DrawSpinMap(int32_t l, int32_t t, int32_t r, int32_t b, int32_t mask);
// "(%s,%d)" of a world position (16.16) against the map origin rounded down to 50.
void hud_FormatGridCoords(int32_t x, int32_t y, char* out, int32_t size);
void hud_DrawGridCoords(int32_t x, int32_t y, uint32_t color);
// The column letters and row number of grid line i of a page with `grid` lines around the player
// (whole metres), with the map flip.
void hud_GridLabel(int32_t playerX, int32_t playerY, int32_t originX, int32_t originY, uint32_t flip, int32_t grid,
                   int32_t i, char column[4], int32_t* row);
// The map page of the current mode (1 small, 2 full screen); 1 when drawn.
int32_t hud_DrawMapPage();
// The colour of a name tag over another player of the roster: false when it is not shown (another
// team while the show-enemies switch is off).
struct HudRosterEntry;
bool hud_NameTagColor(const DCB* self, const DCB* other, const HudRosterEntry& entry, uint32_t counter,
                      uint32_t* color);
// The name tags of friendly-tags mode 1 (names) or 2 (marks); the tags drawn.
int32_t hud_DrawNameTags(int32_t mode);
// The overlay map framing a world area (metres: left, top, right, bottom) in the canvas square
// (272, 144) to (752, 624), with the lettered spawn points and the player's cross; 1 when drawn.
int32_t hud_DrawOverlayMap(float wl, float wt, float wr, float wb);
