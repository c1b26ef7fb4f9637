// The command map:
//  - cmap_DrawMap of the whole sample area (1 km across) with 256 people marked for the HUD,
//    1,200 items and 1,200 decorations carrying map symbols and 128 player waypoints, on the null
//    device, against the same canvas calls made directly from positions, symbols and colours worked
//    out once (goal: within 1.2x); the headless GL time of the map beside it, as a report only;
//  - cmap_UpdateHover over a full pool of 256 buttons (goal: at most 5 microseconds a call).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "box_device.h"
#include "character/player.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "hud/cmap.h"
#include "hud/hud_marks.h"
#include "hud/hud_state.h"
#include "hud/ovl.h"
#include "paired.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

// One metre in the 16.16 fixed point of object positions, so 100 metres is 6,553,600 units.
constexpr int32_t kCbM = 0x10000;
constexpr int32_t kCbWidth = 1024, kCbHeight = 768;
constexpr int32_t kCbZoom = 0x1A000;  // the map box spans about 1 km

// One symbol as the direct frame draws it.
struct CbGlyph {
    int32_t x, y, symbol;
    uint32_t colour;
    const DCB* object;
};

// Owns the device and fills the program-wide object, HUD and map state that both ways of drawing
// read. The destructor takes the same globals down again, so two scenes must not be alive at once.
struct CmapBenchScene {
    bench::BoxDevice device;
    Canvas2D canvas{kCbWidth, kCbHeight, 0, 0, kCbWidth - 1, kCbHeight - 1};
    std::vector<CbGlyph> glyphs;
    // Stays false when the constructor returns early or too few symbols are in view, so a
    // benchmark has to test it before drawing.
    bool ok = false;

    explicit CmapBenchScene(GfxBackend backend) : device(backend) {
        if (!ghw_GetDevice() || !dcb_AllocArrays()) return;
        cmapscr_Reset();
        hud_ResetState();
        draw2d_State.screen = canvas;
        itemdef_FreeAll();
        // A blank first record, so that the three categories below land on indices 1 to 3, the
        // numbers given to place(). The record with id 6089 follows as index 4, for the waypoints.
        itemdef_Grow();
        const int32_t categories[] = {ITEM_PERSON, ITEM_VEHICLE, ITEM_DECORATION};
        for (int32_t c : categories) itemdef_Grow()->category = c;
        itemdef_Grow()->id = 6089;
        uint32_t lcg = 99;
        // The fixed seed gives the same layout on each run. The low eight bits, which repeat
        // quickly in a generator modulo 2^32, are dropped, and the rest becomes whole metres from
        // -500 to 499: a remainder of 750 puts the object at +250 m.
        auto scatter = [&lcg](DCB* o) {
            for (int a = 0; a < 2; ++a) {
                lcg = lcg * 1664525u + 1013904223u;
                o->pos[a] = int32_t((lcg >> 8) % 1000u) * kCbM - 500 * kCbM;
            }
        };
        auto place = [&](DCB* o, int32_t def, uint8_t side) {
            o->def_index = def;
            o->def = itemdef_Get(def);
            o->side = side;
            o->hit_points = 100;
            scatter(o);
        };
        for (int32_t i = 0; i < DCB_PEOPLE; ++i) {
            place(&dcb_Arrays.people[i], 1, uint8_t(1 + (i & 1)));
            // A whole turn is 2^32, so person 64 is turned by a quarter. The product is unsigned
            // because from person 128 on it no longer fits a signed 32-bit value.
            dcb_Arrays.people[i].yaw = int32_t(uint32_t(i) * 0x01000000u);
        }
        for (int32_t i = 0; i < DCB_ITEMS; ++i) {
            place(&dcb_Arrays.items[i], 2, uint8_t(i % 3));
            dcb_Arrays.items[i].map_marker_kind = 3;
        }
        for (int32_t i = 0; i < DCB_DECORATIONS; ++i) {
            place(&dcb_Arrays.decorations[i], 3, 0);
            dcb_Arrays.decorations[i].map_marker_kind = 6;
        }
        for (int32_t i = 0; i < DCB_WAYPOINTS; ++i) place(&dcb_Arrays.waypoints[i], 4, 0);
        // The records were written straight into the arrays, so the counts have to be set by hand.
        dcb_Arrays.peopleCount = DCB_PEOPLE;
        dcb_Arrays.itemCount = DCB_ITEMS;
        dcb_Arrays.decorationCount = DCB_DECORATIONS;
        DCB* self = &dcb_Arrays.people[0];
        self->pos[0] = self->pos[1] = 0;
        localperson_State.object = self;
        // Every other person marked for the HUD (person symbol, team colour).
        for (int32_t i = 1; i < DCB_PEOPLE; ++i) hud_SetMarker(i, 5, i & 1 ? 5 : 35, 0);
        // Has to come last, as it draws the map and reads the objects and markers set up above.
        ok = Collect();
    }
    // The player pointer is cleared before the arrays it points into are freed, and the objects go
    // before the definitions they refer to.
    ~CmapBenchScene() {
        localperson_State.object = nullptr;
        cmapscr_Reset();
        hud_ResetState();
        dcb_FreeArrays();
        itemdef_FreeAll();
        draw2d_Reset();
    }
    // A copy would run the destructor a second time on the same globals.
    CmapBenchScene(const CmapBenchScene&) = delete;
    CmapBenchScene& operator=(const CmapBenchScene&) = delete;

    void Map() {
        // Direct() repeats the box 48, 200 to 640, 656; change both together or the two sides draw
        // different areas.
        cmap_DrawMap(&canvas, 0, 0, kCbZoom, 48, 200, 640, 656, 1, 1, 0);
        draw2d_ResetClip(&canvas);
    }

    // The symbols the map draws, in its order, from one drawing's view.
    bool Collect() {
        // Drawn once for its side effect: it leaves the centre, scale and range in
        // cmapscr_State.view, which the rest of this method and Direct() work from.
        Map();
        const CmapView& v = cmapscr_State.view;
        const uint32_t prompt = ovl_State.promptColour, alert = ovl_State.alertColour;
        auto add = [&](const DCB* o, int32_t symbol, uint32_t colour) {
            const int64_t dx = int64_t(o->pos[0]) - v.centreX, dy = int64_t(o->pos[1]) - v.centreY;
            // The sides get a quarter more room than top and bottom: with a range of 400, an
            // object 500 to the side is kept and one 401 above is dropped.
            if (std::llabs(dx) > v.range * 5 / 4 || std::llabs(dy) > v.range) return;
            // The scale is world units per pixel, and screen y grows downwards, so dy is
            // subtracted. At two metres a pixel (131,072), an object 100 m up the map lands 50
            // pixels above the centre.
            glyphs.push_back(CbGlyph{int32_t(v.screenCentreX + dx / v.scale), int32_t(v.screenCentreY - dy / v.scale),
                                     symbol, colour, o});
        };
        // Walks both marker tables as one run; a negative object number means an empty slot.
        for (int32_t i = 0; i < 2 * kHudMarkersPerTable; ++i) {
            const HudMarker& m = hud_State.markers[i];
            if (m.object >= 0) add(hud_ObjectAt(m.object), m.icon, m.color);
        }
        for (int32_t i = 0; i < DCB_ITEMS; ++i) {
            const DCB& o = dcb_Arrays.items[i];
            add(&o, 3, o.side == 0 ? prompt : o.side == 1 ? 0xFFA0C0FFu : alert);
        }
        for (int32_t i = 0; i < DCB_DECORATIONS; ++i) add(&dcb_Arrays.decorations[i], 6, prompt);
        for (int32_t i = 0; i < DCB_WAYPOINTS; ++i) add(&dcb_Arrays.waypoints[i], 7, prompt);
        // The player goes in last and so is drawn on top. The marker loop in the constructor
        // starts at person 1, so the player is not collected twice.
        add(localperson_State.object, 5, 0xFFFF8000u);
        // Fewer symbols would make the comparison measure little more than the grid.
        return glyphs.size() > 1000;
    }

    // Position and colour are passed apart from the glyph, so the same shape serves for the
    // shifted outline copies and for the symbol itself.
    void Glyph(const CbGlyph& g, int32_t x, int32_t y, uint32_t colour, int32_t s) {
        switch (g.symbol) {
        case 3: draw2d_Diamond(&canvas, x, y, 0, s, colour); break;
        case 5: {
            draw2d_Octagon(&canvas, x, y, 0, s, colour);
            // Turns the 2^32 circle into radians, read as unsigned so that large yaws do not
            // become negative. Yaw 0 points up the screen, and 0x40000000 gives sine 1 and cosine
            // 0, a line to the right.
            const double a = double(uint32_t(g.object->yaw)) * 6.283185307179586 / 4294967296.0;
            draw2d_Line(&canvas, x, y, 0, x + int32_t(__builtin_sin(a) * s), y - int32_t(__builtin_cos(a) * s), 0,
                        colour);
            break;
        }
        case 6: draw2d_Rect(&canvas, x - s, y - s, x + s, y + s, 0, colour); break;
        default: {
            const Circle2D circle{x, y, 0, s, colour, 0};
            draw2d_Circle(&canvas, &circle);
            draw2d_Cross(&canvas, x, y, 0, s * 7 / 10, colour);
            break;
        }
        }
    }

    // The grid, the symbols with their outlines and the north arrow, drawn straight.
    void Direct() {
        // Relies on the view left by an earlier Map(); the constructor has already made one
        // through Collect().
        const CmapView& v = cmapscr_State.view;
        int32_t x1 = 48, y1 = 200, x2 = 640, y2 = 656;
        draw2d_ToScreen(&canvas, &x1, &y1);
        draw2d_ToScreen(&canvas, &x2, &y2);
        draw2d_SetClip(&canvas, x1, y1, x2, y2);
        const uint32_t text = ovl_State.textColour;
        const FontHandle* font = cmap_Font();
        // Lines lie 100 m apart, from -2400 m at column -14 to 2300 m at column 33; column 10
        // passes through x = 0.
        for (int64_t col = -14; col < 34; ++col) {
            const int64_t x = 100 * int64_t(kCbM) * col - 1000 * int64_t(kCbM);
            if (std::llabs(x) > v.range) continue;
            const int32_t sx = int32_t(v.screenCentreX + x / v.scale);
            draw2d_Line(&canvas, sx, canvas.clipTop, 0, sx, canvas.clipBottom, 0, text);
            const int32_t lx = int32_t(v.screenCentreX + (x + 50 * kCbM) / v.scale);
            // The name sits in the middle of its column, 50 m right of the line, and is dropped
            // within 16 pixels of either side. The line itself is already drawn by then.
            if (lx <= canvas.clipLeft + 16 || lx >= canvas.clipRight - 16) continue;
            char name[4];
            cmap_ColumnName(col, name);
            // The dark copy goes first, one pixel up and left, so the white text covers it and
            // keeps a shadow.
            draw2d_Text(&canvas, lx - 1, canvas.clipTop + 2, 0, name, font, 0xFF010101u, DRAW2D_CENTER);
            draw2d_Text(&canvas, lx, canvas.clipTop + 3, 0, name, font, 0xFFFFFFFFu, DRAW2D_CENTER);
        }
        for (int64_t k = 0; k < 40; ++k) {
            const int64_t y = 100 * int64_t(kCbM) * k - 2000 * int64_t(kCbM);
            const int64_t sy = v.screenCentreY - y / v.scale;
            if (sy >= canvas.clipTop && sy <= canvas.clipBottom)
                draw2d_Line(&canvas, canvas.clipLeft, int32_t(sy), 0, canvas.clipRight, int32_t(sy), 0, text);
            // The label has its own test because it sits 50 m above its line: a row whose line
            // falls below the box can still show its label.
            const int64_t ly = v.screenCentreY - (y + 50 * kCbM) / v.scale;
            if (ly <= canvas.clipTop + 5 || ly >= canvas.clipBottom - 5) continue;
            char label[8];
            std::snprintf(label, sizeof label, "%d", int(cmap_RowLabel(y)));
            draw2d_Text(&canvas, canvas.clipLeft + 1, int32_t(ly), 0, label, font, 0xFF010101u, DRAW2D_LEFT);
            draw2d_Text(&canvas, canvas.clipLeft + 2, int32_t(ly) + 1, 0, label, font, 0xFFFFFFFFu, DRAW2D_LEFT);
        }
        const int32_t s = v.symbolSize;
        const int32_t off[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
        for (const CbGlyph& g : glyphs) {
            // Collect() culls by world range, which can reach past the box, so symbols well
            // outside it are skipped here before their five draws.
            if (g.x < canvas.clipLeft - 40 || g.x > canvas.clipRight + 8 || g.y < canvas.clipTop - 8 ||
                g.y > canvas.clipBottom + 8)
                continue;
            // Four dark copies, each shifted by one pixel, make the outline. They must come before
            // the coloured symbol, which covers their middle.
            for (const auto& k : off) Glyph(g, g.x + k[0], g.y + k[1], 0x00010101u, s);
            Glyph(g, g.x, g.y, g.colour, s);
        }
        draw2d_ResetClip(&canvas);
        // The arrow is a 50-pixel shaft with two strokes from its tip, placed from the converted
        // right and top edges of the box.
        draw2d_Line(&canvas, x2 - 50, y1 + 20, 0, x2 - 50, y1 + 70, 0, text);
        draw2d_Line(&canvas, x2 - 50, y1 + 20, 0, x2 - 40, y1 + 40, 0, text);
        draw2d_Line(&canvas, x2 - 50, y1 + 20, 0, x2 - 60, y1 + 40, 0, text);
        draw2d_Text(&canvas, x2 - 70, y1 + 20, 0, "N", font, text, DRAW2D_CENTER);
    }
};

void BM_CmapDrawMapAgainstDirectNull(benchmark::State& state) {
    CmapBenchScene s(GFX_BACKEND_NULL);
    if (!s.ok) return state.SkipWithError("no null device or symbols in view");
    GfxDevice* d = ghw_GetDevice();
    auto map = [&] {
        ghw_BeginScene();
        s.Map();
        ghw_EndScene();
    };
    auto direct = [&] {
        ghw_BeginScene();
        s.Direct();
        ghw_EndScene();
    };
    // One untimed drawing of each kind counts its device calls. The log is cleared before each, so
    // neither count includes the other or the drawing made by the constructor.
    gfxnull_ClearCalls(d);
    map();
    state.counters["map_calls"] = double(gfxnull_Calls(d)->size());
    gfxnull_ClearCalls(d);
    direct();
    state.counters["direct_calls"] = double(gfxnull_Calls(d)->size());
    state.counters["symbols"] = double(s.glyphs.size());
    gfxnull_ClearCalls(d);
    bench::runPaired(
        state,
        [&] {
            // The call log is cleared on both sides after each drawing, so it does not grow over
            // the run and both sides pay the same for it.
            map();
            gfxnull_ClearCalls(d);
        },
        [&] {
            direct();
            gfxnull_ClearCalls(d);
        });
}
BENCHMARK(BM_CmapDrawMapAgainstDirectNull)->Unit(benchmark::kMillisecond)->Iterations(60)->Repetitions(3);

// A report only: the map on the headless GL device, read back.
void BM_CmapDrawMapGl(benchmark::State& state) {
    CmapBenchScene s(GFX_BACKEND_GL);
    if (!s.ok) return state.SkipWithError("no GL device or symbols in view");
    bench::runGlFrames(state, [&] {
        ghw_BeginScene();
        s.Map();
        ghw_EndScene();
    });
}
BENCHMARK(BM_CmapDrawMapGl)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// A callback for the buttons to carry; the benchmark only moves the mouse and makes no click.
void cmapBenchClick(int32_t) {}

// 256 buttons in a 16 x 16 grid over the screen; the mouse visits 64 points in turn, so the hover
// moves between buttons, stays on one and leaves them for empty space.
void BM_CmapUpdateHover(benchmark::State& state) {
    // Empties the pool first, so that buttons from elsewhere do not take slots the loop below
    // needs.
    cmapscr_Reset();
    Canvas2D canvas{kCbWidth, kCbHeight, 0, 0, kCbWidth - 1, kCbHeight - 1};
    for (int32_t i = 0; i < kCmapButtons; ++i) {
        CmapButton* b = cmap_CreateButton(&canvas, "", 0, 0, cmapBenchClick);
        if (!b) return state.SkipWithError("pool too small");
        // Each cell is 64 by 48 and its button 40 by 30, which leaves gaps to hover over. Button
        // 17 covers 64, 48 to 104, 78.
        b->x1 = (i % 16) * 64, b->y1 = (i / 16) * 48;
        b->x2 = b->x1 + 40, b->y2 = b->y1 + 30;
    }
    int32_t points[64][2];
    // Point 1 is (97, 53), inside button 17; point 11 is (43, 583), in the gap right of the first
    // column.
    for (int32_t k = 0; k < 64; ++k) points[k][0] = (k * 97) % kCbWidth, points[k][1] = (k * 53) % kCbHeight;
    int32_t k = 0;
    for (auto _ : state) {
        cmap_UpdateHover(points[k][0], points[k][1]);
        // The mask wraps 63 back to 0 and works only while the number of points is a power of two.
        k = (k + 1) & 63;
    }
    state.counters["buttons"] = cmap_CountButtons(CMAPG_TAB);
    cmapscr_Reset();
}
BENCHMARK(BM_CmapUpdateHover)->Unit(benchmark::kMicrosecond);

}  // namespace
