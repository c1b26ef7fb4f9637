// The HUD frame's own read-outs: the 3D HUD model and the powerup models, the title line, the chat
// and system lines, the range, zero and magnification read-outs of optics, the weapon name, the
// carried-object picture, the waypoint read-out and the use prompts over nearby seats and guns.
// Every one derives what it shows again each frame from the status record and the layout.
#include <cstdio>
#include <cstring>

#include <strings.h>
#include <algorithm>
#include <cmath>

#include "character/cmdact.h"
#include "character/console.h"
#include "character/local_player.h"
#include "character/player.h"
#include "client/gameover.h"
#include "client/hud_client.h"
#include "engine/math.h"
#include "engine/text.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/font.h"
#include "gfx/frame_report.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "gfx/translucent.h"
#include "hud/hud.h"
#include "hud/hud_draw.h"
#include "hud/hud_marks.h"
#include "hud/hud_readouts.h"
#include "hud/hud_state.h"
#include "hud/ovl.h"
#include "net/netmode.h"
#include "render/optics.h"
#include "render/world_pass.h"
#include "server/server.h"
#include "terrain/view.h"
#include "weapons/ammopool.h"
#include "weapons/emplaced.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/query.h"
#include "world/services.h"
#include "world/world_state.h"

namespace {

// model_Draw is passed this array without a count, so a model drawn through hroDrawModel must not
// use more than 64 segments.
constexpr int32_t kHroPoseParts = 64;
// The length 5 of this list and the next is written out at the hroIdIn calls in hud_GetTargetName,
// so adding an id means changing the count there too.
constexpr int32_t kHroFlagIds[] = {4091, 4093, 4095, 4096, 4097};
constexpr int32_t kHroFlagBayIds[] = {4098, 4100, 4101, 4102, 4103};

// Draws the first level of a model with one matrix for every segment.
void hroDrawModel(const ModelNode* model, const MatrixF& matrix) {
    // A null model is accepted here because hud_Draw3DHud passes its powerup models without
    // checking them.
    if (!model || model->renderModelCount < 1 || !model->renderModels[0]) return;
    const RenderModel* rm = model->renderModels[0];
    // One static buffer serves every call and is refilled in full each time, so no pose carries
    // over from the previous model.
    static MatrixF pose[kHroPoseParts];
    for (MatrixF& m : pose) m = matrix;
    model_Draw(rm, pose);
}

bool hroIdIn(int32_t id, const int32_t* ids, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (ids[i] == id) return true;
    return false;
}

// A canvas point of the layout in screen pixels.
void hroLayoutToScreen(int32_t key, int32_t* x, int32_t* y) {
    *x = hud_State.layout.values[key];
    *y = hud_State.layout.values[key + 1];
    // The conversion happens in place, so callers get screen pixels and must not pass the result
    // to hud_DrawText, which is given canvas units.
    draw2d_ToScreen(&draw2d_State.screen, x, y);
}

// The lines of one console area, from the oldest of the three display slots down; the lines drawn.
int32_t hroDrawLines(const MessageLine* lines, int32_t key, bool chat) {
    int32_t x = 0, y = 0;
    hroLayoutToScreen(key, &x, &y);
    const int32_t spacing = hud_TextLineSpacing(draw2d_State.screen.width);
    int32_t drawn = 0;
    for (int32_t i = kHudTextSlots - 1; i >= 0; --i) {
        const MessageLine& line = lines[i];
        // Asking hud_LineTicks instead of reading line.ticks lets the earlier pieces of a wrapped
        // message stay up and fade together with the piece that holds the ticks.
        const int32_t ticks = hud_LineTicks(lines, i);
        // Scales 186 ticks to full opacity: 93 ticks give 127 and 1 tick still gives 1, so a line
        // is skipped only once its ticks reach 0. Longer times exceed 255 and are clamped where
        // the colour is built.
        const int32_t v = int32_t(int64_t(ticks) * 255 / 186);
        if (v <= 0) continue;
        // Only chat fades, by replacing the top byte of its colour with the scaled ticks. System
        // lines keep their own alpha until they vanish.
        const uint32_t colour = chat ? (line.colour & 0xffffffu) | uint32_t(std::min(v, 255)) << 24 : line.colour;
        std::snprintf(hud_State.lastText, sizeof hud_State.lastText, "%s", line.text);
        if (hud_Font()->font && line.text[0]) font_DrawLeftAlpha(hud_Font(), x, y, line.text, colour, 0);
        framerep_Note(FDRAW_HUD, chat ? "chat" : "system", line.text, ticks);
        // This step is reached only for live lines, so an expired slot leaves no gap and the next
        // live line moves up into its place.
        y = hud_Shift(y, spacing);
        ++drawn;
    }
    return drawn;
}

}  // namespace

// Returns 0 for a waypoint above the player, 1 for one below and 2 for one on the same level, and
// writes the matching colour, so color must not be null. Heights are 16.16 and exactly 2 units
// apart still counts as level: 5.0 against 2.0 gives 0, 4.0 against 2.0 gives 2. The 64-bit
// difference keeps far apart heights from wrapping.
int32_t hud_WaypointLevel(int32_t waypointZ, int32_t playerZ, uint32_t* color) {
    const int64_t d = int64_t(waypointZ) - playerZ;
    if (d < -(2 << 16)) return *color = 0xff20407fu, 1;
    if (d > (2 << 16)) return *color = 0xff7f5000u, 0;
    return *color = 0xff007000u, 2;
}

// Scales 12 pixels at a width of 640, rounding down: a width of 1024 gives 19.
int32_t hud_TextLineSpacing(int32_t screenWidth) { return int32_t(int64_t(screenWidth) * 12 / 640); }

int32_t hud_LineTicks(const MessageLine* lines, int32_t index) {
    if (!lines || index < 0 || index >= kMessageLines) return 0;
    // Down from the line to the piece that carries the message's ticks, while the piece below
    // continues the one above.
    for (int32_t i = index; i >= 0; --i) {
        if (lines[i].ticks > 0) return lines[i].ticks;
        // The test for index 0 must come first, since it keeps lines[i - 1] from reading before
        // the array.
        if (i == 0 || std::strncmp(lines[i - 1].text, "  ", 2) != 0) return 0;
    }
    return 0;
}

// Returns the number of lines drawn in both areas together, or 0 before any layout lookup when
// neither has a live line.
int32_t hud_DrawTextLines() {
    const auto& m = console_State.messages;
    bool any = false;
    for (int32_t i = 0; i < kHudTextSlots; ++i)
        any = any || hud_LineTicks(m[MSG_CHAT_LINES], i) > 0 || hud_LineTicks(m[MSG_LINES], i) > 0;
    if (!any) return 0;
    return hroDrawLines(m[MSG_CHAT_LINES], HL_HUDCHATTEXT, true) + hroDrawLines(m[MSG_LINES], HL_HUDSYSTEXT, false);
}

void hud_DrawMessageLines() { hud_DrawTextLines(); }

// Returns 0 when nothing was drawn, else 1 for the HUD model plus one for each powerup cell used.
// It needs bit 0 of the view word and a current weapon slot. At the end it sets the viewport back
// to the full view, but it does not reset the near plane or the camera it set, so later 3D drawing
// has to set its own.
int32_t hud_Draw3DHud(DCB* player) {
    const ModelNode* hud = hud_State.model[0];
    if (!player || !hud || !(cmdact_State.viewWord & 1) || !hud_Status.slot) return 0;
    const ViewFrustum& f = view_State.current;
    r3d_SetNearPlane(0.05f);
    r3d_SetViewportFront(f.left, f.top, f.width, f.height);
    const MatrixF view = r3d_Camera().view;
    r3d_SetCamera(&view, 45.0f);
    // The model hangs in front of the eye: the camera's own frame moved along its view axis, with
    // the model's sideways and forward axes turned to face the eye.
    MatrixF m = r3d_Camera().viewInverse;
    // The shift must use the view axis before the next line negates it; in the other order the
    // model would move the opposite way, behind the eye.
    for (int32_t c = 0; c < 3; ++c) m.m[3][c] += 2.414215f * m.m[2][c];
    // Negating two axes together is a half turn, not a mirror image, so the model's handedness is
    // kept.
    for (int32_t c = 0; c < 3; ++c) m.m[0][c] = -m.m[0][c], m.m[2][c] = -m.m[2][c];
    hud_SetMeterRegisters();
    util_ApplyObjectLighting(player);
    render_DrawAttachedObject(player);
    hroDrawModel(hud, m);
    // Translucent parts are flushed before the viewport changes, so that they land in the full
    // view and not in the first powerup cell.
    r3d_FlushTranslucent();
    framerep_Note(FDRAW_HUD, "hudmodel", hud->name);
    // The powerup models, each in its own cell of the view.
    const int32_t w = f.width / 10, h = f.height / 10;
    int32_t drawn = 0;
    for (int32_t i = 1; i <= 8; ++i) {
        // Powerup models 1 to 8 pair with ammo pools 22 to 29, so the order of the models must
        // follow the order of the pools.
        const int32_t amount = wpn_GetAmmo(21 + i, player);
        if (!hud_PowerupShown(amount, world_State.stepCount)) continue;
        int32_t column = 0, row = 0;
        // The cell comes from the number drawn so far, not from i, so the powerups shown are
        // packed without gaps. One whose model is null still takes a cell and is counted.
        hud_PowerupCell(drawn, &column, &row);
        r3d_SetViewportFront(f.left + column * w, f.top + row * h, w, h);
        hroDrawModel(hud_State.model[i], m);
        r3d_FlushTranslucent();
        framerep_Note(FDRAW_HUD, "powerup", hud_State.model[i] ? hud_State.model[i]->name : "", amount);
        ++drawn;
    }
    r3d_SetViewport(f.left, f.top, f.width, f.height);
    return 1 + drawn;
}

// Leaves out empty when a game that is not networked has no mission title; hud_DrawTitle tests for
// that and draws nothing.
void hud_FormatTitle(bool networked, const char* gameTypeName, const char* missionTitle, char* out, int32_t size) {
    if (!out || size <= 0) return;
    out[0] = 0;
    if (networked) {
        std::snprintf(out, size_t(size), "%s%s", text_GetOr("Overlays", "VIRAVIV_GAMETYPE", "!Gametype:"),
                      gameTypeName ? gameTypeName : "");
    } else if (missionTitle && missionTitle[0]) {
        std::snprintf(out, size_t(size), "%s: %s", text_Get("hud", "hud_mission"), missionTitle);
    }
}

void hud_DrawTitle() {
    const int32_t* L = hud_State.layout.values;
    char text[256];
    if (server_IsNetworked()) {
        const GameInfo* info = client_GetGameInfo();
        // Until valid game info is there, a networked game shows neither the title nor the ping.
        if (!info || !info->valid) return;
        hud_FormatTitle(true, ovl_GetGameTypeName(info->gameType), nullptr, text, sizeof text);
        hud_DrawText(L[HL_HUDTITLEX], L[HL_HUDTITLEY], text, hud_State.color, DRAW2D_RIGHT);
        framerep_Note(FDRAW_HUD, "title", text);
        hud_DrawPing();
        return;
    }
    hud_FormatTitle(false, nullptr, text_GetMissionAlt("info", "title"), text, sizeof text);
    if (!text[0]) return;
    hud_DrawText(L[HL_HUDTITLEX], L[HL_HUDTITLEY], text, hud_State.color, DRAW2D_RIGHT);
    framerep_Note(FDRAW_HUD, "title", text);
}

void hud_DrawRangeAt(int32_t key) {
    char text[64];
    hud_FormatRange(hud_Status.shownDistance, text, sizeof text);
    hud_DrawText(hud_State.layout.values[key], hud_State.layout.values[key + 1], text, hud_State.color, DRAW2D_LEFT);
    framerep_Note(FDRAW_HUD, "range", text, hud_Status.shownDistance >> 16);
}

// A step of -1 gives the automatic text and any other negative step the "none" text. From 0 up the
// distance is step times length, so step 3 with length 100 shows 300.
void hud_FormatZero(int32_t zeroStep, int32_t stepLength, char* out, int32_t size) {
    if (zeroStep == -1) std::snprintf(out, size_t(size), "%s", text_Get("hud", "hud_scope_zero_auto"));
    else if (zeroStep < 0) std::snprintf(out, size_t(size), "%s", text_Get("hud", "hud_scope_zero_none"));
    else
        text_FormatData(out, size, text_Get("hud", "hud_scope_zero"), "d", "%d",
                        int32_t(int64_t(zeroStep) * stepLength));
}

// Returns how many read-outs were drawn: 0, 2 or 3. Range and zero appear when scoped in, or
// unscoped for a weapon with flag 8; magnification needs the scoped view.
int32_t hud_DrawScopeReadouts() {
    const InventorySlot* slot = hud_Status.slot;
    const WeaponDef* d = slot ? slot->def : nullptr;
    if (!d || !optics_IsActive()) return 0;
    const bool scoped = player_IsScopedIn() != 0;
    if (!scoped && !(d->flags & 8)) return 0;
    hud_DrawRangeAt(HL_HUDSCOPERANGEXY);
    const int32_t* L = hud_State.layout.values;
    char text[64];
    hud_FormatZero(slot->zeroStep, d->zeroStepLength, text, sizeof text);
    hud_DrawText(L[HL_HUDSCOPEZEROXY], L[HL_HUDSCOPEZEROXY + 1], text, hud_State.color, DRAW2D_LEFT);
    framerep_Note(FDRAW_HUD, "zero", text, slot->zeroStep);
    if (!scoped) return 2;
    text_FormatData(text, sizeof text, text_Get("hud", "hud_scope_mag"), "d", "%d", slot->magnification);
    hud_DrawText(L[HL_HUDSCOPEMAGXY], L[HL_HUDSCOPEMAGXY + 1], text, hud_State.color, DRAW2D_LEFT);
    framerep_Note(FDRAW_HUD, "magnification", text, slot->magnification);
    return 3;
}

void hud_DrawWeaponName() {
    const WeaponDef* d = hud_Status.weapon;
    if (!d) return;
    const int32_t* L = hud_State.layout.values;
    const char* name = text_Get("WepDes", d->name);
    hud_DrawText(L[HL_HUDWIPX], L[HL_HUDWIPX + 1], name, hud_State.color, DRAW2D_LEFT);
    framerep_Note(FDRAW_HUD, "weapon", name[0] ? name : d->name);
}

// Tries names from the most specific source down: in a networked game a name for the kind of item,
// then the numbered waypoint name from the mission's text, then the same key from the common text.
// Returns 1 only when out holds a name.
int32_t hud_GetTargetName(const DCB* object, char* out, int32_t size) {
    if (!out || size <= 0) return 0;
    out[0] = 0;
    if (!object) return 0;
    int32_t k = object->waypoint_word;
    const bool networked = server_IsNetworked() != 0;
    if (networked) {
        // Networked games number these names one higher: a word of 4 looks up STRWPNAME005, where
        // a single game looks up STRWPNAME004. The largest value is held, as adding 1 would
        // overflow.
        k = int32_t(int64_t(k) + 1 > INT32_MAX ? INT32_MAX : k + 1);
        const ItemDef* def = object->def;
        const char* key = nullptr;
        if (def && (def->attributes & ITEMATTR_ARMORY)) key = "STRWPNAMEARMORY";
        else if (def && (def->attributes & ITEMATTR_SND)) key = "STRWPNAMETARGET";
        else if (def && hroIdIn(def->id, kHroFlagIds, 5)) key = "STRWPNAMEFLAG";
        else if (def && hroIdIn(def->id, kHroFlagBayIds, 5)) key = "STRWPNAMEFLAGBAY";
        if (key) std::snprintf(out, size_t(size), "%s", text_Get("WPNames", key));
        // An item key whose text is empty does not end the search; the numbered name is tried
        // next.
        if (out[0]) return 1;
    }
    char key[32];
    std::snprintf(key, sizeof key, "STRWPNAME%03i", int(k));
    const char* name = text_GetMissionAlt("WPNames", key);
    if (!name[0]) name = text_Get("WPNames", key);
    std::snprintf(out, size_t(size), "%s", name);
    return out[0] ? 1 : 0;
}

int32_t hud_DrawWaypointInfo(const DCB* player) {
    DCB* marker = nullptr;
    int32_t number = 0;
    marker = player_CurrentMarker(&number);
    if (!player || !marker || number <= 0) return 0;
    const int32_t* L = hud_State.layout.values;
    int32_t x = L[HL_HUDWPDX];
    const int32_t y = L[HL_HUDWPDY];
    char name[128], text[192];
    if (hud_GetTargetName(marker, name, sizeof name)) {
        std::snprintf(text, sizeof text, "%s %s", text_Get("hud", "mto"), name);
        hud_DrawText(x, y, text, hud_State.color, DRAW2D_RIGHT);
        // The name is right-aligned, so moving x left by its width plus 2 puts the distance box
        // just before it. Without a name the box stays at the layout position.
        x = hud_Shift(x, -int64_t(hud_TextWidth(text)) - 2);
    }
    // Whole metres of each difference first, so positions far apart cannot overflow the sum.
    const auto metresOf = [](int64_t d) { return int32_t(std::min<int64_t>((d < 0 ? -d : d) >> 16, 1 << 20)); };
    // The height difference is passed as 0, so the figure is distance over the ground.
    const int32_t metres = math_FastDistance(metresOf(int64_t(marker->pos[0]) - player->pos[0]),
                                             metresOf(int64_t(marker->pos[1]) - player->pos[1]), 0);
    std::snprintf(text, sizeof text, "%5d", int(metres));
    const int32_t width = hud_TextWidth(text), height = hud_TextHeight();
    // The box is worked out in canvas units and then converted, because draw2d_Rect is given
    // screen pixels while hud_DrawText below still needs the canvas x and y.
    int32_t x1 = hud_Shift(x, -int64_t(width)), y1 = hud_Shift(y, -2), x2 = x, y2 = hud_Shift(y, int64_t(height) - 1);
    draw2d_ToScreen(&draw2d_State.screen, &x1, &y1);
    draw2d_ToScreen(&draw2d_State.screen, &x2, &y2);
    draw2d_Rect(&draw2d_State.screen, x1, y1, x2, y2, 0, hud_State.color);
    hud_DrawText(hud_Shift(x, -4), y, text, hud_State.color, DRAW2D_RIGHT);
    framerep_Note(FDRAW_HUD, "waypoint", name, metres);
    return metres;
}

// Returns the picture index used, or -1 when nothing is carried. A carried object without a
// definition gets the document picture.
int32_t hud_DrawCarried(const DCB* player) {
    const DCB* carried = player ? static_cast<DCB*>(player->carried) : nullptr;
    if (!carried) return -1;
    const bool flag =
        carried->def && (carried->def->id == 4091 || carried->def->id == 4093 || carried->def->id == 4095);
    const HudPictureSlot& p = hud_State.picture[flag ? HUDPIC_FLAG : HUDPIC_DOCUMENT];
    const int32_t* L = hud_State.layout.values;
    hud_DrawPicture(L[HL_cargopos], L[HL_cargopos + 1], p.width, p.height, p.width, p.height, p.material,
                    hud_State.color);
    framerep_Note(FDRAW_HUD, "carried", flag ? "flag" : "document");
    return flag ? HUDPIC_FLAG : HUDPIC_DOCUMENT;
}

// The result is either a fixed string or out itself, so callers must use the returned pointer and
// not out, which stays empty for "sit" and "control". Null means the point gets no prompt. Names
// are compared without regard to case.
const char* hud_UsePointText(const char* pointName, const DCB* object, char* out, int32_t size) {
    out[0] = 0;
    if (!pointName) return nullptr;
    if (!strcasecmp(pointName, "sit")) return "attach";
    if (!strcasecmp(pointName, "control")) return "control";
    if (strcasecmp(pointName, "USEGUN") != 0) return nullptr;
    const InventorySlot* gun = object ? ord_GetEmplacedWeapon(const_cast<DCB*>(object)) : nullptr;
    // The gun's display name is its description text, as the weapon read-out shows it; a weapon
    // without one shows its definition's name.
    const char* shown = "UseGun";
    if (gun && gun->def && gun->def->name[0]) {
        const char* described = text_Get("WepDes", gun->def->name);
        shown = described && described[0] ? described : gun->def->name;
    }
    std::snprintf(out, size_t(size), "%s", shown);
    return out;
}

int32_t hud_DrawUsePrompts() {
    DCB* player = localperson_State.object;
    if (!player) return 0;
    // A player riding something with attribute 0x20 gets no prompts at all.
    if (player->riding && player->riding->def && (player->riding->def->attributes & 0x20)) return 0;
    int32_t drawn = 0;
    const int32_t count = player->neighbours ? player->neighbour_count : 0;
    // The sight line starts at the player's eye: from the feet it would run along the ground and
    // meet every rise of it.
    PosRecord eye{};
    player_GetEyePose(player, &eye);
    const int32_t from[3] = {eye.x, eye.y, eye.z};
    for (int32_t n = 0; n < count; ++n) {
        DCB* o = player->neighbours[n];
        if (!o || (o->flags & 4) || !o->model) continue;
        // An object with either of these attributes is skipped while it has a rider, so a place
        // already taken is not offered.
        if (o->def && (o->def->attributes & 0x60) && static_cast<DCB*>(o->rider)) continue;
        if (!(o->flags & DCB_STATIC_MATRIX)) dcb_RefreshMatrix(o);
        const PosRecord placement{o->pos[0], o->pos[1], o->pos[2], o->yaw, o->pitch, o->roll};
        // Point numbers start at 1 and the first null ends the list; a null text only skips that
        // one point.
        for (int32_t k = 1;; ++k) {
            const ModelPoint* pt = model_GetPoint(o->model, k);
            if (!pt) break;
            char name[sizeof pt->name + 1], own[40];
            // The name may fill its whole field without a terminator, so it is copied into a
            // buffer one byte longer and ended there before it is compared.
            std::memcpy(name, pt->name, sizeof pt->name);
            name[sizeof pt->name] = 0;
            const char* text = hud_UsePointText(name, o, own, sizeof own);
            if (!text) continue;
            FixVec at{};
            model_GetPointPos(&at, &placement, nullptr, pt, o->model);
            at.z += 0x3000;  // 0.1875 above the point
            // Doubles hold the squares of 16.16 differences, which overflow 32 bits quickly: 8
            // units is 524288, and its square is about 2.7e11.
            const double dx = double(at.x) - player->pos[0], dy = double(at.y) - player->pos[1],
                         dz = double(at.z) - player->pos[2];
            const int64_t distance = int64_t(std::sqrt(dx * dx + dy * dy + dz * dz));
            const int32_t to[3] = {at.x, at.y, at.z};
            // The sight query runs only for points nearer than 8 units, because the distance test
            // comes first; farther points count as not clear.
            const bool clear = distance < (8 << 16) && query_LineOfSight(player, o, from, to, 0, 0, nullptr) != 0;
            // The distance is capped to fit the 32-bit parameter, and a colour of 0 means no
            // prompt for this point.
            const uint32_t colour = hud_UsePromptColor(int32_t(std::min<int64_t>(distance, INT32_MAX)), clear);
            if (!colour) continue;
            const FixVec world{at.x, at.y, at.z};
            FixVec cam{};
            math_TransformFix(&hud_State.view.worldToCamera, &world, &cam);
            int32_t p[3] = {cam.x, cam.y, cam.z};
            // Points outside the view are dropped here; drawing them would pile prompts up along
            // the screen's edge. On 0 the first two words of p have become the screen pixel used
            // below.
            if (hud_ProjectMarker(p) != 0) continue;
            const int32_t w = hud_TextWidth(text), h = hud_TextHeight();
            draw2d_Rect(&draw2d_State.screen, p[0] - w / 2, p[1] - 2, p[0] + w / 2 + 5, p[1] + h + 1, 0, colour);
            hud_DrawTextScreen(p[0], p[1], text, colour, DRAW2D_CENTER);
            framerep_Note(FDRAW_HUD, "prompt", text, int32_t(distance >> 16));
            ++drawn;
        }
    }
    // Counts prompts, not objects: one object with several usable points can add several.
    return drawn;
}
