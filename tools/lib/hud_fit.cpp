/*
 * Rebuilds, in screen pixels, the rectangles taken by the HUD's text lines and by its other
 * elements, and reports collisions and lines that leave the screen. Canvas positions come from the
 * loaded layout and are scaled through draw2d_State.screen, while text sizes come from the HUD's
 * own measuring functions. The boxes go into two lists, text lines and other elements, which the
 * closing loops compare pair by pair. The result depends on what the HUD, console and player state
 * hold at the moment of the call.
 */
#include "hud_fit.h"

#include <algorithm>
#include <cstdio>

#include "character/console.h"
#include "character/local_player.h"
#include "engine/text.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "hud/hud_draw.h"
#include "hud/hud_readouts.h"
#include "hud/hud_state.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"

namespace fixtures {

namespace {

struct HudFitBox {
    std::string name;
    int32_t l, t, r, b;  // screen pixels, right and bottom outside
};

// A canvas point of the layout in screen pixels.
void hudFitPoint(int32_t key, int32_t* x, int32_t* y) {
    *x = hud_State.layout.values[key];
    *y = hud_State.layout.values[key + 1];
    // The layout keeps a point as two neighbouring values, x at the key and y right after it, and
    // the pair is converted in place.
    draw2d_ToScreen(&draw2d_State.screen, x, y);
}

// A canvas rectangle in screen pixels.
HudFitBox hudFitCanvasBox(const std::string& name, int32_t l, int32_t t, int32_t r, int32_t b) {
    draw2d_ToScreen(&draw2d_State.screen, &l, &t);
    draw2d_ToScreen(&draw2d_State.screen, &r, &b);
    return {name, l, t, r, b};
}

// Gives a box as it appears in a fault, for example "title (700,2)-(1004,18)"; snprintf cuts the
// text off at 95 characters.
std::string hudFitText(const HudFitBox& b) {
    char text[96];
    std::snprintf(text, sizeof text, "%s (%d,%d)-(%d,%d)", b.name.c_str(), b.l, b.t, b.r, b.b);
    return text;
}

// Edges are half-open, so boxes that merely touch, such as 0-10 and 10-20, do not overlap. A box
// of zero width lying strictly inside another still counts as overlapping, which is why callers
// must skip empty lines first.
bool hudFitOverlap(const HudFitBox& a, const HudFitBox& b) { return a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b; }

}  // namespace

std::vector<std::string> hudFit_Faults() {
    const int32_t* L = hud_State.layout.values;
    const int32_t h = hud_TextHeight();
    std::vector<HudFitBox> lines;
    // The title, right-aligned at its point.
    char title[256];
    hud_FormatTitle(false, nullptr, text_GetMissionAlt("info", "title"), title, sizeof title);
    int32_t x = 0, y = 0;
    hudFitPoint(HL_HUDTITLEX, &x, &y);
    // The point is the title's right edge, so the box grows to the left by the measured width.
    lines.push_back({"title", x - hud_TextWidth(title), y, x, y + h});
    // The chat and system lines from their points down, one spacing a line.
    const int32_t spacing = hud_TextLineSpacing(draw2d_State.screen.width);
    const struct {
        const char* name;
        int32_t key, buffer;
    } kAreas[] = {{"chat", HL_HUDCHATTEXT, MSG_CHAT_LINES}, {"system", HL_HUDSYSTEXT, MSG_LINES}};
    for (const auto& area : kAreas) {
        hudFitPoint(area.key, &x, &y);
        for (int32_t i = 0; i < kHudTextSlots; ++i) {
            // Slots are read backwards: the line drawn at the area's point is the highest slot,
            // and slot 0 is the last one down.
            const MessageLine& m = console_State.messages[area.buffer][kHudTextSlots - 1 - i];
            // A line with no ticks left gets width 0, which marks it as empty for the checks below
            // even if its text is still in the buffer.
            const int32_t w = hud_LineTicks(console_State.messages[area.buffer], kHudTextSlots - 1 - i) > 0
                                  ? hud_TextWidth(m.text)
                                  : 0;
            lines.push_back(
                {std::string(area.name) + " " + std::to_string(i + 1), x, y + i * spacing, x + w, y + i * spacing + h});
        }
    }
    // The other elements, each with the room its texts take.
    std::vector<HudFitBox> others;
    others.push_back(
        hudFitCanvasBox("map", L[HL_HUDSPINMAPX1], L[HL_HUDSPINMAPY1], L[HL_HUDSPINMAPX2], L[HL_HUDSPINMAPY2]));
    HudFitBox health = hudFitCanvasBox("health", L[HL_HUDHLTHX], L[HL_HUDHLTHY], L[HL_HUDHLTHX] + L[HL_HUDHLTHXS],
                                       L[HL_HUDHLTHY] + L[HL_HUDHLTHYS]);
    // These offsets are added after the conversion, so they are screen pixels and do not scale
    // with the canvas.
    health.t -= 15, health.b += 3 + h;  // the hit points above, the label below
    others.push_back(health);
    others.push_back(hudFitCanvasBox("stance", L[HL_HUDSTANCEPOS], L[HL_HUDSTANCEPOS + 1], L[HL_HUDSTANCEPOS] + 128,
                                     L[HL_HUDSTANCEPOS + 1] + 128));
    hudFitPoint(HL_HUDWIPX, &x, &y);
    const InventorySlot* slot = player_CurrentSlot();
    const char* weapon = slot && slot->def ? text_Get("WepDes", slot->def->name) : "";
    // Without a weapon the text is empty; the minimum of 1 keeps the box from having no width.
    others.push_back({"weapon", x, y, x + std::max(hud_TextWidth(weapon), 1), y + h});
    int32_t ax = L[HL_AMMOCOUNTX], ay = L[HL_AMMOCOUNTY];
    draw2d_ToScreen(&draw2d_State.screen, &ax, &ay);
    // The count ends 3 pixels left of its point, and the room is that of the sample text "000/000"
    // rather than of the current count.
    others.push_back({"ammo", ax - 3 - hud_TextWidth("000/000"), ay + 2, ax - 3, ay + 2 + h});
    if (slot && slot->def) {
        const HudWeaponLook look = hud_LookOf(slot->def);
        if (look.icon.material)
            others.push_back(hudFitCanvasBox("icon", L[HL_HUDWPNICON], L[HL_HUDWPNICON + 1],
                                             L[HL_HUDWPNICON] + look.icon.width,
                                             L[HL_HUDWPNICON + 1] + look.icon.height));
        // The clip picture and the strip of round pictures as a full clip lays them out.
        const int32_t dx = L[HL_HUDCLIPDX], dy = L[HL_HUDCLIPDY];
        if (look.clip.material)
            others.push_back(hudFitCanvasBox("clip", look.clipPos[0] + dx, look.clipPos[1] + dy,
                                             look.clipPos[0] + dx + look.clip.width,
                                             look.clipPos[1] + dy + look.clip.height));
        const int32_t k = hud_RoundPictures(slot->def->clipSize, look.perPicture);
        if (look.rounds.material && k > 0) {
            const int32_t x0 = look.roundPos[0] + dx, y0 = look.roundPos[1] + dy;
            // The step between round pictures may be negative, so the strip can run left or up and
            // the box takes the smaller and larger end. With x0 = 100, a step of -6 and 5
            // pictures, x1 is 76 and the box spans 76 to 100 plus one picture's width.
            const int32_t x1 = x0 + (k - 1) * look.roundPos[2], y1 = y0 + (k - 1) * look.roundPos[3];
            others.push_back(hudFitCanvasBox("rounds", std::min(x0, x1), std::min(y0, y1),
                                             std::max(x0, x1) + look.rounds.width,
                                             std::max(y0, y1) + look.rounds.height));
        }
    }
    others.push_back(
        hudFitCanvasBox("carried", L[HL_cargopos], L[HL_cargopos + 1], L[HL_cargopos] + 32, L[HL_cargopos + 1] + 32));
    others.push_back(
        hudFitCanvasBox("room", L[HL_roomtkpos], L[HL_roomtkpos + 1], L[HL_roomtkpos] + 32, L[HL_roomtkpos + 1] + 32));
    hudFitPoint(HL_roomtktxtpos, &x, &y);
    others.push_back({"room key", x, y, x + hud_TextWidth("Backspace"), y + h});

    std::vector<std::string> faults;
    const int32_t sw = draw2d_State.screen.width, sh = draw2d_State.screen.height;
    // The weapon's read-outs (its name, the ammunition count, icon, clip and rounds) stand apart.
    const auto weaponPart = [](const std::string& n) {
        return n == "weapon" || n == "ammo" || n == "icon" || n == "clip" || n == "rounds";
    };
    // Starting j after i reports each pair once. Other pairs of elements, such as the map and the
    // stance picture, are not compared with each other.
    for (size_t i = 0; i < others.size(); ++i)
        for (size_t j = i + 1; j < others.size(); ++j)
            if (weaponPart(others[i].name) && weaponPart(others[j].name) && hudFitOverlap(others[i], others[j]))
                faults.push_back(hudFitText(others[i]) + " over " + hudFitText(others[j]));
    for (size_t i = 0; i < lines.size(); ++i) {
        const HudFitBox& a = lines[i];
        if (a.r <= a.l) continue;  // an empty line takes no room
        // The right and bottom edges lie outside the box, so a line ending exactly at the screen's
        // width or height still fits.
        if (a.l < 0 || a.t < 0 || a.r > sw || a.b > sh) faults.push_back(hudFitText(a) + " off the screen");
        for (size_t j = i + 1; j < lines.size(); ++j)
            if (lines[j].r > lines[j].l && hudFitOverlap(a, lines[j]))
                faults.push_back(hudFitText(a) + " over " + hudFitText(lines[j]));
        // Text lines are tested against the whole list of elements, not just the weapon's parts.
        for (const HudFitBox& o : others)
            if (hudFitOverlap(a, o)) faults.push_back(hudFitText(a) + " over " + hudFitText(o));
    }
    return faults;
}

}  // namespace fixtures
