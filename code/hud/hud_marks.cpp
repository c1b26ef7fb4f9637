// The direction-of-danger display and the marked objects: damage markers and the two twelve-sector
// rings built from them, guided weapons homing on the player, the HudMarker tables that server
// messages 61 and 59 fill, the edge-clipped marker projection and the threat ring.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "character/player.h"
#include "client/client_hud_marks.h"
#include "client/hud_client.h"
#include "engine/bytes.h"
#include "engine/math.h"
#include "engine/util.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/frame_report.h"
#include "gfx/material.h"
#include "hud/hud.h"
#include "hud/hud_marks.h"
#include "hud/hud_state.h"
#include "hud/incoming.h"
#include "net/netmode.h"
#include "render/frame.h"
#include "render/optics.h"
#include "weapons/weapondef.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/game_type.h"
#include "world/itemdef.h"
#include "world/local_person.h"

// Turns reports of hits, homing missiles and server-marked objects into HUD pictures, with
// hud_State as the shared store. Reports only fill tables. hud_TickDamageMarkers then runs on each
// new game tick, ages the entries and rebuilds both rings from scratch, and the drawing functions
// read the result. Ring and slices use the same bearing and sector arithmetic, and bit 3 of the
// stored tick is their common blink clock. Projection depends on hud_State.view being set up for
// the current camera. Marker and crosshair positions are in 1024 by 768 canvas units and are
// scaled to the screen just before drawing.
int32_t hud_DamageIndicatorCalls = 0;

namespace {

// The 24-entry marker colour list; code 23 is transparent and stored as such.
constexpr uint32_t kHudMarkerColors[24] = {
    0xff707070u, 0xff204080u, 0xff204080u, 0xff204080u, 0xff802020u, 0xff802020u, 0xff808000u, 0xff008000u,
    0xff907000u, 0xff802020u, 0xff304080u, 0xff208020u, 0xff208020u, 0x7fffffffu, 0xffffffffu, 0xff000000u,
    0xff208020u, 0xff304080u, 0xffffff00u, 0xff802020u, 0xffff027fu, 0xff7f4000u, 0xff3f3f3fu, 0x00000000u};

// Object index 0 is valid, so a free entry has to hold -1 and zeroed memory will not do. Functions
// that walk the marker tables call this first; after the first fill, or after hud_ClearMarkers, it
// does nothing.
void hudMarkersReady() {
    if (hud_State.markersReady) return;
    for (HudMarker& m : hud_State.markers) m = HudMarker{-1, {}, 0, 0, 0, 0};
    hud_State.markersReady = true;
}

// Bit 0 of the option word is an off switch: set means no new damage markers are taken and neither
// the slices nor the red hit sectors are drawn.
bool hudDamageDisplayOff() { return (client_GameOptionWord() & 1) != 0; }

void hudPoseOf(const DCB* o, int32_t pose[6]) {
    pose[0] = o->pos[0], pose[1] = o->pos[1], pose[2] = o->pos[2];
    pose[3] = o->yaw, pose[4] = o->pitch, pose[5] = o->roll;
}

}  // namespace

// ---- sectors and damage markers ----

uint32_t hud_BearingTo(int32_t px, int32_t py, int32_t x, int32_t y) {
    // The arctangent in turns, through a signed 32-bit word: never an out-of-range conversion.
    const double a = std::atan2(double(x) - px, double(py) - y) / (2.0 * M_PI);
    const double word = std::fmod(a * 4294967296.0, 4294967296.0);
    // The fraction is cut off while still signed, and the narrowing to 32 bits then wraps negative
    // angles into the upper half turn. A point at larger x and equal y gives 0.25 turns,
    // 0x40000000; one at smaller x gives -0.25, which becomes 0xC0000000.
    const int64_t w = int64_t(word);
    return uint32_t(w);
}

// Sectors are a twelfth of a turn wide and start about 15 degrees past the heading, so that they
// are centred on multiples of 30 degrees. Straight ahead, the subtraction wraps to 0xF5555800,
// whose top half 62805 times 12, shifted down by 16, gives sector 11. A quarter turn past the
// heading gives sector 2. The top half is at most 65535, so the result stays within 0 to 11 and
// can index the rings unchecked.
int32_t hud_SectorOf(uint32_t bearing, uint32_t heading) {
    const uint32_t rel = bearing - heading - 0x0AAAA800u;
    return int32_t((((rel >> 16) * 12u) >> 16));
}

// Takes the first slot whose life is 0; with the table full the report is dropped and no older
// marker gives way. The call counter goes up even when the display is off or the position is null.
void hud_AddDamageIndicator(DCB* shooter, const int32_t position[3], int32_t kind) {
    ++hud_DamageIndicatorCalls;
    if (hudDamageDisplayOff() || !position) return;
    for (HudDamageMarker& d : hud_State.damage)
        if (d.life == 0) {
            d = HudDamageMarker{shooter, {position[0], position[1], position[2]}, kHudDamageLife, kind};
            return;
        }
}

// May be called many times per tick: a repeated tick returns early and leaves the rings and all
// lifetimes untouched. On a new tick the rings are cleared and lit again from the markers still
// alive, so a sector goes dark by itself once its last marker ends.
void hud_TickDamageMarkers(int32_t tick) {
    if (tick == hud_State.damageStamp) return;
    const int32_t elapsed = tick - hud_State.damageStamp;
    hud_State.damageStamp = tick;
    std::memset(hud_State.ringA, 0, sizeof hud_State.ringA);
    std::memset(hud_State.ringB, 0, sizeof hud_State.ringB);
    const DCB* p = localperson_State.object;
    for (HudDamageMarker& d : hud_State.damage) {
        if (d.life <= 0) continue;
        // Expiry is tested before the subtraction, so a marker with life 5 after 5 elapsed ticks
        // is freed without lighting its sector once more. Resetting it makes the slot available to
        // hud_AddDamageIndicator.
        if (d.life <= elapsed) {
            d = HudDamageMarker{};
            continue;
        }
        d.life -= elapsed;
        // Kind 255 has no direction and lights the whole of ring A. It is handled before the
        // player test because it needs no bearing.
        if (d.kind == 255) {
            std::memset(hud_State.ringA, 1, sizeof hud_State.ringA);
            continue;
        }
        // Kind 0 goes to ring A and kind 1 to ring B. Other kinds, or any directed marker while
        // there is no local person, keep ageing but light nothing.
        if (!p || (d.kind != 0 && d.kind != 1)) continue;
        const int32_t s = hud_SectorOf(hud_BearingTo(p->pos[0], p->pos[1], d.pos[0], d.pos[1]), uint32_t(p->yaw));
        (d.kind == 0 ? hud_State.ringA : hud_State.ringB)[s] |= 1;
    }
    // The marked objects age by the same elapsed count, and this call sits behind the
    // repeated-tick test so that they are not aged twice in one tick.
    hud_TickMarkers(elapsed);
}

// ---- tracked objects ----

void hud_NoteIncomingMissile(DCB* missile, const int32_t pos[3]) {
    if (!missile || !pos) return;
    // A missile already listed only gets its new position, so each missile holds one entry however
    // often it is reported. A new one is ignored once kHudTracked entries are in use.
    for (int32_t i = 0; i < hud_State.trackedCount; ++i)
        if (hud_State.tracked[i].object == missile) {
            std::memcpy(hud_State.tracked[i].pos, pos, sizeof hud_State.tracked[i].pos);
            return;
        }
    if (hud_State.trackedCount >= kHudTracked) return;
    HudTrackedObject& t = hud_State.tracked[hud_State.trackedCount++];
    t.object = missile;
    std::memcpy(t.pos, pos, sizeof t.pos);
}

// ---- marked objects ----

bool hud_MarkerColor(int32_t code, uint32_t* color) {
    if (code >= 0 && code <= 23) return *color = kHudMarkerColors[code], true;
    // Codes 33 to 41 are a second name for entries 14 to 22: 33 gives entry 14 and 41 gives 14 + 8
    // = 22. For a refused code the caller's colour is left unwritten.
    if (code >= 33 && code <= 41) return *color = kHudMarkerColors[14 + (code - 33)], true;
    return false;  // 24-32 and 42 up: refused
}

// An object slot with a zero def_index is unused and gives null, just as an index outside the
// block does.
const DCB* hud_ObjectAt(int32_t index) {
    if (index < 0 || index >= DCB_TOTAL || !dcb_Arrays.people) return nullptr;
    const DCB* o = dcb_Arrays.people + index;
    return o->def_index ? o : nullptr;
}

// Slots run through both tables in one count: the first kHudMarkersPerTable belong to the ageing
// table, the rest to the one chosen by flag 0x10.
HudMarker* hud_MarkerAt(int32_t slot) {
    hudMarkersReady();
    return slot >= 0 && slot < 2 * kHudMarkersPerTable ? &hud_State.markers[slot] : nullptr;
}

// Updates, removes or adds the entry for one object. Both tables are searched for the index first,
// so an object has at most one entry. The colour is checked before anything else, and a refused
// code therefore leaves the tables as they were, whatever the flags say.
void hud_SetMarker(int32_t index, int32_t icon, int32_t code, int32_t flags) {
    hudMarkersReady();
    uint32_t color;
    if (!hud_MarkerColor(code, &color)) return;
    const DCB* object = hud_ObjectAt(index);
    for (HudMarker& m : hud_State.markers) {
        if (m.object != index) continue;
        if (flags & 0x20) {
            m.object = -1, m.life = 0;
            return;
        }
        // With no live object the entry keeps its last known pose, while its look and lifetime are
        // still renewed.
        if (object) hudPoseOf(object, m.pose);
        m.color = color, m.icon = uint8_t(icon), m.flags = uint8_t(flags), m.life = kHudMarkerLife;
        return;
    }
    // Flag 0x20 means remove, so when no entry was found there is nothing to do, and a new entry
    // needs a live object to take its pose from.
    if ((flags & 0x20) || !object) return;
    // Flag 0x10 selects the second table, whose entries hud_TickMarkers does not age. If the
    // chosen table is full, the loop ends without adding the marker.
    HudMarker* table = hud_State.markers + ((flags & 0x10) ? kHudMarkersPerTable : 0);
    for (int32_t i = 0; i < kHudMarkersPerTable; ++i) {
        HudMarker& m = table[i];
        if (m.object != -1) continue;
        m.object = index;
        hudPoseOf(object, m.pose);
        m.color = color, m.icon = uint8_t(icon), m.flags = uint8_t(flags), m.life = kHudMarkerLife;
        return;
    }
}

void hud_ClearMarkers() {
    for (HudMarker& m : hud_State.markers) m = HudMarker{-1, {}, 0, 0, 0, 0};
    hud_State.markersReady = true;
}

// Only the first table is aged. Entries in the second one have no timeout here and stay until flag
// 0x20 or a clear takes them out.
void hud_TickMarkers(int32_t elapsed) {
    hudMarkersReady();
    for (int32_t i = 0; i < kHudMarkersPerTable; ++i) {
        HudMarker& m = hud_State.markers[i];
        if (m.object == -1) continue;
        m.life -= elapsed;
        if (m.life <= 0) m = HudMarker{-1, {}, 0, 0, 0, 0};
    }
}

// The payload is the object index in bytes 0 and 1, low byte first, then icon, colour code and
// flags. The index is unsigned 16-bit and so cannot match the -1 of a free entry. A return of 1
// means the message was accepted, not that a marker was stored: the colour may be refused or the
// table full.
int32_t hud_OnMarkerMessage(const uint8_t* payload, int32_t size) {
    if (!payload || size < 5) return 0;
    const int32_t index = get_u16le(payload);
    if (!hud_ObjectAt(index)) {
        // An index outside the object block or of an unused slot may only remove an entry.
        if (!(payload[4] & 0x20)) return 0;
    }
    hud_SetMarker(index, payload[2], payload[3], payload[4]);
    return 1;
}

int32_t hud_OnClearMarkersMessage(const uint8_t*, int32_t) {
    hud_ClearMarkers();
    return 1;
}

void hud_InstallClientHooks() {
    const ClientHudMarkHooks hooks{hud_OnMarkerMessage, hud_OnClearMarkersMessage};
    client_SetHudMarkHooks(&hooks);
    hud_InstallClientOverlayHooks();
}

// ---- projection and marker pictures ----

namespace {

// The projection of hud_ProjectMarker; `projected` tells whether the point reached the screen
// (false when it lies behind the near plane, its words then unchanged screen-wise).
int32_t hudProjectPoint(int32_t point[3], bool* projected) {
    const HudView& v = hud_State.view;
    int32_t result = 0;
    auto dot = [](const int32_t n[3], const int32_t p[3], int32_t d) {
        int64_t s = 0;
        // The plane normals carry 22 fraction bits; adding half of that unit before the shift
        // rounds each product instead of cutting it down.
        for (int i = 0; i < 3; ++i) s += (int64_t(n[i]) * p[i] + (1 << 21)) >> 22;
        return s + d;
    };
    for (int32_t k = 0; k < 4; ++k) {
        const int64_t dE = dot(v.planeNormal[k], v.eye, v.planeDistance[k]);
        // A plane is used only if the eye is on its inner side and the point on its outer side;
        // otherwise the line from eye to point has no crossing to move to.
        if (dE <= 0) continue;
        const int64_t dP = dot(v.planeNormal[k], point, v.planeDistance[k]);
        if (dP >= 0) continue;
        // Moves the point back towards the eye to where the line meets the plane. With distances
        // dE = 100 and dP = -300 the factor is 100 / 400, a quarter of the way from eye to point.
        // Later planes work on the point already moved.
        for (int i = 0; i < 3; ++i) point[i] = int32_t(v.eye[i] + (int64_t(point[i]) - v.eye[i]) * dE / (dE - dP));
        result = 1;
    }
    *projected = false;
    // point[0] is the depth and the divisor below, so zero and negative depths are refused even if
    // nearDepth would let them through.
    if (point[0] < v.nearDepth || point[0] <= 0) return 1;
    // The scale is focal over depth in 16.16. The comparison makes sure that the quotient fits in
    // 31 bits; for a depth too small for that, the largest value is used instead.
    const int64_t s = (int64_t(v.focal) >> 15) < point[0] ? (int64_t(v.focal) << 16) / point[0] : INT32_MAX;
    const int64_t sx = v.cx - ((int64_t(point[1]) * s) >> 16);
    const int64_t sy = v.cy - ((int64_t(point[2]) * s) >> 16);
    point[0] = int32_t(sx >> 16);
    point[1] = int32_t(sy >> 16);
    *projected = true;
    return result;
}

}  // namespace

// A result of 1 covers two cases, a point pulled to the view edge and one nearer than the near
// plane, and only in the first are point[0] and point[1] screen pixels.
int32_t hud_ProjectMarker(int32_t point[3]) {
    bool projected;
    return hudProjectPoint(point, &projected);
}

// Draws a picture centred on a canvas point and pushes it back whole when it crosses an edge, in
// which case orange replaces the given colour. With x = 10 and width 32 the left edge is -6, so
// the quad moves by 7 to span 1 to 33. The corners and colour are stored in canvas units even
// without a material, when nothing is drawn and 0 is returned.
int32_t hud_DrawMarkerQuad(int32_t x, int32_t y, int32_t width, int32_t height, GMaterial* material, uint32_t color) {
    // In 64 bits: sizes from the definition files may be anything, and the corners stay in range.
    int64_t l = int64_t(x) - width / 2, t = int64_t(y) - height / 2, r = l + width, b = t + height;
    bool moved = false;
    if (l < 0) r += 1 - l, l = 1, moved = true;
    if (r > 1024) l -= r - 1023, r = 1023, moved = true;
    if (t < 0) b += 1 - t, t = 1, moved = true;
    if (b > 768) t -= b - 767, b = 767, moved = true;
    if (moved) color = 0xffff6000u;
    const auto corner = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    int32_t q[4] = {corner(l), corner(t), corner(r), corner(b)};
    std::copy(q, q + 4, hud_State.lastQuad);
    hud_State.lastQuadColor = color;
    if (!material) return 0;
    const Canvas2D* screen = &draw2d_State.screen;
    draw2d_ToScreen(screen, &q[0], &q[1]);
    draw2d_ToScreen(screen, &q[2], &q[3]);
    GScreenVertex v[4] = {};
    const float xs[4] = {float(q[0]), float(q[2]), float(q[2]), float(q[0])};
    const float ys[4] = {float(q[1]), float(q[1]), float(q[3]), float(q[3])};
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        v[i] = GScreenVertex{xs[i] - 0.5f, ys[i] - 0.5f, 0.9f, 1.0f, color, 0, us[i], vs[i], us[i], vs[i]};
    ghw_MaterialSelect(material, 0x300000);
    ghw_DrawPrimitive(GFXPT_TRIANGLEFAN, v, 4);
    return 1;
}

// ---- the threat ring ----

void hud_DrawThreatRing(int32_t cx, int32_t cy, int32_t radius) {
    // State 0 is a quiet sector and 2 a lit one; the number also widens the soft edges below.
    // Missiles light their sector steadily, whereas ring A hits show for 8 ticks and pause for 8.
    // Without a local person the ring is still drawn, but no missile is placed on it.
    uint8_t state[kHudSectors] = {};
    const DCB* p = localperson_State.object;
    for (int32_t i = 0; p && i < hud_State.trackedCount; ++i) {
        const HudTrackedObject& t = hud_State.tracked[i];
        state[hud_SectorOf(hud_BearingTo(p->pos[0], p->pos[1], t.pos[0], t.pos[1]), uint32_t(p->yaw))] = 2;
    }
    if (!hudDamageDisplayOff() && (hud_State.damageStamp & 8))
        for (int32_t k = 0; k < kHudSectors; ++k)
            if (hud_State.ringA[k] & 1) state[k] = 2;
    int32_t g = 2, gy = 0;
    draw2d_ToScreen(&draw2d_State.screen, &g, &gy);
    const int32_t r0 = radius - g;
    static const uint32_t kBand[2][3][2] = {
        {{0x000f0f0fu, 0x807f7f7fu}, {0x807f7f7fu, 0x807f7f7fu}, {0x807f7f7fu, 0x000f0f0fu}},
        {{0x00800f0fu, 0xffff4040u}, {0xffff4040u, 0xffff4040u}, {0xffff4040u, 0x00800f0fu}}};
    ghw_MaterialSelect(ghw_GetSysMaterial(2), 0x700000);
    for (int32_t k = 0; k < kHudSectors; ++k) {
        const int32_t s = state[k];
        // Four radii bound three bands: an inner fade, the solid line and an outer fade. A quiet
        // sector fades over 1 pixel, a lit one over 1 + 2 * 2 = 5.
        const int32_t radii[4] = {r0 - 1 - 2 * s, r0, r0 + g, r0 + g + 1 + 2 * s};
        // Uses the same 15 degree offset as hud_SectorOf. Four steps of 0x05555400 make exactly
        // 0x15555000, the sector width, so each sector ends at the angle where the next begins.
        const uint32_t start = 0x0AAAA800u + uint32_t(k) * 0x15555000u;
        for (int32_t band = 0; band < 3; ++band) {
            GScreenVertex v[10] = {};
            for (int32_t i = 0; i < 5; ++i) {
                int32_t sn, cs;
                math_SinCosFast(start + uint32_t(i) * 0x05555400u, &sn, &cs);
                for (int32_t e = 0; e < 2; ++e) {
                    const double rr = radii[band + e];
                    v[2 * i + e] = GScreenVertex{float(cx + rr * cs / 4194304.0) - 0.5f,
                                                 float(cy - rr * sn / 4194304.0) - 0.5f,
                                                 0.1f,
                                                 1.0f,
                                                 kBand[s ? 1 : 0][band][e],
                                                 0,
                                                 0,
                                                 0,
                                                 0,
                                                 0};
                }
            }
            ghw_DrawPrimitive(GFXPT_TRIANGLESTRIP, v, 10);
        }
    }
}

// Centre and half width of a rectangle from the HUD files, whose corners can be any word.
static int32_t midpoint(int32_t a, int32_t b) { return int32_t((int64_t(a) + b) / 2); }
// The subtraction needs 64 bits: corners at the two ends of the 32-bit range differ by 4294967295,
// and only the half, 2147483647, fits again.
static int32_t halfSpan(int32_t a, int32_t b) { return int32_t((int64_t(b) - a) / 2); }

// The radius comes from the width alone, less a margin of 4 canvas units; the height only serves
// to find the centre.
void hud_DrawThreatRingAt(int32_t l, int32_t t, int32_t r, int32_t b) {
    int32_t cx = midpoint(l, r), cy = midpoint(t, b),
            radius = int32_t(std::max<int64_t>(int64_t(halfSpan(l, r)) - 4, INT32_MIN)), dummy = 0;
    draw2d_ToScreen(&draw2d_State.screen, &cx, &cy);
    draw2d_ToScreen(&draw2d_State.screen, &radius, &dummy);
    hud_DrawThreatRing(cx, cy, radius);
}

// The damage slices over the map inside the HUD: each sector lit in ring A (red) or ring B (olive)
// while bit 3 of the game tick is set gets the slice picture turned to its direction.
int32_t hud_DrawDamageSectors(int32_t l, int32_t t, int32_t r, int32_t b) {
    const HudPictureSlot& slice = hud_State.picture[HUDPIC_DAMAGE_SLICE];
    if (!slice.material || hudDamageDisplayOff() || !(hud_State.damageStamp & 8)) return 0;
    int32_t cx = midpoint(l, r), cy = midpoint(t, b), half = halfSpan(l, r), dummy = 0;
    draw2d_ToScreen(&draw2d_State.screen, &cx, &cy);
    draw2d_ToScreen(&draw2d_State.screen, &half, &dummy);
    const float h = 1.25f * float(half);
    int32_t drawn = 0;
    for (int32_t i = 0; i < kHudSectors; ++i) {
        const bool a = hud_State.ringA[i] & 1, bLit = hud_State.ringB[i] & 1;
        if (!a && !bLit) continue;
        // The square stays put and the texture coordinates turn, 30 degrees per sector. Sector 2
        // has angle 0 and shows the picture unturned, with coordinates from 0.05 to 0.95.
        const double ang = (30.0 * (i + 1) - 90.0) * M_PI / 180.0;
        const float c = float(0.45 * std::cos(ang)), s = float(0.45 * std::sin(ang));
        const float us[4] = {0.5f - c + s, 0.5f + c + s, 0.5f + c - s, 0.5f - c - s};
        const float vs[4] = {0.5f - s - c, 0.5f + s - c, 0.5f + s + c, 0.5f - s + c};
        const float xs[4] = {cx - h, cx + h, cx + h, cx - h}, ys[4] = {cy - h, cy - h, cy + h, cy + h};
        GScreenVertex v[4];
        // A sector lit in both rings is drawn once, in the red of ring A.
        for (int32_t k = 0; k < 4; ++k)
            v[k] = GScreenVertex{xs[k] - 0.5f, ys[k] - 0.5f, 0.9f,  1.0f, a ? 0xffff2020u : 0xff808020u, 0,
                                 us[k],        vs[k],        us[k], vs[k]};
        ghw_MaterialSelect(slice.material, 0x300000);
        ghw_DrawPrimitive(GFXPT_TRIANGLEFAN, v, 4);
        framerep_Note(FDRAW_HUD, "damage", a ? "hit" : "near miss", i);
        ++drawn;
    }
    return drawn;
}

// ---- the crosshair ----

namespace {

// Projects a world point (16.16) into the canvas; false when it lies behind the near plane.
bool hudWorldToCanvas(const FixVec& world, int32_t* x, int32_t* y, bool* clipped) {
    FixVec c{};
    math_TransformFix(&hud_State.view.worldToCamera, &world, &c);
    int32_t p[3] = {c.x, c.y, c.z};
    bool projected = false;
    *clipped = hudProjectPoint(p, &projected) != 0;
    // On failure x and y are left unwritten, though clipped has been set, so callers must test the
    // return value before using the position.
    if (!projected) return false;
    *x = p[0], *y = p[1];
    // The projection yields screen pixels, but hud_DrawMarkerQuad expects canvas units and scales
    // them itself, so they are converted back here.
    draw2d_ToVirtual(&draw2d_State.screen, x, y);
    return true;
}

bool hudIsPerson(const DCB* o) {
    return o && dcb_Arrays.people && o >= dcb_Arrays.people && o < dcb_Arrays.people + DCB_PEOPLE;
}

}  // namespace

// In a networked free-for-all nobody is friendly, not even someone on the same side. Elsewhere a
// person on a side other than 1 or 2 counts as friendly to everyone.
bool hud_TargetFriendly(const DCB* target, const DCB* player, bool networked, int32_t gameType) {
    if (!hudIsPerson(target) || !player) return false;
    if (networked && gametype_IsFreeForAll(gameType)) return false;
    return target->side == player->side || (target->side != 1 && target->side != 2);
}

// A set bit turns the ally mark off. Bit 0x8 applies while there is a local person, bit 0x100
// otherwise.
bool hud_AllyMarkOption(uint32_t optionWord, bool localPlayer) {
    return (optionWord & (localPlayer ? 0x8u : 0x100u)) == 0;
}

// Draws the target marker, the crosshair and the ally cross in that order, and returns which were
// drawn as bits 1, 2 and 4. The friendly test runs before the null check on player because it
// handles null itself.
int32_t hud_DrawCrosshair(DCB* player) {
    const HudStatus& s = hud_Status;
    DCB* target = s.shownObject;
    const bool friendly = hud_TargetFriendly(target, player, server_IsNetworked() != 0, client_GetGameType());
    const bool allyOn = hud_AllyMarkOption(client_GameOptionWord(), localperson_State.object != nullptr);
    if (!player || !s.weapon || !hud_State.declutterSwitch[HDG_XHAIRS] || frame_State.latches.binoculars) return 0;
    const bool ownSide = target && target->side == player->side;
    int32_t drawn = 0;
    const HudPictureSlot& lockPicture = hud_State.picture[HUDPIC_TARGET];
    if (lockPicture.material && target && s.hasTarget) {
        uint32_t color = s.aiFlag ? hud_State.color : 0xff6f6f6fu;
        const HudPictureSlot* picture = &lockPicture;
        if (ownSide) {
            color = 0xffff0101u;
            if (hud_State.picture[HUDPIC_TARGET_OWN].material) picture = &hud_State.picture[HUDPIC_TARGET_OWN];
        }
        FixVec aim{};
        dcb_GetAimPoint(&aim, target);
        int32_t x, y;
        bool clipped;
        if (hudWorldToCanvas(aim, &x, &y, &clipped)) {
            if (clipped) color = 0xffff0101u;
            if (hud_DrawMarkerQuad(x, y, picture->width, picture->height, picture->material, color)) {
                char what[64];  // the target's definition and where its marker stands
                std::snprintf(what, sizeof what, "%s@%d,%d", target->def ? target->def->name : "target", int(x),
                              int(y));
                framerep_Note(FDRAW_HUD, "marker", what, clipped ? 1 : 0);
                drawn |= 1;
            }
        }
    }
    int32_t x = 512, y = 384;
    uint32_t color = 0xffffffffu;
    // In camera mode 0 the crosshair stays at the canvas centre, 512 by 384. In other modes it
    // follows the projected aim point, and if that cannot be projected, crosshair and ally cross
    // are both skipped while the target marker's bit is still returned.
    if (cam_State.mode != 0) {
        const FixVec* aim = util_AimPoint(player, 0, 0);
        bool clipped = false;
        if (!aim || !hudWorldToCanvas(*aim, &x, &y, &clipped)) return drawn;
        if (clipped) color = 0xffff0101u;
        else if (s.aiBit1) color = 0xff6f6f6fu;
    }
    if (target && !s.hasTarget && ownSide && friendly && allyOn) color = 0xffff0101u;
    // The crosshair is hidden while the player has flag 0x2000 and moves upwards. The ally cross
    // below does not depend on this.
    const bool rising = (player->flags & 0x2000) && player->vel[2] > 0;
    const HudPicture& cross = s.weapon->crosshair;
    if (!optics_IsActive() && !rising && hud_DrawMarkerQuad(x, y, cross.width, cross.height, cross.material, color)) {
        char at[24];
        std::snprintf(at, sizeof at, "%d,%d", int(x), int(y));
        framerep_Note(FDRAW_HUD, "crosshair", at, color == 0xffffffffu ? 0 : 1);  // 1: not white
        drawn |= 2;
    }
    if (target && target->def && target->def->category == ITEM_PERSON && allyOn && friendly) {
        // Four diagonal strokes from 13 units out to 3 units out form an X with an open centre
        // around the crosshair position.
        static const int32_t kArms[4][4] = {{-13, -13, -3, -3}, {-13, 13, -3, 3}, {13, 13, 3, 3}, {13, -13, 3, -3}};
        for (const auto& a : kArms)
            draw2d_LineV(&draw2d_State.screen, x + a[0], y + a[1], 0, x + a[2], y + a[3], 0, 0xffff0101u);
        drawn |= 4;
    }
    return drawn;
}
