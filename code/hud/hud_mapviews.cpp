// The HUD's map views drawn over the terrain map view: the map inside the HUD with its compass
// ring, the map pages with their grid, and the icons, footprints and rings of the objects on them.
#include <cmath>
#include <cstdio>

#include "ai/farp_pad.h"
#include "character/cmdact.h"
#include "character/combat.h"
#include "character/player.h"
#include "client/client.h"
#include "client/hud_client.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/frame_report.h"
#include "gfx/ghw.h"
#include "gfx/image.h"
#include "gfx/material.h"
#include "gfx/model_cache.h"
#include "gfx/model_footprint.h"
#include "gfx/r3d.h"
#include "hud/hud.h"
#include "hud/hud_draw.h"
#include "hud/hud_frame.h"
#include "hud/hud_marks.h"
#include "hud/hud_readouts.h"
#include "hud/hud_state.h"
#include "hud/keyhelp.h"
#include "mission/mission.h"
#include "net/netmode.h"
#include "render/trn_draw.h"
#include "terrain/trn.h"
#include "weapons/wpnplayer.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

// Both counts are in vertices, not primitives: lines grow by two and triangles by three. The
// vertices are already in screen units.
struct HudBlipBatch {
    GScreenVertex lines[kHudBlipLines];
    int32_t lineCount;
    GScreenVertex triangles[kHudBlipTriangles];
    int32_t triangleCount;
};
// One batch shared by all the map views. Whatever is queued has to be flushed before the view's
// clip rectangle is given up, or it would be drawn under the next one.
HudBlipBatch g_hudBlips{};

constexpr float kHudTurn = 6.28318530717958647692f;

// An untextured vertex: the fields after the colour stay zero because the materials used with it
// here draw plain colour.
GScreenVertex mapVertex(float x, float y, float z, uint32_t color) {
    return GScreenVertex{x, y, z, 1.0f, color, 0, 0, 0, 0, 0};
}

// The blinks and pulses run on mission ticks, not on drawn frames. Testing bit 32 gives 32 ticks
// on and 32 off.
uint32_t frameCounter() { return uint32_t(mission_tick); }

// A full turn is 2^32, so 0x40000000 is a quarter turn. Unsigned words wrap, which lets callers
// add and subtract bearings without normalising them.
float angleOf(uint32_t word) { return float(double(word) / 4294967296.0) * kHudTurn; }

// Canvas units to screen units along x.
float canvasX(int32_t units) {
    // draw2d_ToScreen converts a pair in place, so y is only a dummy here.
    int32_t x = units, y = 0;
    draw2d_ToScreen(&draw2d_State.screen, &x, &y);
    return float(x);
}

// The corners are taken by value because the conversion overwrites them. The result is left, top,
// right, bottom, the order the view code expects.
void screenRect(int32_t l, int32_t t, int32_t r, int32_t b, float out[4]) {
    draw2d_ToScreen(&draw2d_State.screen, &l, &t);
    draw2d_ToScreen(&draw2d_State.screen, &r, &b);
    out[0] = float(l), out[1] = float(t), out[2] = float(r), out[3] = float(b);
}

// The viewport and clip rectangle of a map view, and back to the whole screen.
void enterView(const float rect[4]) {
    // The viewport wants a width and a height while the clip rectangle wants edges. Each call
    // needs a leaveView on the way out, so callers do their early returns before it.
    r3d_SetViewport(int32_t(rect[0]), int32_t(rect[1]), int32_t(rect[2] - rect[0]), int32_t(rect[3] - rect[1]));
    ghw_SetClipRect(rect);
}
void leaveView() {
    const Canvas2D& s = draw2d_State.screen;
    const float whole[4] = {0, 0, float(s.width), float(s.height)};
    r3d_SetViewport(0, 0, s.width, s.height);
    ghw_SetClipRect(whole);
}

// The mask drops the bit that each channel would shift into its neighbour: 0xff802020 becomes
// 0xff401010. Alpha is kept.
uint32_t halved(uint32_t c) { return (c & 0xff000000u) | ((c >> 1) & 0x7f7f7f); }

TrnPoint pointOf(const DCB* object) { return TrnPoint{object->pos[0], object->pos[1], object->pos[2]}; }

}  // namespace

// Side 0 is green, and a side other than 0, 1 or 2 is grey.
uint32_t hud_TeamColor(int32_t team) {
    return team == 1 ? 0xff304080u : team == 2 ? 0xff802020u : team == 0 ? 0xff208020u : 0xff707070u;
}

// The switch is game command 130's word, so the key and the maps share one state.
void hud_SetShowEnemies(int32_t on) { cmdact_SetPositionDisplay(on ? 1 : 0); }

// ---- the blip batch ----

void hud_FlushMarkerBatch() {
    // Fills go first and outlines second, so the outlines lie on top. An empty batch touches no
    // material, which makes extra calls harmless.
    if (g_hudBlips.lineCount || g_hudBlips.triangleCount) ghw_MaterialSelect(ghw_GetSysMaterial(2), 0x500000);
    if (g_hudBlips.triangleCount) ghw_DrawPrimitive(GFXPT_TRIANGLELIST, g_hudBlips.triangles, g_hudBlips.triangleCount);
    if (g_hudBlips.lineCount) ghw_DrawPrimitive(GFXPT_LINELIST, g_hudBlips.lines, g_hudBlips.lineCount);
    g_hudBlips.lineCount = g_hudBlips.triangleCount = 0;
}

// These are vertex counts since the last flush, so one queued triangle with its full outline reads
// as 6 lines and 3 triangles.
void hud_BlipCounts(int32_t* lines, int32_t* triangles) {
    *lines = g_hudBlips.lineCount;
    *triangles = g_hudBlips.triangleCount;
}

// Queues a model's footprint around the screen point (x, y) and returns how many faces were used.
// Only faces that look upward count, so walls and undersides add nothing. Each edge is compared
// with those of every other face, so the cost grows with the square of the count.
int32_t hud_BatchFootprint(const float (*faces)[3][3], int32_t count, float x, float y, uint32_t rotation, float scale,
                           uint32_t color) {
    const float a = angleOf(rotation), c = std::cos(a), s = std::sin(a);
    // Turns and scales a model point; y is subtracted because screen y runs down. With no rotation
    // and a scale of 2, the point (3, 1) lands 6 right of and 2 above the centre.
    auto place = [&](const float* p, float* out) {
        out[0] = x + (p[0] * c - p[1] * s) * scale;
        out[1] = y - (p[0] * s + p[1] * c) * scale;
    };
    // The cross product of two sides gives the normal, so the winding decides which way is up.
    // More than 0.5 of unit length in z means within 60 degrees of vertical; a face with no area
    // has no normal and is refused.
    auto upward = [](const float(&f)[3][3]) {
        const float ux = f[1][0] - f[0][0], uy = f[1][1] - f[0][1], uz = f[1][2] - f[0][2];
        const float vx = f[2][0] - f[0][0], vy = f[2][1] - f[0][1], vz = f[2][2] - f[0][2];
        const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
        return len > 0 && nz / len > 0.5f;
    };
    // Matches either direction, since neighbours with the same winding run along their common edge
    // in opposite ways. The compare is exact and includes height, so vertices that differ slightly
    // leave the edge in the outline.
    auto sameEdge = [](const float* a0, const float* a1, const float* b0, const float* b1) {
        auto eq = [](const float* p, const float* q) { return p[0] == q[0] && p[1] == q[1] && p[2] == q[2]; };
        return (eq(a0, b0) && eq(a1, b1)) || (eq(a0, b1) && eq(a1, b0));
    };
    int32_t added = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!upward(faces[i])) continue;
        // Room for all three corners is made beforehand, so a triangle is not split between two
        // flushes.
        if (g_hudBlips.triangleCount + 3 > kHudBlipTriangles) hud_FlushMarkerBatch();
        for (int32_t k = 0; k < 3; ++k) {
            float p[2];
            place(faces[i][k], p);
            g_hudBlips.triangles[g_hudBlips.triangleCount++] = mapVertex(p[0], p[1], 0.2f, color);
        }
        // An edge shared with another upward face is inside the footprint: only the outline is drawn.
        for (int32_t e = 0; e < 3; ++e) {
            const float* e0 = faces[i][e];
            const float* e1 = faces[i][(e + 1) % 3];
            bool shared = false;
            // Only upward neighbours hide an edge. One shared with a wall still bounds the
            // footprint and is drawn.
            for (int32_t j = 0; j < count && !shared; ++j)
                if (j != i && upward(faces[j]))
                    for (int32_t f = 0; f < 3 && !shared; ++f)
                        shared = sameEdge(e0, e1, faces[j][f], faces[j][(f + 1) % 3]);
            if (shared) continue;
            // The flush also sends the triangles queued so far, so a face's fill can go out ahead
            // of the rest of its outline.
            if (g_hudBlips.lineCount + 2 > kHudBlipLines) hud_FlushMarkerBatch();
            float p[2], q[2];
            place(e0, p);
            place(e1, q);
            g_hudBlips.lines[g_hudBlips.lineCount++] = mapVertex(p[0], p[1], 0.2f, 0x80000000u);
            g_hudBlips.lines[g_hudBlips.lineCount++] = mapVertex(q[0], q[1], 0.2f, 0x80000000u);
        }
        ++added;
    }
    // A batch that is exactly full goes out now.
    if (g_hudBlips.lineCount >= kHudBlipLines || g_hudBlips.triangleCount >= kHudBlipTriangles) hud_FlushMarkerBatch();
    return added;
}

// An alpha of 0 means opaque.
uint32_t hud_FootprintColor(const DCB* object, uint32_t alpha) {
    const uint32_t a = (alpha ? alpha : 255) << 24;
    // A neutral object that can change team flashes in the colour of the team in server_word, for
    // 32 ticks of every 64; otherwise its side decides the colour.
    const uint32_t attr = object->def ? object->def->attributes : 0;
    if ((attr & ITEMATTR_CHANGETEAM) && object->side == 0 && object->server_word && (frameCounter() & 32))
        return object->server_word == 1 ? 0xff304080u : 0xff802020u;
    if (object->side == 1) return a | 0x4050a0;
    if (object->side == 2) return a | 0xa05040;
    return a | ((attr & ITEMATTR_CHANGETEAM) ? 0x60a060 : 0xa0a0a0);
}

// Queues only: nothing shows until hud_FlushMarkerBatch. Returns the number of faces added, 0 when
// there is no model or no footprint.
int32_t hud_BatchBlip(const DCB* object, const float rect[4], uint32_t rotation, uint32_t alpha) {
    (void)rect;
    if (!object || !object->model) return 0;
    // Static to keep a large array off the stack. Reuse is fine because hud_BatchFootprint turns
    // the faces into screen vertices before it returns. The limit is a vertex count, hence the
    // division by 3.
    static float faces[kHudBlipTriangles / 3][3][3];
    const int32_t n = model_GetFootprint(object->model, faces, kHudBlipTriangles / 3);
    if (n <= 0) return 0;
    const TrnPoint p = pointOf(object);
    float at[3];
    trn_WorldToMapView(at, &p);
    // 0x10000 is one metre in 16.16 fixed point, so the scale is screen units per metre.
    return hud_BatchFootprint(faces, n, at[0], at[1], rotation, trn_WorldToMapScale(0x10000),
                              hud_FootprintColor(object, alpha));
}

// ---- icons ----

bool hud_HasFootprint(const DCB* object) {
    // Room for one face is enough to learn whether there is a footprint at all.
    if (!object || !object->def || object->def->category != 5 || !object->model) return false;
    float one[1][3][3];
    return model_GetFootprint(object->model, one, 1) > 0;
}

// Returns 0 when the object is missing or off the map, 1 when quad holds the icon's corners, and 2
// when the object should be drawn as a footprint instead. The quad is written only for 1.
int32_t hud_MapIconPlace(const DCB* object, const float rect[4], uint32_t rotation, int32_t cell, float quad[8]) {
    if (!object) return 0;
    FixVec centre{};
    dcb_GetBoundsCentre(&centre, object);
    const TrnPoint p{centre.x, centre.y, object->radius};
    float at[3];
    trn_WorldToMapView(at, &p);
    float margin = trn_WorldToMapScale(object->radius);
    // An icon whose centre is outside may still reach in, so at least 100 screen units of slack
    // are allowed. The negated test also replaces a NaN.
    if (!(margin >= 100.0f)) margin = 100.0f;
    if (at[0] < rect[0] - margin || at[0] > rect[2] + margin || at[1] < rect[1] - margin || at[1] > rect[3] + margin)
        return 0;
    // u and v are half sizes, and least is the floor applied to both at the end. Objects without a
    // model start from 10.
    float u = 10.0f, v = 10.0f, least = 6.0f;
    bool turn = true;
    if (object->model) {
        float lo[3], hi[3];
        model_GetBounds(object->model, lo, hi);
        // Half the model's width in metres, made fixed point for the scale call: a model 10 metres
        // wide passes 5.0 as 327680.
        u = trn_WorldToMapScale(int32_t((hi[0] - lo[0]) * 0.5f * 65536.0f));
        v = trn_WorldToMapScale(int32_t((hi[1] - lo[1]) * 0.5f * 65536.0f));
    }
    const uint32_t attr = object->def ? object->def->attributes : 0;
    const int32_t kind = object->def ? object->def->category : -1;
    // The first match wins, so the order matters: an armory keeps its icon even if its model has a
    // footprint.
    if (attr & ITEMATTR_ARMORY) {
        u = v = 4.0f, turn = false;
    } else if (hud_HasFootprint(object)) {
        return 2;
    } else if (kind == 3) {
        // The half size of 2 is below the floor, so it ends as 6. That gives one size on the map
        // whatever the model measures. A destroyed one stays upright.
        u = v = 2.0f;
        if (object->flags & DCB_DESTROYED) turn = false;
    } else if (farp_IsFarpPad(object)) {
        u = v = 12.0f;
    } else if (attr & ITEMATTR_EWEAP) {
        u = v = 4.0f, least = 4.0f, turn = false;
    } else if (attr & ITEMATTR_POWERUP) {
        // The floor again sets the final size: 1 is raised to 3.
        u = v = 1.0f, least = 3.0f;
    } else if (cell == 6 || cell == 2) {
        u = v = 4.0f;
        // Cell 6 ends at 12 and upright, while cell 2 ends at 6 and turns with the map.
        if (cell == 6) least = 12.0f, turn = false;
    }
    if (attr & ITEMATTR_CHANGETEAM) least = 12.0f;
    // Cell 9 is enlarged without a cap and cell 0 keeps its model size. The others shrink to at
    // most 32 with their proportions kept: 64 by 16 becomes 32 by 8.
    if (cell == 9) {
        u *= 1.2f, v *= 1.2f;
    } else if (cell != 0) {
        const float big = u > v ? u : v;
        if (big > 32.0f) u = u * 32.0f / big, v = v * 32.0f / big;
    }
    // The floor comes after the cap, so a long thin model stays visible: 100 by 5 is capped to 32
    // by 1.6 and then widened to 32 by 6.
    u = u < least ? least : u;
    v = v < least ? least : v;
    // Only the upper 16 bits of the rotation are used, which is still 65536 steps to a turn.
    const float a = turn ? angleOf(rotation & 0xffff0000u) : 0.0f, c = std::cos(a), s = std::sin(a);
    const float corner[4][2] = {{-u, -v}, {u, -v}, {u, v}, {-u, v}};
    // The corners run around the quad from (-u, -v), turned about the map position;
    // ghw_ImageDrawCellQuad gets them in this order.
    for (int32_t k = 0; k < 4; ++k) {
        quad[2 * k] = at[0] + corner[k][0] * c - corner[k][1] * s;
        quad[2 * k + 1] = at[1] + corner[k][0] * s + corner[k][1] * c;
    }
    return 1;
}

// An icon is hidden while bit 16 of its timer is set: 20 hides it and 15 shows it. A timer at 0
// hides nothing.
bool hud_MapIconBlinkedOut(int32_t cell, uint32_t color) {
    const int32_t* t = hud_State.timer;
    return (cell == 3 && (t[10] & 16)) || (cell == 0 && (t[11] & 16)) || (cell == 5 && (t[15] & 16)) ||
           (color == 0xff204080u && (t[12] & 16)) || (color == 0xff802020u && (t[13] & 16));
}

// Returns 0 for nothing, 1 for an icon drawn now and 2 for a footprint queued for the next flush.
// Footprints take their colour from hud_FootprintColor, so color, cell and the blink do not apply
// to them.
int32_t hud_DrawMapIcon(const DCB* object, const float rect[4], uint32_t rotation, uint32_t alpha, uint32_t color,
                        int32_t cell) {
    float quad[8];
    const int32_t placed = hud_MapIconPlace(object, rect, rotation, cell, quad);
    if (placed == 2) return hud_BatchBlip(object, rect, rotation, alpha) > 0 ? 2 : 0;
    if (placed == 0 || hud_MapIconBlinkedOut(cell, color)) return 0;
    // A nonzero alpha replaces the colour's own; 0 leaves the colour as it came.
    if (alpha) color = (color & 0xffffff) | (alpha & 0xff) << 24;
    GImage* atlas = hud_GetIconImage();
    // The draw call returns 0 for success.
    return atlas && ghw_ImageDrawCellQuad(atlas, quad, color, cell) == 0 ? 1 : 0;
}

// Chooses cell and colour from the object's definition, then hands over to hud_DrawMapIcon.
// Categories are tested before the flag lookup, so flag icons are left for objects that none of
// the earlier branches claimed.
int32_t hud_DrawObjectIcon(const DCB* object, const float rect[4], uint32_t rotation, uint32_t alpha) {
    if (!object || !object->def) return 0;
    const ItemDef* def = object->def;
    int32_t cell = 0;
    // Neutral objects of category 5 are grey; other neutral ones get the green of side 0.
    uint32_t color = def->category == 5 && object->side == 0 ? 0xff707070u : hud_TeamColor(object->side);
    if (def->category == 3) {
        cell = 3;
        // The local player's own icon dims for 16 ticks of every 32 while destroyed.
        if (object == localperson_State.object && (object->flags & DCB_DESTROYED) && (frameCounter() & 16))
            color = halved(color);
    } else if (def->category == 2) {
        // Within category 2 only the pads have an icon.
        if (!farp_IsFarpPad(object)) return 0;
        cell = 5, color = 0xff808000u;
    } else if (def->attributes & ITEMATTR_EWEAP) {
        if (object->flags & DCB_DESTROYED) return 0;
        cell = 4, color = 0xff907000u;
    } else if (def->category != 5) {
        // The lookup runs only in a networked game. If it finds no flag, cell 0 and the team
        // colour remain.
        int32_t flagCell = 0;
        uint32_t flagColor = 0;
        if (server_IsNetworked() &&
            hud_GetFlagIconKind(client_GetGameType(), def->id, (object->flags & DCB_HELD) != 0, &flagCell, &flagColor))
            cell = flagCell, color = flagColor;
    }
    // In the on half of the blink a neutral object shows the team in server_word; one that is
    // already owned, or has no such team, goes to half brightness.
    if ((def->attributes & ITEMATTR_CHANGETEAM) && (frameCounter() & 32)) {
        if (object->side == 0 && (object->server_word == 1 || object->server_word == 2))
            color = object->server_word == 1 ? 0xff304080u : 0xff802020u;
        else color = halved(color);
    }
    return hud_DrawMapIcon(object, rect, rotation, alpha, color, cell);
}

// Pass 0 draws the footprints of the second table, pass 1 its other icons, and pass 2 the whole
// first table, which therefore ends up on top.
int32_t hud_DrawMarkedObjects(const float rect[4], uint32_t rotation, uint32_t alpha) {
    int32_t drawn = 0;
    auto drawEntry = [&](const HudMarker& m) {
        const DCB* object = hud_ObjectAt(m.object);
        if (!object || !object->model) return;
        // Subtracting the object's yaw turns the icon to the object's own heading on the map.
        drawn += hud_DrawMapIcon(object, rect, rotation - uint32_t(object->yaw), alpha, m.color, m.icon) ? 1 : 0;
    };
    for (int32_t pass = 0; pass < 3; ++pass) {
        const int32_t from = pass == 2 ? 0 : kHudMarkersPerTable;
        for (int32_t i = from; i < from + kHudMarkersPerTable; ++i) {
            const HudMarker* m = hud_MarkerAt(i);
            // An object of -1 marks an empty slot.
            if (!m || m->object == -1) continue;
            const bool footprint = hud_HasFootprint(hud_ObjectAt(m->object));
            // Pass 0 wants footprints and pass 1 wants the rest; pass 2 takes both.
            if (pass < 2 && footprint != (pass == 0)) continue;
            drawEntry(*m);
        }
        // The flush after pass 0 puts the footprints down before the icons of pass 1 cover them.
        // Pass 1 queues no footprints, so it needs no flush.
        if (pass != 1) hud_FlushMarkerBatch();
    }
    return drawn;
}

// Draws the people in the roster. Those on another side appear only with the position display on.
// Without a local player there is no side to compare, so nobody is left out.
int32_t hud_DrawRosterOnMap(const float rect[4], uint32_t rotation, uint32_t alpha) {
    const DCB* self = localperson_State.object;
    int32_t drawn = 0;
    for (int32_t i = 0; i < client_RosterCount(); ++i) {
        const HudRosterEntry* e = client_RosterAt(i);
        if (!e || !e->inUse || !e->object) continue;
        const DCB* o = e->object;
        bool medic = charattr_HasFlagOf(o, 8);
        if (self && o->side != self->side) {
            if (!cmdact_State.positionDisplay) continue;
            // A medic on another side gets the ordinary icon, so the cross marks only the player's
            // own side.
            medic = false;
        }
        const uint32_t color = o->side == 1 ? 0xff304080u : o->side == 2 ? 0xff802020u : 0xff208020u;
        if (o->flags & DCB_DESTROYED) {
            // With a count running, cell 14 shows and pulses if the entry has its call set.
            // Without one, cell 8 is used.
            if (e->count) {
                // The player's own cell 8 goes down first, so cell 14 is drawn over it.
                if (o == self && client_GameOptionWord() & 0x400 && !e->call)
                    drawn += hud_DrawMapIcon(o, rect, rotation, alpha, color, 8) ? 1 : 0;
                const uint32_t c = e->call ? hud_PulseTowardWhite(color, frameCounter()) : color;
                drawn += hud_DrawMapIcon(o, rect, rotation, alpha, c, 14) ? 1 : 0;
            } else {
                drawn += hud_DrawMapIcon(o, rect, rotation, alpha, color, 8) ? 1 : 0;
            }
        } else if (medic) {
            const TrnPoint p = pointOf(o);
            float at[3];
            trn_WorldToMapView(at, &p);
            // An 8 by 8 cross, centred on the person and upright however the map is turned.
            hud_DrawMedicCross(int32_t(at[0]) - 4, int32_t(at[1]) - 4, int32_t(at[0]) + 4, int32_t(at[1]) + 4, 1,
                               alpha);
            ++drawn;
        } else {
            // The living get cell 3, turned to their heading; the destroyed above are drawn
            // without their yaw.
            drawn += hud_DrawMapIcon(o, rect, rotation - uint32_t(o->yaw), alpha, color, 3) ? 1 : 0;
        }
    }
    return drawn;
}

// Circles the object at its model's radius, converted from metres through fixed point to screen
// units. Returns the number of segments, 0 without a model.
int32_t hud_DrawObjectRing(const DCB* object, uint32_t alpha) {
    if (!object || !object->model) return 0;
    const TrnPoint p = pointOf(object);
    float at[3];
    trn_WorldToMapView(at, &p);
    const float radius = trn_WorldToMapScale(int32_t(model_GetRadius(object->model) * 65536.0f));
    const uint32_t rgb = object->side == 1 ? 0x4060ffu : object->side == 2 ? 0xff2020u : 0xffff20u;
    return hud_DrawRing(at[0], at[1], radius, (alpha & 0xff) << 24 | rgb);
}

namespace {

void ringsAround6006(uint32_t alpha) {
    for (int32_t i = 0; i < dcb_Arrays.markerCount; ++i) {
        // Slots whose def_index is 0 or whose definition is missing are passed over before the id
        // is read.
        const DCB& m = dcb_Arrays.markers[i];
        if (m.def_index && m.def && m.def->id == 6006) hud_DrawObjectRing(&m, alpha);
    }
}

// The waypoint's level cell and colour: above, below or level by 2 metres.
int32_t waypointLevel(const DCB* player, uint32_t* color) {
    return hud_WaypointLevel(hud_Status.markerPos[2], player->pos[2], color);
}

// The waypoint mark around (cx, cy) at radius R, joined to the centre; `direction` is the bearing
// word the edge arrow points along.
void drawWaypointMark(const DCB* player, float cx, float cy, float radius, uint32_t direction) {
    // All three conditions are needed: the waypoint switched on, its timer in the showing phase
    // and a marker number other than 0.
    if (!hud_State.waypointFlag || !hud_TimerShows(5) || !hud_Status.markerNumber) return;
    uint32_t color = 0;
    waypointLevel(player, &color);
    const TrnPoint wp{hud_Status.markerPos[0], hud_Status.markerPos[1], hud_Status.markerPos[2]};
    float at[3];
    trn_WorldToMapView(at, &wp);
    float x = 0, y = 0, scale = 1;
    const float inset = canvasX(10);
    // The returned cell tells the two cases apart: 1 for a waypoint inside the circle, 7 for the
    // arrow on its rim.
    const int32_t cell = hud_PlaceWaypointMark(at[0], at[1], cx, cy, radius, inset, direction, &x, &y, &scale);
    // Doubles each channel for a brighter line. The mask clears the top bits first so that none
    // carries into the next channel: 0x30 becomes 0x60.
    const uint32_t doubled = (color & 0xff000000u) | ((color & 0x7f7f7f) << 1);
    const GScreenVertex line[2] = {mapVertex(cx, cy, 0.5f, doubled), mapVertex(x, y, 0.5f, doubled)};
    ghw_MaterialSelect(ghw_GetSysMaterial(2), 0x300000);
    ghw_DrawPrimitive(GFXPT_LINELIST, line, 2);
    // Only the mark inside the circle blinks; the rim arrow stays steady.
    if (cell == 1 && (frameCounter() & 32)) color = halved(color);
    if (GImage* atlas = hud_GetIconImage()) {
        // Half the icon's side: 6 inside the circle, where scale is 0.75, and 8 on the rim. The
        // icon comes after the line and covers its end.
        const float h = 8.0f * scale;
        const float q[8] = {x - h, y - h, x + h, y - h, x + h, y + h, x - h, y + h};
        ghw_ImageDrawCellQuad(atlas, q, color, cell);
    }
}

}  // namespace

// ---- the map inside the HUD ----

int32_t hud_DrawCompassRing(int32_t l, int32_t t, int32_t r, int32_t b) {
    const HudPictureSlot& ring = hud_State.picture[HUDPIC_COMPASS];
    const DCB* player = localperson_State.object;
    if (!ring.material || !player) return 0;
    float s[4];
    screenRect(l, t, r, b, s);
    // The quad reaches a quarter beyond the map on each side, so the ring surrounds it. The width
    // serves both directions, which keeps the ring round.
    const float cx = (s[0] + s[2]) / 2, cy = (s[1] + s[3]) / 2, half = 1.25f * (s[2] - s[0]) / 2;
    // The quad stays still and its texture coordinates turn about (0.5, 0.5), following the
    // player's yaw and the map flip.
    const float a = angleOf(hud_State.mapFlip - uint32_t(player->yaw) + 0x40000000u);
    const float c = std::cos(a) * 0.45f, sn = std::sin(a) * 0.45f;
    const float corner[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    const float tex[4][2] = {{0.5f - c + sn, 0.5f - sn - c},
                             {0.5f + c + sn, 0.5f + sn - c},
                             {0.5f + c - sn, 0.5f + sn + c},
                             {0.5f - c - sn, 0.5f - sn + c}};
    GScreenVertex v[4];
    for (int32_t k = 0; k < 4; ++k)
        v[k] = GScreenVertex{cx + corner[k][0], cy + corner[k][1], 0.9f,      1.0f,     0xffffffffu, 0,
                             tex[k][0],         tex[k][1],         tex[k][0], tex[k][1]};
    ghw_MaterialSelect(ring.material, 0x1300000);
    ghw_DrawPrimitive(GFXPT_TRIANGLEFAN, v, 4);
    return 1;
}

// Order matters here: mask, terrain, objects, rings, people, cross and waypoint, each over the one
// before. The early returns come before enterView, so the viewport is untouched when nothing is
// drawn.
int32_t hud_DrawSpinMap(int32_t l, int32_t t, int32_t r, int32_t b, int32_t mask) {
    const DCB* player = localperson_State.object;
    if (!player) return 0;
    float s[4];
    screenRect(l, t, r, b, s);
    const float width = s[2] - s[0];
    if (!(width > 0) || !(s[3] > s[1])) return 0;
    enterView(s);
    const float g = canvasX(2);
    const float radius = width / 2 - g, cx = (s[0] + s[2]) / 2, cy = (s[1] + s[3]) / 2;
    // The square goes down first at depth 0.1 and the disc after it at 0.999996. The two depths
    // tell the round middle from the corners, so the order must stay.
    if (mask == 1) {
        const GScreenVertex square[4] = {mapVertex(s[0], s[1], 0.1f, 0), mapVertex(s[2], s[1], 0.1f, 0),
                                         mapVertex(s[2], s[3], 0.1f, 0), mapVertex(s[0], s[3], 0.1f, 0)};
        ghw_MaterialSelect(ghw_GetSysMaterial(2), 0x600000);
        ghw_DrawPrimitive(GFXPT_TRIANGLEFAN, square, 4);
        // A centre, 32 rim points and the first rim point again to close the fan: 34 vertices.
        GScreenVertex disc[34];
        disc[0] = mapVertex(cx, cy, 0.999996f, 0);
        for (int32_t k = 0; k <= 32; ++k) {
            const float a = kHudTurn * float(k) / 32.0f;
            disc[k + 1] = mapVertex(cx + radius * std::cos(a), cy + radius * std::sin(a), 0.999996f, 0);
        }
        ghw_DrawPrimitive(GFXPT_TRIANGLEFAN, disc, 34);
    }
    const float inner[4] = {s[0] + g, s[1] + g, s[2] - g, s[3] - g};
    // Dividing by the width keeps the ground shown the same at any resolution: a zoom of 65536
    // covers 65536 / 400, about 164 metres, across the map.
    const TrnMapViewRecord view{player->pos,           inner, float(hud_MapZoom(0)) / (width * 400.0f),
                                uint32_t(player->yaw), 1,     0xd0606060u};
    // The terrain comes before anything placed with trn_WorldToMapView, which takes no view of its
    // own as an argument.
    trn_DrawMapView(&view);
    const uint32_t heading = uint32_t(player->yaw);
    // Without the icon image the objects, rings, people and cross are all left out; the waypoint
    // line is still drawn.
    if (hud_GetIconImage()) {
        hud_DrawMarkedObjects(inner, heading, 255);
        ringsAround6006(255);
        hud_DrawRosterOnMap(inner, heading, 255);
        const GScreenVertex cross[4] = {
            mapVertex(cx - radius, cy, 0.5f, 0x40ffffffu), mapVertex(cx + radius, cy, 0.5f, 0x40ffffffu),
            mapVertex(cx, cy - radius, 0.5f, 0x40ffffffu), mapVertex(cx, cy + radius, 0.5f, 0x40ffffffu)};
        ghw_MaterialSelect(ghw_GetSysMaterial(2), 0x300000);
        ghw_DrawPrimitive(GFXPT_LINELIST, cross, 4);
    }
    // The map turns with the player, so the waypoint's bearing is taken relative to the heading.
    drawWaypointMark(
        player, cx, cy, radius,
        hud_BearingTo(player->pos[0], player->pos[1], hud_Status.markerPos[0], hud_Status.markerPos[1]) - heading);
    // Footprints queued by the roster are still in the batch, and they belong inside this clip
    // rectangle.
    hud_FlushMarkerBatch();
    leaveView();
    // The level indicator beside the map.
    uint32_t levelColor = 0;
    GImage* indicator = hud_GetWaypointImage();
    // The indicator sits left of the map, outside its clip rectangle, so it has to wait for
    // leaveView.
    if (indicator && hud_State.waypointFlag && hud_Status.markerNumber) {
        const int32_t cell = waypointLevel(player, &levelColor);
        const float side = 2 * canvasX(10), right = s[0] - width / 32;
        // Cell 0 moves the indicator 8 canvas units up and cell 1 the same distance down;
        // otherwise it is centred on the map's height.
        const float mid = (s[1] + s[3]) / 2 + (cell == 0 ? -canvasX(8) : cell == 1 ? canvasX(8) : 0);
        const int32_t rect[4] = {int32_t(right - side), int32_t(mid - side / 2), int32_t(right),
                                 int32_t(mid + side / 2)};
        ghw_ImageDrawCell(indicator, rect, levelColor, cell);
    }
    return 1;
}

// ---- grid coordinates ----

void hud_FormatGridCoords(int32_t x, int32_t y, char* out, int32_t size) {
    // The origin is rounded down to a whole 50 metre square. floor matters below zero: -10 gives
    // -50, where plain truncation would give 0.
    int32_t ox = 0, oy = 0;
    if (const DCB* origin = hud_State.mapOrigin) {
        ox = int32_t(std::floor(double(origin->pos[0]) / 65536.0 / 50.0)) * 50;
        oy = int32_t(std::floor(double(origin->pos[1]) / 65536.0 / 50.0)) * 50;
    }
    char column[4];
    // Columns are offset by half a square: with no origin, x of 100 metres becomes 75 and reads
    // "B".
    hud_FormatGridColumn(float(double(x) / 65536.0 - 25.0 - ox), column);
    // Adding 1 only above zero makes truncation work on both sides: y of 120 metres gives row 2,
    // 30 gives row 0 and -10 gives row -1.
    const float n = float((double(y) / 65536.0 - oy) / 50.0 - 1.0);
    const int32_t row = n > 0 ? int32_t(n + 1) : int32_t(n);
    std::snprintf(out, size_t(size), "(%s,%d)", column, row);
}

void hud_DrawGridCoords(int32_t x, int32_t y, uint32_t color) {
    const DCB* player = localperson_State.object;
    if (!player) return;
    char text[32];
    hud_FormatGridCoords(player->pos[0], player->pos[1], text, sizeof text);
    hud_DrawText(x, y, text, color, DRAW2D_RIGHT);
}

// ---- map pages ----

void hud_GridLabel(int32_t playerX, int32_t playerY, int32_t originX, int32_t originY, uint32_t flip, int32_t grid,
                   int32_t i, char column[4], int32_t* row) {
    // Whole metres, starting grid / 2 squares before the player. hud_DrawMapPage computes the same
    // start for its lines, and the two must stay equal or the labels would drift off the lines.
    const int32_t firstX = (playerX / 50 - grid / 2) * 50 - 25, firstY = (playerY / 50 - grid / 2) * 50;
    if (flip == 0x80000000u) {
        hud_FormatGridColumn(float(firstX - originX - 50 + 50 * i), column);
        *row = (firstY - originY) / 50 + i;
    } else {
        // The row below line i is the one before it, hence the -1; on a flipped page it is row i
        // itself.
        hud_FormatGridColumn(float(firstX + 50 * i - originX), column);
        *row = (firstY - originY) / 50 + i - 1;
    }
}

// Mode 1 is a see-through square in the corner and mode 2 fills the screen. Other modes return
// before the view is entered.
int32_t hud_DrawMapPage() {
    const DCB* player = localperson_State.object;
    const int32_t mode = cmap_MapMode();
    if ((mode != 1 && mode != 2) || !player) return 0;
    const Canvas2D& screen = draw2d_State.screen;
    float page[4];
    uint32_t terrainAlpha = 255, iconAlpha = 255, lineAlpha = 128, labelAlpha = 255;
    if (mode == 1) {
        // The side comes from both screen dimensions, so at 1920x1080 the page is 949 wide, set 15
        // in from the corner.
        const float side = float(hud_MapPageSide(screen.width, screen.height));
        page[0] = page[1] = 15, page[2] = page[3] = 15 + side;
        terrainAlpha = 128, iconAlpha = 96, lineAlpha = 64, labelAlpha = 128;
    } else {
        page[0] = page[1] = 0, page[2] = float(screen.width), page[3] = float(screen.height);
    }
    enterView(page);
    framerep_Note(FDRAW_OVERLAY, "mappage", "", mode);  // 1 the see-through page, 2 the whole screen
    // The same rotation goes to the terrain, the markers and the roster, so a flip turns them
    // together.
    const uint32_t rotation = hud_State.mapFlip + 0x40000000u;
    const TrnMapViewRecord view{player->pos, page, float(hud_MapZoom(1)) / 65536.0f,
                                rotation,    0,    terrainAlpha << 24 | 0x606060};
    trn_DrawMapView(&view);
    hud_DrawMarkedObjects(page, rotation, iconAlpha);
    hud_DrawRosterOnMap(page, rotation, iconAlpha);
    // Flushed before the text, so the spawn letters are not covered by footprints.
    hud_FlushMarkerBatch();
    // Spawn points, lettered in marker order.
    char letter = 'A';
    // Runs over both tables in slot order. The overlay map letters its spawn points by the same
    // walk, so a point has the same letter in both.
    for (int32_t i = 0; i < 2 * kHudMarkersPerTable; ++i) {
        const HudMarker* m = hud_MarkerAt(i);
        const DCB* o = m && m->object != -1 ? hud_ObjectAt(m->object) : nullptr;
        if (!o || !o->def || !(o->def->attributes & ITEMATTR_SPAWNPOINT)) continue;
        uint32_t c = o->side == 1 ? 0xff6060ffu : o->side == 2 ? 0xffff6060u : 0xff60ff60u;
        // The player's own spawn points pulse once the respawn time has run out.
        if (o->side == player->side && client_GetPspRespawnTime() == 0) c = hud_PulseTowardWhite(c, frameCounter());
        const TrnPoint p = pointOf(o);
        float at[3];
        trn_WorldToMapView(at, &p);
        const char text[2] = {letter, 0};
        hud_DrawTextScreen(int32_t(at[0]), int32_t(at[1] - canvasX(8)), text, c, DRAW2D_CENTER);
        // After 26 points the letter stays at Z.
        letter = letter == 'Z' ? 'Z' : char(letter + 1);
    }
    ringsAround6006(iconAlpha);
    const float cx = (page[0] + page[2]) / 2, cy = (page[1] + page[3]) / 2;
    drawWaypointMark(player, cx, cy, (page[2] - page[0]) / 2 - canvasX(2),
                     hud_BearingTo(player->pos[0], player->pos[1], hud_Status.markerPos[0], hud_Status.markerPos[1]) -
                         0x3fffffc0u + hud_State.mapFlip);
    // The grid and its labels: lines every square from the first column and row, placed through
    // the view so a flipped page runs them the other way.
    const int32_t grid = hud_ConvertTwice(90, screen.width, screen.height);
    // The origin is cut to a whole square, in metres, because the labels count squares from it.
    int32_t ox = 0, oy = 0;
    if (const DCB* origin = hud_State.mapOrigin)
        ox = origin->pos[0] / 65536 / 50 * 50, oy = origin->pos[1] / 65536 / 50 * 50;
    const int32_t px = player->pos[0] / 65536, py = player->pos[1] / 65536;
    const uint32_t lineColor = lineAlpha << 24 | 0xffff7f, labelColor = labelAlpha << 24 | 0xffff7f;
    const float square = trn_WorldToMapScale(50 << 16);
    const int32_t firstX = (px / 50 - grid / 2) * 50 - 25, firstY = (py / 50 - grid / 2) * 50;
    // Each step adds a column line and a row line, four vertices in all, so the array fits exactly
    // kHudMaxGrid steps.
    static GScreenVertex lines[4 * kHudMaxGrid];
    int32_t n = 0;
    for (int32_t i = 0; i < grid && i < kHudMaxGrid; ++i) {
        // Each line is found by converting one point. The column point borrows the player's y and
        // the row point the player's x, as only the other coordinate is read back.
        const TrnPoint cp{(firstX + 50 * i) * 65536, player->pos[1], 0},
            rp{player->pos[0], (firstY + 50 * i) * 65536, 0};
        float ca[3], ra[3];
        trn_WorldToMapView(ca, &cp);
        trn_WorldToMapView(ra, &rp);
        const float x = ca[0], y = ra[1];
        lines[n++] = mapVertex(x, page[1], 0.5f, lineColor), lines[n++] = mapVertex(x, page[3], 0.5f, lineColor);
        lines[n++] = mapVertex(page[0], y, 0.5f, lineColor), lines[n++] = mapVertex(page[2], y, 0.5f, lineColor);
        char column[4];
        int32_t row = 0;
        hud_GridLabel(px, py, ox, oy, hud_State.mapFlip, grid, i, column, &row);
        // Lines off the page are left to the clip rectangle, but a label is skipped unless its
        // line is on the page. The text goes half a square past the line, in the middle of the
        // square it names.
        if (x >= page[0] && x <= page[2])
            hud_DrawTextScreen(int32_t(x + square / 2 - 2), int32_t(page[1]), column, labelColor, DRAW2D_CENTER);
        char number[16];
        std::snprintf(number, sizeof number, "%d", row);
        if (y >= page[1] && y <= page[3])
            hud_DrawTextScreen(int32_t(page[0] + 15), int32_t(y + square / 2 - 6), number, labelColor, DRAW2D_LEFT);
    }
    ghw_MaterialSelect(ghw_GetSysMaterial(2), 0x300000);
    // The lines gathered in the loop go out in one call.
    if (n) ghw_DrawPrimitive(GFXPT_LINELIST, lines, n);
    char coords[32];
    hud_FormatGridCoords(player->pos[0], player->pos[1], coords, sizeof coords);
    hud_DrawTextScreen(int32_t(page[2]) - 50, int32_t(page[3]) - 25, coords, labelColor, DRAW2D_CENTER);
    leaveView();
    return 1;
}

// ---- name tags ----

bool hud_NameTagColor(const DCB* self, const DCB* other, const HudRosterEntry& entry, uint32_t counter,
                      uint32_t* color) {
    const HudLayout& L = hud_State.layout;
    // Someone on another side gets a tag only with the position display on. The alpha here is 0
    // because hud_DrawNameTags puts in its own.
    if (self && other->side != self->side) {
        if (!cmdact_State.positionDisplay) return false;
        *color = 0x00ff00ffu;
        return true;
    }
    // Health states 2 and 1 are tested before the destroyed flag and so win over it. A destroyed
    // person is grey without a count, and pale blue, pulsing on a call, with one.
    const int32_t state = hud_GetHealthState(other);
    if (state == 2) *color = 0xff000000u | L.stanceColor[0];
    else if (state == 1) *color = 0xff000000u | L.stanceColor[1];
    else if (!(other->flags & DCB_DESTROYED)) *color = 0xff000000u | L.stanceColor[2];
    else if (!entry.count) *color = 0xff6f6f6fu;
    else *color = entry.call ? hud_PulseTowardWhite(0xffa0c0ffu, counter) : 0xffa0c0ffu;
    return true;
}

// Mode 1 writes names and mode 2 draws short ticks. Returns the number of tags drawn.
int32_t hud_DrawNameTags(int32_t mode) {
    const DCB* self = localperson_State.object;
    if ((mode != 1 && mode != 2) || (client_GameOptionWord() & 0x400)) return 0;
    const int32_t h = hud_TextHeight();
    int32_t drawn = 0;
    for (int32_t i = 0; i < client_RosterCount(); ++i) {
        const HudRosterEntry* e = client_RosterAt(i);
        if (!e || !e->inUse || !e->object || e->object == self) continue;
        DCB* o = e->object;
        if ((o->flags & DCB_HELD) || !o->def) continue;
        FixVec c{};
        dcb_GetModelCentre(&c, o);
        // Lifts the anchor half a metre above the model's centre; 0x10000 is one metre.
        c.z += 0x8000;
        FixVec cam{};
        math_TransformFix(&hud_State.view.worldToCamera, &c, &cam);
        // x is the distance ahead of the camera. Anything behind it or closer than half a metre is
        // dropped before the projection.
        if (cam.x <= 0x8000) continue;
        int32_t at[3] = {cam.x, cam.y, cam.z};
        // The projection overwrites at with screen coordinates; a nonzero result means there is no
        // place for the tag.
        if (hud_ProjectMarker(at) != 0) continue;
        uint32_t color = 0;
        if (!hud_NameTagColor(self, o, *e, frameCounter(), &color)) continue;
        // Worked in double because the squares leave 32 bits: 200 metres is 13107200 in fixed
        // point.
        const double metres =
            std::sqrt(double(cam.x) * cam.x + double(cam.y) * cam.y + double(cam.z) * cam.z) / 65536.0;
        // Looking through a scope shows tags at full strength; otherwise the distance sets the
        // alpha.
        const int32_t alpha = wpnplayer_State.scopeState ? 255 : hud_NameTagAlpha(int32_t(metres));
        color = (color & 0xffffff) | uint32_t(alpha) << 24;
        const int32_t x = at[0], y = at[1] - h;
        const bool medic = charattr_HasFlagOf(o, 8), counted = (o->flags & DCB_DESTROYED) && e->count;
        char text[48];
        // Someone without a name gets the tick even in mode 1.
        if (mode == 1 && e->name && e->name[0]) {
            if (counted) std::snprintf(text, sizeof text, "%s: %ld", e->name, long(e->count));
            else std::snprintf(text, sizeof text, "%s", e->name);
            hud_DrawTextScreen(x, y, text, color, DRAW2D_CENTER);
            if (medic) {
                // The cross is a square one text height wide, placed against the left edge of the
                // centred text.
                const int32_t left = x - hud_TextWidth(text) / 2 - h;
                hud_DrawMedicCross(left, y, left + h, y + h, 0, uint32_t(alpha));
            }
        } else {
            const GScreenVertex line[2] = {mapVertex(float(x), float(y), 0.5f, color),
                                           mapVertex(float(x), float(y + h), 0.5f, color)};
            ghw_MaterialSelect(ghw_GetSysMaterial(2), 0x300000);
            ghw_DrawPrimitive(GFXPT_LINELIST, line, 2);
            if (medic) hud_DrawMedicCross(x - h / 2, y - h / 2, x + h / 2, y + h / 2, 0, uint32_t(alpha));
            // With no name to follow, the count stands by itself one line above the tick.
            if (counted) {
                std::snprintf(text, sizeof text, "%ld", long(e->count));
                hud_DrawTextScreen(x, y - h, text, color, DRAW2D_CENTER);
            }
        }
        framerep_Note(FDRAW_HUD, "nametag", e->name ? e->name : "", int32_t(metres));
        ++drawn;
    }
    return drawn;
}

// ---- the overlay map ----

int32_t hud_DrawOverlayMap(float wl, float wt, float wr, float wb) {
    // The arguments are a world rectangle in metres. The page that shows it is a fixed 480 by 480
    // in canvas units.
    const DCB* player = localperson_State.object;
    if (!player) return 0;
    float page[4];
    screenRect(272, 144, 752, 624, page);
    // Also guards the scale below, which divides by this height.
    if (!(page[3] > page[1])) return 0;
    enterView(page);
    const int32_t centre[3] = {int32_t((wl + wr) / 2 * 65536.0f), int32_t((wt + wb) / 2 * 65536.0f), player->pos[2]};
    // The longer side of the rectangle, but at least 150 metres, so a small area is not blown up.
    // The factor 1.2 leaves a border: 300 metres on a page 600 high gives 0.6 metres per unit, 360
    // in all.
    float extent = wr - wl;
    extent = extent > 150.0f ? extent : 150.0f;
    extent = extent > wb - wt ? extent : wb - wt;
    const TrnMapViewRecord view{centre, page, extent / (page[3] - page[1]) * 1.2f, 0x40000000u, 0, 0xd0606060u};
    trn_DrawMapView(&view);
    hud_DrawMarkedObjects(page, 0x3fffffc0u, 255);
    hud_DrawRosterOnMap(page, 0x40000000u, 255);
    hud_FlushMarkerBatch();
    char letter = 'A';
    for (int32_t i = 0; i < 2 * kHudMarkersPerTable; ++i) {
        const HudMarker* m = hud_MarkerAt(i);
        const DCB* o = m && m->object != -1 ? hud_ObjectAt(m->object) : nullptr;
        if (!o || !o->def || !(o->def->attributes & ITEMATTR_SPAWNPOINT)) continue;
        const uint32_t c = o->side == 1 ? 0xff4040ffu : o->side == 2 ? 0xffff4040u : 0xffa0a0a0u;
        hud_DrawObjectIcon(o, page, 0x40000000u, 255);
        const TrnPoint p = pointOf(o);
        float at[3];
        trn_WorldToMapView(at, &p);
        const char text[2] = {letter, 0};
        hud_DrawTextScreen(int32_t(at[0]), int32_t(at[1]), text, c, DRAW2D_CENTER);
        // While the player's side is waiting to respawn, the remaining time stands one line above
        // its letters.
        const int32_t respawn = client_GetPspRespawnTime();
        if (o->side == player->side && respawn != 0) {
            char time[16];
            std::snprintf(time, sizeof time, "%ld", long(respawn));
            hud_DrawTextScreen(int32_t(at[0]), int32_t(at[1]) - hud_TextHeight(), time, c, DRAW2D_CENTER);
        }
        letter = letter == 'Z' ? 'Z' : char(letter + 1);
    }
    // The player's own position: a cross over the whole page in the team colour.
    const TrnPoint self = pointOf(player);
    float at[3];
    trn_WorldToMapView(at, &self);
    // The pulse keeps alpha, so the cross stays at 0x70 and the map shows through even when it is
    // white.
    const uint32_t c = hud_PulseTowardWhite((hud_TeamColor(player->side) & 0xffffff) | 0x70000000u, frameCounter());
    const GScreenVertex cross[4] = {mapVertex(page[0], at[1], 0.5f, c), mapVertex(page[2], at[1], 0.5f, c),
                                    mapVertex(at[0], page[1], 0.5f, c), mapVertex(at[0], page[3], 0.5f, c)};
    ghw_MaterialSelect(ghw_GetSysMaterial(2), 0x10300000);
    ghw_DrawPrimitive(GFXPT_LINELIST, cross, 4);
    leaveView();
    return 1;
}
