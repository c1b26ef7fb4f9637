// The command map's "!Map" tab and the map renderer behind it: a top-down view over the mission's
// repeating 1024 m map picture, the lettered and numbered 100 m grid, object symbols, grid
// references, panning, zooming, picking, the info panel and the editing of player waypoints.
// World positions are 16.16 metres; everything drawn is in screen pixels.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "character/cmdact.h"
#include "character/console.h"
#include "character/local_player.h"
#include "character/player.h"
#include "character/player_route.h"
#include "client/client_send.h"
#include "client/cmaplink.h"
#include "client/mp_controls.h"
#include "engine/input.h"
#include "engine/text.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/font.h"
#include "gfx/material.h"
#include "hud/cmap.h"
#include "hud/hud_marks.h"
#include "hud/hud_state.h"
#include "hud/ovl.h"
#include "mission/mission.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "wire/mpwire.h"
#include "wire/team_colour.h"
#include "world/dcb.h"
#include "world/dcb_handle.h"
#include "world/game_type.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

// Being 64-bit, this constant lifts the grid products built from it into 64-bit arithmetic. A
// signed 32-bit 16.16 value ends just under 32768 m, so sums made near the world's edge would
// otherwise overflow.
constexpr int64_t kCmapMetre = 0x10000;
constexpr int32_t kCmapPanLimit = 1024 * 0x10000;
// Zoom is 16.16 metres per pixel for a canvas 1024 pixels wide, so a smaller value shows a closer
// view. The range runs from 0.25 m to about 3.6 m per pixel.
constexpr int32_t kCmapZoomMin = 0x4000, kCmapZoomMax = 0x39999;
constexpr int32_t kCmapIdWaypoint = 6089, kCmapIdMarker = 6005, kCmapIdZone = 6006;
constexpr int32_t kCmapClassWaypoint = 7;

// The low bits choose which kinds of object are drawn, while the higher ones change how they are
// drawn. CMAPL_USE says that the caller has chosen the kinds itself; without it cmap_DrawMap turns
// the five object layers on. CMAPL_COLOUR makes cmapSymbol keep the colour it is given.
enum : int32_t {
    CMAPL_BUILDINGS = 0x1,
    CMAPL_VEHICLES = 0x2,
    CMAPL_PEOPLE = 0x4,
    CMAPL_WAYPOINTS = 0x8,
    CMAPL_FLAGS = 0x10,
    CMAPL_NAMES = 0x20,
    CMAPL_COLOUR = 0x100,
    CMAPL_OUTLINE = 0x1000,
    CMAPL_BLINK = 0x4000,
    CMAPL_USE = 0x8000,
};

uint32_t cmapFrame() { return uint32_t(mission_tick); }

int32_t cmapItemId(const DCB* o) { return o && o->def ? o->def->id : 0; }
// Membership of the waypoint array is tested before the definition, so a record in that array
// counts as a waypoint even when it has no definition. Null gives 0.
int32_t cmapClass(const DCB* o) {
    if (!o) return 0;
    if (dcb_Arrays.waypoints && o >= dcb_Arrays.waypoints && o < dcb_Arrays.waypoints + DCB_WAYPOINTS)
        return kCmapClassWaypoint;
    return o->def ? o->def->category : 0;
}
// Accepts either a slot in the waypoint array or one of two item ids, so waypoints that live in
// another object array are recognised too.
bool cmapIsWaypoint(const DCB* o) {
    const int32_t id = cmapItemId(o);
    return cmapClass(o) == kCmapClassWaypoint || id == kCmapIdMarker || id == kCmapIdWaypoint;
}
bool cmapIsPerson(const DCB* o) {
    return o && dcb_Arrays.people && o >= dcb_Arrays.people && o < dcb_Arrays.people + DCB_PEOPLE;
}

// Whole metres of a 16.16 distance: away from zero for x (raised), toward minus infinity for y.
int64_t cmapFloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

const DCB* cmapLocal() { return localperson_State.object; }

}  // namespace

// Names run A to Z, then AA to ZZ, which makes 26 + 26 * 26 = 702 before they repeat. Column 25 is
// Z, 26 is AA, 701 is ZZ and 702 is A again; -1 wraps to 701. At most three bytes of the buffer
// are written, terminator included.
void cmap_ColumnName(int64_t column, char out[4]) {
    if (column < 0) column = ((column % 702) + 702) % 702;
    column %= 702;
    if (column < 26) {
        out[0] = char('A' + column);
        out[1] = 0;
    } else {
        out[0] = char('A' + column / 26 - 1);
        out[1] = char('A' + column % 26);
        out[2] = 0;
    }
}

// Gives the number of the 100 m row whose lower edge is y. Numbers fall as y rises and repeat
// every 10,000 m: y = 200 m gives 10 - 2 = 8, y = 1000 m gives 0, and y = 1400 m gives -4, which
// wraps to 96.
int32_t cmap_RowLabel(int64_t y) {
    const int64_t band = 10000 * kCmapMetre;
    const int64_t m = ((y % band) + band) % band;
    int64_t label = 10 - m / (100 * kCmapMetre);
    label = ((label % 100) + 100) % 100;
    return int32_t(label);
}

// The result sits in one static buffer that the next call overwrites, so use or copy it first. For
// x = 250 m, y = 250 m the column is (250 + 1000) / 100 = 12, or M, and the row is 750 / 100 + 1 =
// 8, giving M8, which agrees with the labels of cmapDrawGrid.
const char* cmap_GridRef(const int32_t position[2]) {
    static char s_cmapGridRef[kCmapGridRefMax];
    const int64_t c = cmapFloorDiv(int64_t(position[0]) + 1000 * kCmapMetre, 100 * kCmapMetre);
    int64_t d = 1000 * kCmapMetre - int64_t(position[1]);
    // North of 1000 m the distance turns negative and is wrapped into the 10,000 m band: y = 1450
    // m gives -450, then 9550, and so row 96, the same number that cmap_RowLabel gives that
    // square.
    if (d < 0) d = ((d % (10000 * kCmapMetre)) + 10000 * kCmapMetre) % (10000 * kCmapMetre);
    const int64_t r = d / (100 * kCmapMetre) + 1;
    char col[4];
    cmap_ColumnName(c, col);
    std::snprintf(s_cmapGridRef, sizeof s_cmapGridRef, "%s%d", col, int(r % 1000));
    return s_cmapGridRef;
}

// Converts in place from screen pixels to world units, using the view left by the latest
// cmap_DrawMap, so a map must have been drawn first. Screen y grows downward and world y upward,
// hence the order of the subtraction for y.
void cmap_MapToWorld(int32_t* x, int32_t* y) {
    const CmapView& v = cmapscr_State.view;
    int64_t dx = int64_t(v.scale) * (int64_t(v.screenCentreX) - *x);
    // Rounds the offset from the centre away from zero to a whole metre. At half a metre per
    // pixel, a point 3 pixels right of the centre is 1.5 m off and becomes 2 m. Only the offset is
    // rounded, so x keeps any fraction of a metre in the view's centre.
    if (dx & 0xFFFF) dx = dx > 0 ? (dx | 0xFFFF) + 1 : -((-dx | 0xFFFF) + 1);
    int64_t wy = int64_t(v.centreY) + (int64_t(v.screenCentreY) - *y) * v.scale;
    // Clearing the low 16 bits rounds the finished coordinate down, for negative values too: -1.5
    // m becomes -2 m.
    wy &= ~int64_t(0xFFFF);
    *x = int32_t(std::clamp<int64_t>(int64_t(v.centreX) - dx, INT32_MIN, INT32_MAX));
    *y = int32_t(std::clamp<int64_t>(wy, INT32_MIN, INT32_MAX));
}

// Returns the recorded symbol nearest to the point, or null. The limit is a squared distance below
// 1000, so a symbol 31 pixels away (961) can be hit and one 32 away (1024) cannot. On a tie the
// symbol recorded first wins.
DCB* cmap_PickAt(int32_t x, int32_t y) {
    const CmapView& v = cmapscr_State.view;
    int64_t best = 1000;
    DCB* found = nullptr;
    for (int32_t i = 0; i < v.pickCount; ++i) {
        const int64_t dx = int64_t(v.picks[i].x) - x, dy = int64_t(v.picks[i].y) - y;
        const int64_t d = dx * dx + dy * dy;
        // The pick list holds handles from the last draw, so an object may have gone since then;
        // an entry whose handle gives null is passed over.
        DCB* o = dcb_FromHandle(v.picks[i].object);
        if (o && d < best) {
            best = d;
            found = o;
        }
    }
    return found;
}

void cmap_SetHighlight(const DCB* object) { cmapscr_State.view.highlight = dcb_Handle(object); }

// Only drops the pointers; nothing is released here. With no picture set, cmapDrawBackground
// returns early and the rest of the map still draws.
void cmap_FreeMapPictures() {
    CmapState& s = cmapscr_State;
    s.mapPicture = s.mapPictureAlt = nullptr;
    // The widget pictures' materials go with the mission's materials too.
    for (CmapPicture* p : {&s.upArrow, &s.downArrow, &s.toolPicture, &s.altPicture, &s.centre, &s.receive, &s.chat})
        *p = CmapPicture{};
}

// Each step changes the zoom by a tenth of its current value, in whole units, so stepping in and
// out again need not return to the same value: 65536 goes to 58982 and then back to 64880.
int32_t cmap_ZoomIn(int32_t zoom) { return std::max<int32_t>(kCmapZoomMin, int32_t(int64_t(zoom) * 9 / 10)); }
int32_t cmap_ZoomOut(int32_t zoom) { return std::min<int32_t>(kCmapZoomMax, int32_t(int64_t(zoom) * 11 / 10)); }

// The pan is an offset from the local player, not a world position. The sum is made in 64 bits
// before it is clamped to 1024 m either way, so a large drag cannot wrap around.
void cmap_Pan(int64_t dx, int64_t dy) {
    CmapState& s = cmapscr_State;
    s.panX = int32_t(std::clamp<int64_t>(s.panX + dx, -kCmapPanLimit, kCmapPanLimit));
    s.panY = int32_t(std::clamp<int64_t>(s.panY + dy, -kCmapPanLimit, kCmapPanLimit));
}

// The selection is kept as a handle and resolved on each call, so callers have to expect null and
// should not hold the pointer from one frame to the next.
DCB* cmap_Selected() { return dcb_FromHandle(cmapscr_State.selected); }
void cmap_Select(const DCB* object) { cmapscr_State.selected = dcb_Handle(object); }

namespace {

// The values that stay the same through one cmap_DrawMap call, passed down to the drawing helpers.
// The layers here already have the defaults filled in.
struct CmapDraw {
    Canvas2D* canvas;
    int32_t layers;
    uint32_t textColour, alertColour, promptColour;
};

// The order of the tests matters: people and waypoints are settled before the item id and category
// are looked at. An object that fits none of the groups is shown whatever the layers say.
bool cmapLayerOn(const DCB* o, int32_t layers) {
    if (cmapIsPerson(o)) return layers & CMAPL_PEOPLE;
    if (cmapIsWaypoint(o)) return layers & CMAPL_WAYPOINTS;
    const int32_t id = cmapItemId(o);
    if (id == 4091 || id == 4093 || id == 4095) return layers & CMAPL_FLAGS;
    const int32_t c = cmapClass(o);
    if (c == ITEM_VEHICLE) return layers & CMAPL_VEHICLES;
    if (c == ITEM_BUILDING || c == ITEM_DECORATION) return layers & CMAPL_BUILDINGS;
    return true;
}

// The local player has a colour of his own, and other people are told apart only as same side or
// not. With no local player, people get the alert colour. Other objects are coloured by their side
// number.
uint32_t cmapColourOf(const DCB* o, const CmapDraw& d) {
    const DCB* self = cmapLocal();
    if (cmapIsPerson(o)) {
        if (o == self) return 0xFFFF8000u;
        return self && o->side == self->side ? d.promptColour : d.alertColour;
    }
    switch (o->side) {
    case 0: return d.promptColour;
    case 1: return 0xFFA0C0FFu;
    case 2: return d.alertColour;
    case 3:
    case 4: return mp_TeamColour(o->side, d.promptColour);
    default: return d.promptColour;
    }
}

// The size s is a half-width: the square, for instance, runs from x - s to x + s. An unknown
// symbol number draws nothing.
void cmapGlyph(const Canvas2D* c, int32_t symbol, int32_t x, int32_t y, int32_t s, const DCB* o, uint32_t colour) {
    switch (symbol) {
    case 1:
    case 2: draw2d_Octagon(c, x, y, 0, s, colour); break;
    case 3: draw2d_Diamond(c, x, y, 0, s, colour); break;
    case 4: draw2d_Plus(c, x, y, 0, s, colour); break;
    case 5:
        if (o && (o->flags & DCB_DESTROYED)) {
            draw2d_Cross(c, x, y, 0, s, colour);
        } else {
            draw2d_Octagon(c, x, y, 0, s, colour);
            const int32_t yaw = o ? o->yaw : 0;
            // Yaw spans a full turn over 32 bits, and reading it as unsigned turns negative angles
            // into 0 to 2 pi. Yaw 0 points up the screen; 0x40000000 is a quarter turn, where the
            // sine is 1 and the line points right.
            const double a = double(uint32_t(yaw)) * 6.283185307179586 / 4294967296.0;
            draw2d_Line(c, x, y, 0, x + int32_t(__builtin_sin(a) * s), y - int32_t(__builtin_cos(a) * s), 0, colour);
        }
        break;
    case 6: draw2d_Rect(c, x - s, y - s, x + s, y + s, 0, colour); break;
    case 7: {
        const Circle2D circle{x, y, 0, s, colour, 0};
        draw2d_Circle(c, &circle);
        draw2d_Cross(c, x, y, 0, s * 7 / 10, colour);
        break;
    }
    case 8: draw2d_Triangle(c, x, y, 0, s, colour); break;
    default: break;
    }
}

// The symbol routine: places, records for picking and draws one object's symbol.
void cmapSymbol(const CmapDraw& d, const DCB* o, int32_t symbol, int32_t flags, uint32_t colour) {
    CmapState& s = cmapscr_State;
    CmapView& v = s.view;
    if (!o || !cmapLayerOn(o, d.layers)) return;
    // Without CMAPL_COLOUR the colour argument is ignored and chosen from the object's side, which
    // is why many callers simply pass 0.
    if (!(flags & CMAPL_COLOUR)) colour = cmapColourOf(o, d);
    const int64_t dx = int64_t(o->pos[0]) - v.centreX, dy = int64_t(o->pos[1]) - v.centreY;
    // The distance test comes first so that far objects are dropped while still in 64 bits, before
    // their pixel positions are narrowed. The scale test guards the divisions on the next line.
    if (std::llabs(dx) > v.range * 5 / 4 || std::llabs(dy) > v.range || v.scale <= 0) return;
    const int32_t x = int32_t(v.screenCentreX + dx / v.scale), y = int32_t(v.screenCentreY - dy / v.scale);
    const Canvas2D* c = d.canvas;
    // The margin is wider on the left because names run to the right of their symbol: one up to 40
    // pixels outside the left edge can still have its name reaching into the box.
    if (x < c->clipLeft - 40 || x > c->clipRight + 8 || y < c->clipTop - 8 || y > c->clipBottom + 8) return;
    // Recorded before the blink test below, so that a symbol in its hidden phase can still be
    // clicked. Once the list is full, further symbols are drawn but cannot be picked.
    if (v.pickCount < kCmapPickMax) v.picks[v.pickCount++] = CmapPick{x, y, symbol, dcb_Handle(o)};
    // The route's target blinks wherever it is drawn (it stays pickable).
    int32_t routeCount = 0;
    DCB* const* route = player_RouteEntries(&routeCount);
    // Bit 16 of the tick hides the symbol for 16 ticks out of every 32.
    if (route && route[0] == o && !(cmapFrame() & 16)) return;
    const int32_t size = v.symbolSize;
    const bool blinking = (flags & CMAPL_BLINK) && dcb_Handle(o) == v.highlight && ((cmapFrame() + 8) & 32);
    uint32_t outline = 0x00010101u, main = colour;
    if (blinking) {
        // Halves each colour byte. The mask removes the bit that the shift moves in from the
        // neighbouring byte; without it one channel would spill into the next. The line after
        // lifts each of the three colour channels to at least 0x80, so outline and body flash in
        // opposite directions.
        outline = (colour >> 1) & 0x7F7F7F7Fu;
        main = colour | 0x808080u;
    }
    const bool named = (flags & CMAPL_NAMES) && o->name[0];
    // The outline is the same glyph and name drawn four times, one pixel off in each direction. It
    // must come before the main pass, which then covers the middle.
    if (flags & CMAPL_OUTLINE) {
        const int32_t off[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
        for (const auto& k : off) {
            cmapGlyph(c, symbol, x + k[0], y + k[1], size, o, outline);
            if (named) draw2d_Text(c, x + size + k[0], y + k[1], 0, o->name, cmap_Font(), outline, DRAW2D_LEFT);
        }
    }
    cmapGlyph(c, symbol, x, y, size, o, main);
    if (named) draw2d_Text(c, x + size, y, 0, o->name, cmap_Font(), main, DRAW2D_LEFT);
}

// The picture covers 1024 m and repeats, so the texture coordinates may run outside 0 to 1 and
// rely on the material wrapping. With the centre at x = -256 m, u is 768 / 1024 = 0.75; a box 512
// pixels wide at 1 m per pixel then spans 0.5 to 1.0.
void cmapDrawBackground(Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const CmapState& s = cmapscr_State;
    GMaterial* picture = s.useAltPicture && s.mapPictureAlt ? s.mapPictureAlt : s.mapPicture;
    if (!picture) return;  // no map picture: the box stays the clear colour
    const CmapView& v = s.view;
    const int64_t tile = 1024 * kCmapMetre;
    const float u = float(((int64_t(v.centreX) % tile) + tile) % tile) / float(tile);
    // The sign of y is turned because texture rows run down the screen while world y runs up.
    // Taking the remainder in integers before converting to float keeps precision far from the
    // origin.
    const float vv = float(((-int64_t(v.centreY) % tile) + tile) % tile) / float(tile);
    const float du = float(int64_t(x2 - x1) * v.scale) / float(tile) / 2.0f;
    const float dv = float(int64_t(y2 - y1) * v.scale) / float(tile) / 2.0f;
    const float tex[4] = {u - du, vv - dv, u + du, vv + dv};
    const float rect[4] = {float(x1), float(y1), float(x2), float(y2)};
    ghw_SetDrawMaterial(picture);
    ghw_SetDrawColor(0xFF7F7F7Fu);
    ghw_DrawTexturedRect(tex, rect);
    (void)canvas;
}

void cmapShadowText(const Canvas2D* c, int32_t x, int32_t y, const char* text, int32_t align) {
    draw2d_Text(c, x - 1, y, 0, text, cmap_Font(), 0xFF010101u, align);
    draw2d_Text(c, x, y + 1, 0, text, cmap_Font(), 0xFFFFFFFFu, align);
}

// The span of lines follows the local player, or the view's centre if there is none. Column 0
// starts at x = -1000 m, so a player at x = 250 m has n = 2 and columns -12 to 35, which start at
// -2200 m to 2500 m. This offset must match cmap_GridRef.
void cmapDrawGrid(const CmapDraw& d) {
    const CmapView& v = cmapscr_State.view;
    const Canvas2D* c = d.canvas;
    const DCB* self = cmapLocal();
    const int64_t px = self ? self->pos[0] : v.centreX, py = self ? self->pos[1] : v.centreY;
    const int64_t n = cmapFloorDiv(px, 100 * kCmapMetre), m = cmapFloorDiv(py, 100 * kCmapMetre);
    for (int64_t col = n - 14; col < n + 34; ++col) {
        const int64_t x = 100 * kCmapMetre * col - 1000 * kCmapMetre;
        if (std::llabs(x - v.centreX) > v.range) continue;
        const int32_t sx = int32_t(v.screenCentreX + (x - v.centreX) / v.scale);
        draw2d_Line(c, sx, c->clipTop, 0, sx, c->clipBottom, 0, d.textColour);
        // The name belongs to the square and not to the line, so it is placed 50 m further on, in
        // the square's middle, and left out when that lies within 16 pixels of a side.
        const int32_t lx = int32_t(v.screenCentreX + (x + 50 * kCmapMetre - v.centreX) / v.scale);
        if (lx <= c->clipLeft + 16 || lx >= c->clipRight - 16) continue;
        char name[4];
        cmap_ColumnName(col, name);
        cmapShadowText(c, lx, c->clipTop + 2, name, DRAW2D_CENTER);
    }
    for (int64_t k = 0; k < 40; ++k) {
        // Forty rows are tried, starting 2000 m below the player's own row. The position stays in
        // 64 bits until it has been tested against the clip box, because rows are not filtered by
        // range first.
        const int64_t y = 100 * kCmapMetre * (m + k) - 2000 * kCmapMetre;
        const int64_t sy = v.screenCentreY - (y - v.centreY) / v.scale;
        if (sy >= c->clipTop && sy <= c->clipBottom)
            draw2d_Line(c, c->clipLeft, int32_t(sy), 0, c->clipRight, int32_t(sy), 0, d.textColour);
        // Worked out even when the line itself is off the screen, since the middle of its square
        // can still be in view.
        const int64_t ly = v.screenCentreY - (y + 50 * kCmapMetre - v.centreY) / v.scale;
        if (ly <= c->clipTop + 5 || ly >= c->clipBottom - 5) continue;
        char label[8];
        std::snprintf(label, sizeof label, "%d", int(cmap_RowLabel(y)));
        cmapShadowText(c, c->clipLeft + 2, int32_t(ly), label, DRAW2D_LEFT);
    }
}

// The symbol an object carries on the map (1..8), 0 for none.
int32_t cmapSymbolOf(const DCB* o) { return o->map_marker_kind <= 8 ? o->map_marker_kind : 0; }

// The route's people in their team's colour.
uint32_t cmapRouteColour(int32_t side) { return side == 0 ? 0xFF00FF00u : mp_TeamColour(side, 0xFFFF8000u); }

// The view's screen point of a world position; false when it lies beyond the range.
bool cmapScreenPoint(const DCB* o, int32_t* x, int32_t* y) {
    const CmapView& v = cmapscr_State.view;
    const int64_t dx = int64_t(o->pos[0]) - v.centreX, dy = int64_t(o->pos[1]) - v.centreY;
    // The same limits as in cmapSymbol, so a route line ends only at points where a symbol could
    // be placed as well.
    if (v.scale <= 0 || std::llabs(dx) > v.range * 5 / 4 || std::llabs(dy) > v.range) return false;
    *x = int32_t(v.screenCentreX + dx / v.scale);
    *y = int32_t(v.screenCentreY - dy / v.scale);
    return true;
}

// The whole line is left out if either end is beyond the range; ends that are within range but
// outside the box are cut by the clip rectangle.
void cmapRouteLine(const CmapDraw& d, const DCB* from, const DCB* to, int32_t flags) {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!cmapScreenPoint(from, &x1, &y1) || !cmapScreenPoint(to, &x2, &y2)) return;
    if (flags & CMAPL_OUTLINE) {
        const int32_t off[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
        for (const auto& k : off) draw2d_Line(d.canvas, x1 + k[0], y1 + k[1], 0, x2 + k[0], y2 + k[1], 0, 0x00010101u);
    }
    draw2d_Line(d.canvas, x1, y1, 0, x2, y2, 0, d.textColour);
}

// The local player's route: its living people as squares in their team colour; in co-op each later
// entry that is not a person is joined to the one before it.
void cmapDrawRoute(const CmapDraw& d, int32_t flags) {
    int32_t count = 0;
    DCB* const* route = player_RouteEntries(&count);
    for (int32_t i = 0; route && i < count; ++i) {
        const DCB* o = route[i];
        // A zero def_index marks an empty slot; the other object loops here use the same test.
        if (!o || !o->def_index) continue;
        if (cmapIsPerson(o)) {
            if (o->hit_points > 0) cmapSymbol(d, o, 6, flags | CMAPL_COLOUR, cmapRouteColour(o->side));
        } else if (client_Coop && i > 0 && route[i - 1] && route[i - 1]->def_index) {
            cmapRouteLine(d, route[i - 1], o, flags);
        }
    }
}

// The colour of a carried flag on its carrier, 0 for anything else carried.
uint32_t cmapFlagColour(const DCB* carried) {
    // Zero doubles as the sign for no flag, and cmapDrawObjects tests for it before it draws the
    // carrier's extra symbol.
    switch (cmapItemId(carried)) {
    case 4095: return 0xFF00FF00u;
    case 4093: return mp_TeamColour(2, 0);
    case 4091: return mp_TeamColour(1, 0);
    default: return 0;
    }
}

// Later passes draw over earlier ones: marked people, other marked objects, the route, waypoints,
// then the local player on top, followed by the network game's zones and flags. An object met in
// two passes is drawn and recorded for picking twice, which is harmless as both entries lead to
// the same object.
void cmapDrawObjects(const CmapDraw& d) {
    const int32_t all = d.layers | CMAPL_OUTLINE;
    // The people marked for the HUD, with the entry's symbol and colour.
    for (int32_t i = 0; i < 2 * kHudMarkersPerTable; ++i) {
        const HudMarker& m = hud_State.markers[i];
        if (m.object < 0) continue;
        const DCB* o = hud_ObjectAt(m.object);
        if (!o || !cmapIsPerson(o)) continue;
        const bool blink = m.flags & 0x1;
        // Skipping here happens before cmapSymbol records a pick, so unlike the route's target a
        // blinking marker cannot be clicked while it is hidden.
        if (blink && !(cmapFrame() & 16)) continue;
        cmapSymbol(d, o, m.icon ? m.icon : 5, all | CMAPL_COLOUR, blink ? 0xFFFFFF00u : m.color);
    }
    // Every other object that carries a map symbol (objectives, key items, marked buildings).
    for (const DcbSpan& span : dcb_ObjectArrays()) {
        // People are left out of this pass; they reach the map through HUD markers, the route, the
        // local player's own symbol or the highlight.
        if (span.array == dcb_Arrays.people) continue;
        for (int32_t i = 0; span.array && i < span.count; ++i) {
            const DCB* o = &span.array[i];
            if (o->def_index && cmapSymbolOf(o)) cmapSymbol(d, o, cmapSymbolOf(o), all, 0);
        }
    }
    if (d.layers & CMAPL_WAYPOINTS) cmapDrawRoute(d, all);
    // Player waypoints: their own symbol, the waypoint circle when they carry none.
    for (int32_t i = 0; dcb_Arrays.waypoints && i < DCB_WAYPOINTS; ++i) {
        const DCB* w = &dcb_Arrays.waypoints[i];
        if (w->def_index) cmapSymbol(d, w, cmapSymbolOf(w) ? cmapSymbolOf(w) : 7, all, 0);
    }
    const DCB* self = cmapLocal();
    if (self) {
        cmapSymbol(d, self, 5, all, 0);
        // A carried flag is shown as a triangle over the local player's own symbol, in the flag's
        // colour. The network pass below skips held flags, so this is what shows it.
        if (const uint32_t flag = cmapFlagColour(self->carried)) cmapSymbol(d, self, 8, all | CMAPL_COLOUR, flag);
    }
    if (!server_IsNetworked()) return;
    const int32_t type = mission_State.gameType;
    for (const DcbSpan& span : dcb_ObjectArrays())
        for (int32_t i = 0; span.array && i < span.count; ++i) {
            const DCB* o = &span.array[i];
            if (!o->def_index) continue;
            const int32_t id = cmapItemId(o);
            // The zone is drawn directly as a circle and not through cmapSymbol, so this adds no
            // pick entry and no layer bit hides it. Its radius is divided by the scale like a
            // distance: 50 m at half a metre per pixel gives 100 pixels.
            if ((type == GAMETYPE_TEAM_KING_OF_THE_HILL || type == GAMETYPE_KING_OF_THE_HILL) && id == kCmapIdZone) {
                const CmapView& v = cmapscr_State.view;
                const int64_t dx = int64_t(o->pos[0]) - v.centreX, dy = int64_t(o->pos[1]) - v.centreY;
                if (std::llabs(dx) > v.range || std::llabs(dy) > v.range || v.scale <= 0) continue;
                const Circle2D circle{int32_t(v.screenCentreX + dx / v.scale),
                                      int32_t(v.screenCentreY - dy / v.scale),
                                      0,
                                      int32_t(int64_t(o->radius) / v.scale),
                                      d.alertColour,
                                      0};
                draw2d_Circle(d.canvas, &circle);
            }
            if (gametype_HasFlagBases(type) && !(o->flags & DCB_HELD)) {
                if (id == 4098 || id == 4100 || id == 4102 || id == 4103) cmapSymbol(d, o, 1, all, 0);
                if (id == 4091 || id == 4093 || id == 4095) cmapSymbol(d, o, 8, all, 0);
            }
        }
}

}  // namespace

// Fills the shared view first, then draws the picture, grid, objects, highlight and north arrow
// from it. The centre is in world units and the box in layout units, converted here. cmap_PickAt
// and cmap_MapToWorld read the view afterwards, so they refer to whichever map was drawn last.
void cmap_DrawMap(Canvas2D* canvas, int32_t centreX, int32_t centreY, int32_t zoom, int32_t x1, int32_t y1, int32_t x2,
                  int32_t y2, int32_t gridlines, int32_t large, int32_t layers) {
    if (!canvas) return;
    CmapState& s = cmapscr_State;
    CmapView& v = s.view;
    v.pickCount = 0;
    draw2d_ToScreen(canvas, &x1, &y1);
    draw2d_ToScreen(canvas, &x2, &y2);
    if (!(layers & CMAPL_USE))
        layers |= CMAPL_BUILDINGS | CMAPL_VEHICLES | CMAPL_PEOPLE | CMAPL_WAYPOINTS | CMAPL_FLAGS;
    v.centreX = centreX;
    v.centreY = centreY;
    v.screenCentreX = (x1 + x2) / 2;
    v.screenCentreY = (y1 + y2) / 2;
    // The scale is 16.16 metres per real pixel. Zoom 0x10000 on a canvas 2048 wide gives 0x8000,
    // so the same ground is covered at each resolution. The lower bound of 1 protects the
    // divisions by scale throughout the drawing code.
    v.scale = std::max<int32_t>(
        1, int32_t(std::clamp<int64_t>(int64_t(zoom) * 1024 / std::max(1, canvas->width), 1, INT32_MAX)));
    // Half the box width plus one pixel, in world units: a box 592 pixels wide at 1 m per pixel
    // gives 297 m. The same figure limits both axes.
    v.range = (int64_t(x2 - x1) / 2 + 1) * v.scale;
    // Integer division comes before the doubling: a width of 800 gives 3, or 6 when large, while
    // 1024 gives 5 or 10.
    v.symbolSize = canvas->width * 5 / 1024 * (large ? 2 : 1);
    cmapDrawBackground(canvas, x1, y1, x2, y2);
    draw2d_SetClip(canvas, x1, y1, x2, y2);
    const CmapDraw d{canvas, layers, ovl_State.textColour, ovl_State.alertColour, ovl_State.promptColour};
    if (gridlines) cmapDrawGrid(d);
    cmapDrawObjects(d);
    // The highlighted object is drawn again on top, even if no earlier pass showed it, as long as
    // its layer is on. A person on another side is excluded, so keeping him selected does not give
    // away where he is.
    if (layers & CMAPL_BLINK) {
        const DCB* h = dcb_FromHandle(v.highlight);
        const DCB* self = cmapLocal();
        const bool otherTeam = h && cmapIsPerson(h) && self && h->side != self->side;
        if (h && !otherTeam) cmapSymbol(d, h, cmapIsWaypoint(h) ? 7 : cmapIsPerson(h) ? 5 : 3, layers, 0);
    }
    // The clip is lifted before the north arrow, which sits at fixed pixel offsets from the box's
    // top right corner and does not scale with the canvas.
    draw2d_ResetClip(canvas);
    if (gridlines) {
        const uint32_t c = d.textColour;
        draw2d_Line(canvas, x2 - 50, y1 + 20, 0, x2 - 50, y1 + 70, 0, c);
        draw2d_Line(canvas, x2 - 50, y1 + 20, 0, x2 - 40, y1 + 40, 0, c);
        draw2d_Line(canvas, x2 - 50, y1 + 20, 0, x2 - 60, y1 + 40, 0, c);
        draw2d_Text(canvas, x2 - 70, y1 + 20, 0, "N", cmap_Font(), c, DRAW2D_CENTER);
    }
}

// ---- The map tab's buttons ----

namespace {

// Flips the button being clicked and copies its state into the given field. The field is what
// drawing reads and what a rebuilt button starts from, so the two must change together. Repeats
// from a held button are ignored, or the setting would flicker.
void cmapToggle(int32_t repeat, int32_t CmapState::*field) {
    CmapState& s = cmapscr_State;
    if (repeat || !s.current) return;
    s.current->state = !s.current->state;
    s.*field = s.current->state;
}
void cmapBtnGrid(int32_t r) { cmapToggle(r, &CmapState::gridlines); }
void cmapBtnNames(int32_t r) { cmapToggle(r, &CmapState::names); }
void cmapBtnPeople(int32_t r) { cmapToggle(r, &CmapState::people); }
void cmapBtnWaypoints(int32_t r) { cmapToggle(r, &CmapState::waypoints); }
void cmapBtnVehicles(int32_t r) { cmapToggle(r, &CmapState::vehicles); }
void cmapBtnBuildings(int32_t r) { cmapToggle(r, &CmapState::buildings); }
void cmapBtnTool(int32_t r) { cmapToggle(r, &CmapState::placeTool); }
void cmapBtnAlt(int32_t r) {
    if (!r) cmapToggle(r, &CmapState::useAltPicture);
}
void cmapBtnCentre(int32_t r) {
    if (!r) cmapscr_State.panX = cmapscr_State.panY = 0;
}
void cmapBtnZoomIn(int32_t r) {
    if (!r) cmdact_SetMapScale(cmap_ZoomIn(cmdact_State.radarScaleMap));
}
void cmapBtnZoomOut(int32_t r) {
    if (!r) cmdact_SetMapScale(cmap_ZoomOut(cmdact_State.radarScaleMap));
}

void cmapCreateMapButtons(const Canvas2D* canvas) {
    CmapState& s = cmapscr_State;
    struct Def {
        const char* key;
        int32_t x, y, width, kind;  // kind 0 toggle, 1 picture, 2 text
        CmapClickFn click;
        int32_t CmapState::*field;
        CmapPicture CmapState::*picture;
    };
    const Def defs[] = {
        {"CMAP_BTN_GRIDLINES", 48, 668, 152, 0, cmapBtnGrid, &CmapState::gridlines, nullptr},
        {"CMAP_BTN_NAMES", 48, 700, 152, 0, cmapBtnNames, &CmapState::names, nullptr},
        {"CMAP_BTN_PEOPLE", 208, 668, 152, 0, cmapBtnPeople, &CmapState::people, nullptr},
        {"CMAP_BTN_WAYPOINTS", 208, 700, 152, 0, cmapBtnWaypoints, &CmapState::waypoints, nullptr},
        {"CMAP_BTN_VEHICLES", 368, 668, 152, 0, cmapBtnVehicles, &CmapState::vehicles, nullptr},
        {"CMAP_BTN_BUILDINGS", 368, 700, 152, 0, cmapBtnBuildings, &CmapState::buildings, nullptr},
        {"W", 528, 668, 0, 1, cmapBtnTool, &CmapState::placeTool, &CmapState::toolPicture},
        {"D", 528, 700, 0, 1, cmapBtnAlt, &CmapState::useAltPicture, &CmapState::altPicture},
        {"><", 568, 668, 0, 1, cmapBtnCentre, nullptr, &CmapState::centre},
        {"+", 608, 668, 32, 2, cmapBtnZoomIn, nullptr, nullptr},
        {"-", 608, 700, 32, 2, cmapBtnZoomOut, nullptr, nullptr},
    };
    const int32_t fh = cmap_FontHeight();
    // Picture buttons are square and follow the font: a font height of 14 on a canvas 1600 wide
    // gives 16 * 1600 / 800 = 32 pixels.
    const int32_t square = (fh + 2) * canvas->width / 800;
    for (const Def& d : defs) {
        int32_t x = d.x, y = d.y;
        draw2d_ToScreen(canvas, &x, &y);
        CmapButton* b = cmap_CreateButton(canvas, cmap_Text(d.key), x, y, d.click);
        if (!b) continue;
        if (d.kind == 1) {
            b->flags = CMAPB_PICTURE;
            // Points into the shared state and not at a copy. cmap_MapInput compares this address
            // to find the placing tool's button.
            b->picture = &(s.*d.picture);
            cmap_SetButtonSize(b, square, square);
        } else {
            int32_t w = d.width, h = 0;
            draw2d_ToScreen(canvas, &w, &h);
            cmap_SetButtonSize(b, w, 0);
            b->flags |= CMAPB_CENTRE | (d.kind == 0 ? CMAPB_TOGGLE : 0);
        }
        // Restores the setting, so toggles keep their state when the buttons are freed and created
        // again.
        if (d.field) b->state = s.*d.field;
    }
}

}  // namespace

void cmap_TabMapInit() { cmapscr_State.panX = cmapscr_State.panY = 0; }

// Draws the map around the player plus the pan, then buttons, lists and the side panel. The order
// counts: the highlight must be set before cmap_DrawMap reads it, and the buttons must exist
// before they are drawn.
void cmap_TabMapDraw(Canvas2D* canvas) {
    CmapState& s = cmapscr_State;
    const DCB* self = cmapLocal();
    const int32_t cx = int32_t((self ? int64_t(self->pos[0]) : 0) + s.panX);
    const int32_t cy = int32_t((self ? int64_t(self->pos[1]) : 0) + s.panY);
    // CMAPL_USE is needed so that switching every toggle off really empties the map, instead of
    // bringing back the default layers.
    int32_t layers = CMAPL_USE | CMAPL_BLINK | CMAPL_OUTLINE | CMAPL_FLAGS;
    if (s.vehicles) layers |= CMAPL_VEHICLES;
    if (s.buildings) layers |= CMAPL_BUILDINGS;
    if (s.waypoints) layers |= CMAPL_WAYPOINTS;
    if (s.people) layers |= CMAPL_PEOPLE;
    if (s.names) layers |= CMAPL_NAMES;
    cmap_SetHighlight(cmap_Selected());
    // This box has to stay the same as the one in cmap_MapInput, or clicks would be accepted in a
    // different area from the one drawn.
    cmap_DrawMap(canvas, cx, cy, cmdact_State.radarScaleMap, 48, 200, 640, 656, s.gridlines, 1, layers);
    if (cmap_CountButtons(CMAPG_TAB) == 0) cmapCreateMapButtons(canvas);
    cmap_DrawButtons(canvas);
    cmap_DrawScrollLists(canvas);
    if (s.recipientsOpen) {
        cmap_DrawRecipients(canvas, 0);
    } else {
        int32_t x = 684, y = 200;
        draw2d_ToScreen(canvas, &x, &y);
        cmap_DrawSelectionInfo(canvas, cmap_Selected(), x, y);
    }
}

// Called by the console when the typed name is entered. The waypoint may have been deleted
// meanwhile, so it is looked up again by handle. Empty text leaves the old name, and the pending
// rename ends in either case.
void cmap_RenameWaypoint(const char* text) {
    CmapState& s = cmapscr_State;
    DCB* w = dcb_FromHandle(s.renaming);
    s.renaming = 0;
    if (!w || !text || !text[0]) return;
    str_Copy(w->name, sizeof w->name, text);
}

namespace {

void cmapStartRename(DCB* waypoint) {
    cmapscr_State.renaming = dcb_Handle(waypoint);
    console_BeginInput(cmap_Text("CMAP_WPNAME"), "", cmap_RenameWaypoint, kCmapWaypointName);
}

// Builds buttons for whatever is selected now, so cmap_Select has to be called first.
void cmapRebuildSelection(const Canvas2D* canvas) {
    cmap_FreeButtons(CMAPG_SELECTION);
    cmap_FreeButtons(CMAPG_TEAM);
    cmap_ShowSelectionButtons(canvas, cmap_Selected());
}

}  // namespace

// Handles one frame of mouse input over the map. The right button pans; the left one places a
// waypoint when the tool is armed, and otherwise picks an object and then drags it if it is a
// waypoint. Leaving the box ends both kinds of drag.
void cmap_MapInput(const Canvas2D* canvas, uint32_t buttons) {
    CmapState& s = cmapscr_State;
    int32_t bx1 = 48, by1 = 200, bx2 = 640, by2 = 656;
    draw2d_ToScreen(canvas, &bx1, &by1);
    draw2d_ToScreen(canvas, &bx2, &by2);
    const int32_t mx = s.mouseX, my = s.mouseY;
    if (mx < bx1 || mx > bx2 || my < by1 || my > by2) {
        s.dragging = s.rightDrag = 0;
        return;
    }
    if (buttons & 2) {
        // The first frame of a right drag only records the pointer. After that the centre moves by
        // the old point minus the new one, so the ground follows the hand: 10 pixels to the right
        // at 1 m per pixel pans by -10 m.
        if (s.rightDrag) {
            int32_t lx = s.dragX, ly = s.dragY, cx = mx, cy = my;
            cmap_MapToWorld(&lx, &ly);
            cmap_MapToWorld(&cx, &cy);
            cmap_Pan(int64_t(lx) - cx, int64_t(ly) - cy);
        }
        s.dragX = mx;
        s.dragY = my;
        s.rightDrag = 1;
        s.cursor = CMAP_CURSOR_PAN;
    } else {
        s.rightDrag = 0;
        s.cursor = CMAP_CURSOR_IDLE;
    }
    if (s.clickFlag & 1) {
        cmap_FreeScrollLists();
        s.recipientsOpen = 0;
        // The dragging flag separates the first frame of a press from those that follow, so
        // holding the button down places only one waypoint.
        if (s.placeTool && !s.dragging) {
            int32_t wx = mx, wy = my;
            cmap_MapToWorld(&wx, &wy);
            DCB* w = player_AddWaypoint(wx, wy, "WP", localperson_State.object);
            if (w) {
                cmap_Select(w);
                cmapRebuildSelection(canvas);
                cmapStartRename(w);
            }
            // The tool works once per arming. Its state is held both in the field and in the
            // button, so both are cleared.
            s.placeTool = 0;
            for (CmapButton& b : s.buttons)
                if (b.inUse && b.picture == &s.toolPicture) b.state = 0;
        } else if (!s.dragging) {
            DCB* o = cmap_PickAt(mx, my);
            // Cleared before the result is known, so that a press on empty ground cannot go on
            // dragging the waypoint held before. The selection itself stays as it was when nothing
            // is hit.
            s.grabbed = 0;
            if (o) {
                cmap_Select(o);
                cmapRebuildSelection(canvas);
                if (cmapIsWaypoint(o)) s.grabbed = dcb_Handle(o);
            }
        } else if (DCB* g = dcb_FromHandle(s.grabbed)) {
            int32_t lx = s.lastX, ly = s.lastY, cx = mx, cy = my;
            cmap_MapToWorld(&lx, &ly);
            cmap_MapToWorld(&cx, &cy);
            // The waypoint moves by the pointer's change since the last frame and does not jump to
            // the pointer, so it keeps the offset at which it was grabbed.
            g->pos[0] = int32_t(std::clamp<int64_t>(int64_t(g->pos[0]) + cx - lx, INT32_MIN, INT32_MAX));
            g->pos[1] = int32_t(std::clamp<int64_t>(int64_t(g->pos[1]) + cy - ly, INT32_MIN, INT32_MAX));
        }
        s.lastX = mx;
        s.lastY = my;
        s.dragging = 1;
    } else if (!(buttons & 1)) {
        s.dragging = 0;
    }
    // Comes last so that the placing cursor wins over the pan and idle cursors set above.
    if (s.placeTool) s.cursor = CMAP_CURSOR_PLACE;
}

void cmap_TabMapInput(Canvas2D* canvas) { cmap_MapInput(canvas, input_State.mouse.buttons); }

// ---- Info panel, selection buttons, recipient list ----

namespace {

void cmapPanelText(const Canvas2D* c, int32_t x, int32_t y, const char* text) {
    draw2d_Text(c, x, y, 0, text, cmap_Font(), kCmapTextGreen, DRAW2D_LEFT);
}

const char* cmapTeamName(int32_t side) {
    static const char* const kKeys[5] = {"STRCLI19", "STRCLI05", "STRCLI06", "STRCLI17", "STRCLI18"};
    return side < 5 ? text_GetOr("Client", kKeys[side], "") : "";
}

}  // namespace

// Here x and y are already screen pixels, and the line spacing is fixed at 24 of them. For a
// person on another side only the name and team are shown; grid reference, plan and weapons
// heading are kept for the player's own side.
void cmap_DrawSelectionInfo(const Canvas2D* canvas, const DCB* o, int32_t x, int32_t y) {
    if (!o) return;
    const DCB* self = cmapLocal();
    if (cmapIsPerson(o)) {
        cmapPanelText(canvas, x + 20, y, cmap_Text("CMAP_HEADING_SELECTED"));
        cmapPanelText(canvas, x + 40, y + 24, o->name);
        cmapPanelText(canvas, x + 40, y + 48, cmapTeamName(o->side));
        if (self && o->side == self->side) {
            const int32_t g = y + 72;
            cmapPanelText(canvas, x + 40, g, cmap_GridRef(o->pos));
            cmapPanelText(canvas, x + 20, g + 48, cmap_Text("CMAP_HEADING_PLAN"));
            const char* plan = o->person_ext && o->person_ext->team_order_text[0] ? o->person_ext->team_order_text
                                                                                  : cmap_Text("CMAP_PLANNONE");
            // Cuts a long order text to what fits in 32 bytes, terminator included, so that it
            // stays within the panel.
            char bounded[32];
            str_Copy(bounded, sizeof bounded, plan);
            cmapPanelText(canvas, x + 40, g + 72, bounded);
            cmapPanelText(canvas, x + 20, g + 120, cmap_Text("CMAP_HEADING_WEAPONS"));
        }
        return;
    }
    const char* heading = nullptr;
    if (cmapIsWaypoint(o)) heading = "CMAP_ITEM_WAYPOINT";
    else if (cmapClass(o) == ITEM_BUILDING) heading = "CMAP_ITEM_BUILDING";
    else if (cmapClass(o) == ITEM_VEHICLE) heading = "CMAP_ITEM_VEHICLE";
    if (!heading) return;
    // One byte longer than the field, leaving room for a terminator even if the name fills it
    // completely.
    char name[sizeof o->name + 1];
    str_Copy(name, sizeof name, o->name);
    cmapPanelText(canvas, x + 20, y, cmap_Text(heading));
    cmapPanelText(canvas, x + 40, y + 24, name);
    cmapPanelText(canvas, x + 40, y + 48, cmap_GridRef(o->pos));
    // The owner is named only for a waypoint that belongs to someone else; a missing or nameless
    // owner is shown as unknown.
    if (cmapItemId(o) == kCmapIdWaypoint && o->parent != self) {
        cmapPanelText(canvas, x + 20, y + 72, cmap_Text("CMAP_HEADING_OWNER"));
        const DCB* owner = o->parent;
        cmapPanelText(canvas, x + 40, y + 96, owner && owner->name[0] ? owner->name : cmap_Text("CMAP_ITEM_UNKNOWN"));
    }
}

namespace {

// Limits the editing actions to the one item id for player waypoints. Markers can be selected as
// well, but for them this returns null and the actions do nothing.
DCB* cmapSelectedWaypoint() {
    DCB* o = cmap_Selected();
    return cmapItemId(o) == kCmapIdWaypoint ? o : nullptr;
}

void cmapActSetWay(int32_t r) {
    DCB* o = cmap_Selected();
    const DCB* self = cmapLocal();
    // The side is checked again here although the button is offered only for the player's own
    // side, because the action works on whatever is selected at the moment of the click.
    if (r || !o || (cmapIsPerson(o) && self && o->side != self->side)) return;
    player_SetRouteTarget(o);
}
void cmapActSendTo(int32_t r) {
    if (!r && cmapSelectedWaypoint()) cmapscr_State.recipientsOpen = 1;
}
void cmapActDelete(int32_t r) {
    DCB* w = cmapSelectedWaypoint();
    if (r || !w) return;
    // Both calls work on the record as it stands, so they come before it is overwritten. The blank
    // record has a zero def_index, which the drawing loops take as an empty slot.
    dcb_BumpGeneration(w);
    dcb_ClearLiveFlag(w);
    *w = DCB{};
    cmapscr_State.selected = 0;
    cmapscr_State.grabbed = 0;
    cmap_FreeButtons(CMAPG_SELECTION);
}
void cmapActRename(int32_t r) {
    if (DCB* w = cmapSelectedWaypoint(); w && !r) cmapStartRename(w);
}
void cmapActMakePerm(int32_t r) {
    DCB* w = cmapSelectedWaypoint();
    if (r || !w) return;
    // Taking over as parent makes the waypoint the player's own. The owner lines and this button
    // depend on that test, hence the rebuild. Click handlers receive no canvas, so the screen's
    // own is used.
    w->parent = localperson_State.object;
    cmapRebuildSelection(&draw2d_State.screen);
}
void cmapActSendToAll(int32_t r) {
    DCB* w = cmapSelectedWaypoint();
    if (r || !w) return;
    uint8_t packet[64];
    char name[kCmapWaypointName + 1];
    str_Copy(name, sizeof name, w->name);
    const int32_t n = client_PackNamedPosition(packet, int32_t(sizeof packet), 0xFFFF, name, w->pos);
    // A length of zero or less means that nothing was packed and nothing is sent; the recipient
    // list closes either way.
    if (n > 0) client_Send(WIRE_C_MAP_MARKER, packet, n, 1, 0);
    cmapscr_State.recipientsOpen = 0;
    cmap_FreeScrollLists();
    cmapRebuildSelection(&draw2d_State.screen);
}

// Here y is in layout units and steps up by 32 for the next button. The step is taken before the
// null check, so a button that could not be created leaves a gap and the others keep their places.
void cmapStackButton(const Canvas2D* canvas, const char* key, int32_t* y, CmapClickFn click) {
    int32_t x = 688, cy = *y, w = 280, h = 0;
    draw2d_ToScreen(canvas, &x, &cy);
    draw2d_ToScreen(canvas, &w, &h);
    CmapButton* b = cmap_CreateButton(canvas, cmap_Text(key), x, cy, click);
    *y -= 32;
    if (!b) return;
    cmap_SetButtonSize(b, w, 0);
    b->flags |= CMAPB_CENTRE;
    b->group = CMAPG_SELECTION;
}

}  // namespace

// Buttons stack upward from 696. For another player's waypoint in a network game that gives send
// at 696, delete 664, rename 632, make permanent 600 and set way 568; for one's own, set way moves
// down to 600. Tab 1 gets none.
void cmap_ShowSelectionButtons(const Canvas2D* canvas, const DCB* o) {
    if (!o || !canvas || cmapscr_State.tab == 1) return;
    const DCB* self = cmapLocal();
    int32_t y = 696;
    const int32_t id = cmapItemId(o);
    if (cmapIsPerson(o)) {
        if (o->flags & DCB_PLAYER_SLOT) cmapStackButton(canvas, "CMAP_BTN_BOZO", &y, nullptr);
        if (self && o->side == self->side) cmapStackButton(canvas, "CMAP_BTN_SETWAY", &y, cmapActSetWay);
    } else if (id == kCmapIdWaypoint) {
        if (server_IsNetworked()) cmapStackButton(canvas, "CMAP_BTN_SENDTO", &y, cmapActSendTo);
        cmapStackButton(canvas, "CMAP_BTN_DELETE", &y, cmapActDelete);
        cmapStackButton(canvas, "CMAP_BTN_RENAME", &y, cmapActRename);
        if (o->parent != self) cmapStackButton(canvas, "CMAP_BTN_MAKEPERM", &y, cmapActMakePerm);
        cmapStackButton(canvas, "CMAP_BTN_SETWAY", &y, cmapActSetWay);
    } else if (cmapIsWaypoint(o) || id == 4091 || id == 4093) {
        cmapStackButton(canvas, "CMAP_BTN_SETWAY", &y, cmapActSetWay);
    }
}

namespace {
void cmapRecipientsMoved(int32_t position) { cmapscr_State.scroll[CMAP_LIST_RECIPIENTS] = position; }
}  // namespace

// Runs every frame while the list is open. It frees the selection group first, because the send
// button at the end is created anew in that group on each call and would otherwise pile up.
void cmap_DrawRecipients(const Canvas2D* canvas, int32_t listsPresent) {
    CmapState& s = cmapscr_State;
    cmap_FreeButtons(CMAPG_SELECTION);
    // The caller passes how many scroll lists it already has, so the list is created only once and
    // not again on every frame.
    if (s.listCount <= listsPresent) {
        int32_t x = 944, top = 216, bottom = 616, dummy = 0;
        draw2d_ToScreen(canvas, &x, &top);
        draw2d_ToScreen(canvas, &dummy, &bottom);
        if (CmapScrollList* l = cmap_CreateScrollList(canvas, "", x, top, bottom, cmapRecipientsMoved)) {
            l->maximum = 64;
            l->page = 24;
            // Starts from the saved position, so the list reopens where it was left.
            // cmapRecipientsMoved writes the same value, which also chooses the first roster row
            // below.
            l->position = s.scroll[CMAP_LIST_RECIPIENTS];
            cmap_LayoutScrollList(l);
        }
    }
    CmapRosterRow rows[24];
    int32_t x = 720, y = 208, rh = 20, dummy = 0;
    draw2d_ToScreen(canvas, &x, &y);
    draw2d_ToScreen(canvas, &dummy, &rh);
    cmap_BuildRoster(rows, 24, canvas, x, y, rh, s.scroll[CMAP_LIST_RECIPIENTS], 1, 1, 1);
    for (int32_t i = 0; i < 24; ++i) {
        char number[16];
        // Numbers count from 1 and follow the scroll: at position 10 the first row shows 11. They
        // are drawn for empty rows too, while names need an object.
        std::snprintf(number, sizeof number, "%ld", long(s.scroll[CMAP_LIST_RECIPIENTS]) + i + 1);
        const CmapRosterRow& r = rows[i];
        draw2d_Text(canvas, r.x1 - 12 + 1, r.y1 + 1, 0, number, cmap_Font(), 0xFF000000u, DRAW2D_RIGHT);
        draw2d_Text(canvas, r.x1 - 12, r.y1, 0, number, cmap_Font(), kCmapTextGreen, DRAW2D_RIGHT);
        if (!r.object) continue;
        draw2d_Text(canvas, r.x1 + 1, r.y1 + 1, 0, r.name, cmap_Font(), 0xFF000000u, DRAW2D_LEFT);
        draw2d_Text(canvas, r.x1, r.y1, 0, r.name, cmap_Font(), kCmapTextGreen, DRAW2D_LEFT);
    }
    int32_t bx = 688, by = 696, w = 280, h = 0;
    draw2d_ToScreen(canvas, &bx, &by);
    draw2d_ToScreen(canvas, &w, &h);
    // In cmap_TabMapDraw this comes after the buttons are drawn, so the new button appears on the
    // next frame, just before it is freed and made again.
    if (CmapButton* b = cmap_CreateButton(canvas, cmap_Text("CMAP_BTN_SENDTOALL"), bx, by, cmapActSendToAll)) {
        cmap_SetButtonSize(b, w, 0);
        b->flags |= CMAPB_CENTRE;
        b->group = CMAPG_SELECTION;
    }
}
