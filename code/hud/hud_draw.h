// The HUD's drawn elements: the read-outs of the frame, the indicators and name tags, and the map
// views. The helpers that decide what an element shows are separate from the drawing, so a frame
// on any device draws exactly what they return.
#pragma once

#include <cstdint>

class GMaterial;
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

// ---- maps ----
// The grid column letters of a world x (metres from the origin): "A", "B" ... "AA" ...; "ZZ", "ZY"
// ... left of "A"; "??" beyond 675 squares to the left.
void hud_FormatGridColumn(float x, char out[4]);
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
