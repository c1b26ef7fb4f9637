// The HUD frame: once per drawn frame of a running mission, the timers and damage rings run, the
// projection values are taken from the view being drawn, and the elements are drawn in a fixed
// order over the 3D view. Nothing is kept between frames beyond the stamps and copies of the state.
#include <cstdio>
#include <cstring>

#include <cctype>
#include <string>
#include "ai/gunship.h"
#include "ai/gunship_weapons.h"
#include "ai/gunship_weapons_link.h"
#include "character/cmdact.h"
#include "character/organic_player.h"
#include "character/player.h"
#include "client/hud_client.h"
#include "engine/file.h"
#include "engine/mathf.h"
#include "engine/text.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "gfx/frame_report.h"
#include "gfx/imagefile.h"
#include "gfx/material.h"
#include "gfx/r3d.h"
#include "gfx/texture.h"
#include "hud/hud.h"
#include "hud/hud_draw.h"
#include "hud/hud_frame.h"
#include "hud/hud_marks.h"
#include "hud/hud_readouts.h"
#include "hud/hud_state.h"
#include "mission/mission.h"
#include "net/netmode.h"
#include "render/optics.h"
#include "terrain/view.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/world_state.h"

namespace {

// hud_LoadTextures fills this handle and hud_FreeTextures resets it. Outside that span its font is
// null, which is why the text functions test f->font before they draw or measure.
FontHandle g_hudFont{nullptr, 1.0f, 1.0f};

// The HUD's texts are drawn in the mission's bold font; the HUD's own font stands in until the
// mission has loaded its fonts.
const FontHandle* hudFont() {
    const FontHandle& bold = font_State.shared[FONT_BOLD];
    return bold.font ? &bold : &g_hudFont;
}

bool hudSwitch(int32_t group) { return hud_State.declutterSwitch[group] != 0; }

// The projection of the frame: screen centre and focal length as 16.16, the four side planes and
// the near depth of the view being drawn, and the player's position in camera space.
void hudTakeView(const DCB* player) {
    HudView& v = hud_State.view;
    const ViewFrustum& f = view_State.current;
    v.worldToCamera = f.view;
    v.cx = f.centre_x16, v.cy = f.centre_y16;
    // The frustum holds the focal length in whole units; the shift brings it to the 16.16 that the
    // centre already has.
    v.focal = f.focal << 16;
    v.nearDepth = f.planes[0].distance;
    // Plane 0 is the near plane, so the side planes 1 to 4 move down to 0 to 3. Their distances
    // are stored with the opposite sign, which code testing points against them has to follow.
    for (int32_t k = 0; k < 4; ++k) {
        for (int32_t i = 0; i < 3; ++i) v.planeNormal[k][i] = f.planes[k + 1].normal[i];
        v.planeDistance[k] = -f.planes[k + 1].distance;
    }
    const FixVec p{player->pos[0], player->pos[1], player->pos[2]};
    FixVec e{};
    math_TransformFix(&f.view, &p, &e);
    v.eye[0] = e.x, v.eye[1] = e.y, v.eye[2] = e.z;
}

void hudText(int32_t x, int32_t y, const char* text, uint32_t color, int32_t align) {
    // The copy is made before the checks below, so lastText also records a text that is not drawn
    // for want of a font. The "%s" keeps percent signs in the text from being read as formats, and
    // a long text is cut to the buffer.
    std::snprintf(hud_State.lastText, sizeof hud_State.lastText, "%s", text);
    const FontHandle* f = hudFont();
    if (!f->font || !text[0]) return;
    if (align == DRAW2D_RIGHT) font_DrawRightV(f, x, y, text, color, 0);
    else if (align == DRAW2D_CENTER) font_DrawCenterV(f, x, y, text, color, 0);
    else font_DrawLeftV(f, x, y, text, color, 0);
}

}  // namespace

const FontHandle* hud_Font() { return hudFont(); }

// A null text counts as empty here and clears lastText; hud_DrawTextScreen returns on null and
// leaves lastText as it was.
void hud_DrawText(int32_t x, int32_t y, const char* text, uint32_t color, int32_t align) {
    hudText(x, y, text ? text : "", color, align);
}

void hud_DrawTextScreen(int32_t x, int32_t y, const char* text, uint32_t color, int32_t align) {
    if (!text) return;
    std::snprintf(hud_State.lastText, sizeof hud_State.lastText, "%s", text);
    const FontHandle* f = hudFont();
    if (!f->font || !text[0]) return;
    if (align == DRAW2D_RIGHT) font_DrawRight(f, x, y, text, color, 0);
    else if (align == DRAW2D_CENTER) font_DrawCenter(f, x, y, text, color, 0);
    else font_DrawLeft(f, x, y, text, color, 0);
}

int32_t hud_TextWidth(const char* text) {
    int32_t w = 0, h = 0;
    const FontHandle* f = hudFont();
    if (!f->font || !text || f->font->GetTextExtent(text, &w, &h, nullptr) < 0) return 0;
    return w;
}

// The height of "A" stands for every line. The fallback of 12 keeps the result above zero for
// callers that space lines by it.
int32_t hud_TextHeight() {
    int32_t w = 0, h = 0;
    const FontHandle* f = hudFont();
    if (!f->font || f->font->GetTextExtent("A", &w, &h, nullptr) < 0 || h <= 0) return 12;
    return h;
}

// ---- resources ----

GTexture* hud_LoadTexture(const char* name, int32_t* width, int32_t* height) {
    if (!name) return nullptr;
    std::string upper(name);
    // The extension is looked for in an upper-case copy, so "a.tga" and "A.TGA" both match, while
    // the file is opened under the name as given. The search accepts the extension anywhere in the
    // name.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    ImageRec image{};
    const bool tga = upper.find(".TGA") != std::string::npos;
    if (!tga && upper.find(".PCX") == std::string::npos) return nullptr;
    // A reader that fails may have filled part of the record, so it is freed on this path too. The
    // caller's width and height stay untouched when the load fails.
    if ((tga ? image_ReadTGA(&image, name) : image_ReadPCX(&image, name)) != 0 || !image.pixels) {
        image_Free(&image);
        return nullptr;
    }
    // A PCX picture is white with its value as alpha.
    if (!tga)
        for (int32_t i = 0; i < int32_t(image.width) * image.height; ++i)
            image.pixels[i] = image.pixels[i] << 24 | 0xffffff;
    GTexture* t = ghw_TextureCreateFromPixels(name, image.pixels, image.width, image.height, 0, 0);
    // The sizes are taken before image_Free releases the record. They are set even if the texture
    // itself came back null.
    if (width) *width = image.width;
    if (height) *height = image.height;
    image_Free(&image);
    return t;
}

namespace {

// The textures' own generator, so they never depend on or disturb another random sequence.
struct HudTexelRandom {
    uint32_t state;
    uint32_t Next() {
        // The product wraps at 32 bits on purpose. The low bits of such a generator repeat after
        // short periods, so the result is taken from bits 16 to 30.
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7fff;
    }
};

}  // namespace

// The fixed seed gives the same picture on each call. Cubing the value makes most texels dark: 128
// becomes 32, 255 becomes 253, and anything up to 40 becomes 0. The multiplication copies the byte
// into alpha and the three colours alike.
void hud_MakeNoisePixels(uint32_t pixels[32 * 32]) {
    HudTexelRandom r{0x4e7au};
    for (int32_t i = 0; i < 32 * 32; ++i) {
        const uint32_t v = r.Next() & 0xff;
        pixels[i] = (v * v * v / 65536) * 0x01010101u;
    }
}

// Even rows are opaque black and odd rows a random light grey from 0xc0 to 0xff. Adding at most
// 0x3f to 0xc0 cannot carry into the next colour byte.
void hud_MakeScanPixels(uint32_t pixels[32 * 32]) {
    HudTexelRandom r{0x5c4eu};
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            pixels[y * 32 + x] = (y & 1) ? 0xffc0c0c0u + (r.Next() & 0x3f) * 0x010101u : 0xff000000u;
}

void hud_LoadTextures() {
    for (int32_t i = 0; i < kHudPictures; ++i) hud_LoadPicture(kHudPictureFiles[i], &hud_State.picture[i]);
    hud_LoadLayoutPictures();
    uint32_t texels[32 * 32];
    hud_MakeNoisePixels(texels);
    GTexture* noise = ghw_TextureCreateFromPixels("HudNz", texels, 32, 32, 0, 0);
    hud_State.noise = noise ? ghw_MaterialCreate(noise, 0x4000) : nullptr;
    // The same buffer is refilled here, so the noise texture has to be created before this call.
    // If either texture fails, its material stays null.
    hud_MakeScanPixels(texels);
    GTexture* scan = ghw_TextureCreateFromPixels("HudScn", texels, 32, 32, 0, 0);
    hud_State.scan = scan ? ghw_MaterialCreate(scan, 0x4000) : nullptr;
    font_Load("arial12.fnt", &g_hudFont, 0x10000);
}

void hud_FreeTextures() {
    hud_FreeImages();
    if (g_hudFont.font) font_Free(&g_hudFont);
    // Resetting the handle keeps a second call from freeing the font again and makes hudFont hand
    // out a null font, so texts are skipped instead of drawn with a freed one.
    g_hudFont = FontHandle{nullptr, 1.0f, 1.0f};
}

// This forgets the three pictures and the models without releasing them; their owner has to do
// that.
void hud_ClearModels() {
    for (int32_t i : {HUDPIC_CENTRE, HUDPIC_TARGET, HUDPIC_TARGET_OWN}) hud_State.picture[i] = HudPictureSlot{};
    for (ModelNode*& m : hud_State.model) m = nullptr;
    hud_State.afterModels[0] = hud_State.afterModels[1] = 0;
}

// ---- read-outs ----

void hud_DrawAmmo() {
    const HudStatus& s = hud_Status;
    // Without a weapon neither the count nor the name is drawn. With one, the name is drawn even
    // when the count is empty.
    if (!s.weapon) return;
    char text[32];
    hud_FormatAmmo(s.weaponMode, s.rounds, s.magazines, text, sizeof text);
    const int32_t* L = hud_State.layout.values;
    if (text[0]) {
        hudText(hud_Shift(L[HL_AMMOCOUNTX], -3), hud_Shift(L[HL_AMMOCOUNTY], 2), text, hud_State.color, DRAW2D_LEFT);
        framerep_Note(FDRAW_HUD, "ammo", text, s.rounds == -1 ? s.magazines : s.rounds);
    }
    hud_DrawWeaponName();
}

void hud_DrawPing() {
    const int32_t ping = client_GetPing();
    if (!ping) return;
    char text[48];
    std::snprintf(text, sizeof text, "%ld %s", long(ping), text_GetOr("Overlays", "MS", "!MS"));
    const int32_t* L = hud_State.layout.values;
    hudText(L[HL_HUDPINGX], L[HL_HUDPINGY], text, hud_State.color, L[HL_HUDPINGRIGHT] ? DRAW2D_RIGHT : DRAW2D_LEFT);
    framerep_Note(FDRAW_HUD, "ping", text, ping);
}

// hud_DrawFrame calls this a second time in the same frame when bit 1 of the view word is set. The
// weapon and stance fades are measured from the tick, not from the number of calls, so both passes
// draw them alike.
void hud_Draw2D(DCB* player) {
    hud_DrawCrosshair(player);
    if (hudSwitch(HDG_WPNGRP)) {
        hud_DrawAmmo();
        hud_DrawClipPictures();
        hud_DrawStance();
        hud_DrawWeaponIcon();
    }
    hud_DrawCarried(player);
    hud_DrawRoomPrompt();
    if (hudSwitch(HDG_CLOCK) && server_IsNetworked()) {
        const int32_t t = client_GetGameClock();
        if (t >= 0) {
            // A negative clock skips the read-out altogether.
            char text[64];
            hud_FormatClock(t, text_Get("Overlays", "VIRAVIV50"), text, sizeof text);
            const int32_t* L = hud_State.layout.values;
            hudText(L[HL_HUDTIMECLOCK], L[HL_HUDTIMECLOCK + 1], text, hud_State.color, DRAW2D_LEFT);
            framerep_Note(FDRAW_HUD, "clock", text, t);
        }
    }
    if (!optics_IsActive()) hud_DrawUsePrompts();
    if (hud_State.waypointFlag && hudSwitch(HDG_WAYPOINT)) hud_DrawWaypointInfo(player);
    // Health above 0x10000 is cut to a full bar here, because hud_DrawBarAt does not limit the
    // fraction and would fill past its frame.
    if (hudSwitch(HDG_DMGBAR))
        hud_DrawDamageBar(hud_Status.health > 0x10000 ? 0x10000 : hud_Status.health, player ? player->hit_points : 0);
    if (hudSwitch(HDG_PWRBAR)) hud_DrawPowerBar();
    if (hudSwitch(HDG_TEAMID)) hud_DrawTeamStatus();
}

// The map inside the HUD at the HUDSPINMAP rectangle with the damage slices, compass ring and
// threat ring over it and the player's grid coordinates under it.
void hud_DrawSpinMapFrame() {
    const int32_t* L = hud_State.layout.values;
    const int32_t l = L[HL_HUDSPINMAPX1], t = L[HL_HUDSPINMAPY1], r = L[HL_HUDSPINMAPX2], b = L[HL_HUDSPINMAPY2];
    // The map goes first, since the damage slices and the rings are laid over it.
    hud_DrawSpinMap(l, t, r, b, 1);
    framerep_Note(FDRAW_HUD, "map", "", cmdact_State.viewWord);
    hud_DrawDamageSectors(l, t, r, b);
    hud_DrawCompassRing(l, t, r, b);
    hud_DrawThreatRingAt(l, t, r, b);
    hud_DrawGridCoords(L[HL_mapcoords], L[HL_mapcoords + 1], hud_State.color);
}

void hud_Draw() { hud_DrawFrame(); }

// Steps 11 and 12: the title line (with the ping) and the chat and system lines.
void hud_DrawTitleAndLines() {
    // The switch governs the title alone; the text lines are drawn either way.
    if (hudSwitch(HDG_MSNTITLE)) hud_DrawTitle();
    hud_DrawTextLines();
}

int32_t hud_IsHidden() { return hud_State.hidden; }

int32_t hud_DrawFrame() {
    // The status is cleared before the early return, so no element can read the last frame's
    // weapon or health when the HUD is not drawn.
    hud_Status = HudStatus{};
    DCB* player = localperson_State.object;
    // farp_DrawMenu draws as well as answers, and runs only while the mission is not over. On this
    // return the timers and damage markers do not advance.
    if (mission_gameover || farp_DrawMenu() || player_State.local.whiteFlash || !player) return 0;
    const int32_t tick = world_State.tickCount;
    hud_RunTimers(tick);
    hud_State.color = kHudPalette[hud_State.colorIndex];
    // The view has to be taken before anything is projected: hud_DrawLine3D and its helpers read
    // the matrix, centre and focal length stored here.
    hudTakeView(player);
    organic_FillHudStatus(&hud_Status, player);
    // The gunship keeps its own counts (cannon, stations, flares): the pilot reads those, the whole
    // count with no magazines.
    if (hud_Status.weapon && player == gunship_State.localGunship) {
        hud_Status.magazines = gunship_CurrentWeaponRounds(player);
        // With -1 as the clip, hud_FormatAmmo writes the total alone and hud_DrawClipPicturesOf
        // draws nothing.
        hud_Status.rounds = -1;
    }
    hud_TickDamageMarkers(tick);
    // The test comes after the timers and damage markers, so they keep running while the mode word
    // hides the HUD.
    if (!(hud_State.mode & 2)) return 0;
    hud_Draw3DHud(player);
    hud_Draw2D(player);
    hud_DrawTitleAndLines();
    if (cmdact_State.binocularsInUse) hud_DrawRangeAt(HL_HUDBINOCSRANGEXY);
    else hud_DrawScopeReadouts();
    if (cmdact_State.viewWord & 2) {
        // The player's own matrix becomes the world matrix when bit 0 is set as well and the
        // camera is not in mode 1.
        if ((cmdact_State.viewWord & 1) && cam_State.mode != 1) {
            MatrixF world;
            math_FixToD3DMatrix(&world, &player->matrix);
            r3d_SetWorldMatrix(&world);
        }
        if (hud_TimerShows(7) && hudSwitch(HDG_SPINMAP) && cmap_MapMode() == 0) hud_DrawSpinMapFrame();
        hud_Draw2D(player);
    }
    if (cmdact_State.friendlyTags) hud_DrawNameTags(cmdact_State.friendlyTags);
    hud_DrawTitleAndLines();
    hud_DrawTakeover();
    // The count is emptied after the elements have been drawn, so the next frame starts from none.
    // The returns above leave it as it is.
    hud_State.trackedCount = 0;
    return 1;
}
