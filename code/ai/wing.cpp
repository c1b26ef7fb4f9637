// The squad-order menu: its state, the command filter that turns choices into the team orders,
// the number keys into choices, and its drawing.
#include "ai/wing.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ai/ai_frame.h"
#include "ai/ai_player.h"
#include "ai/gunship.h"
#include "ai/gunship_weapons_link.h"
#include "ai/team.h"
#include "character/cmd.h"
#include "character/player.h"
#include "engine/sndtrig.h"
#include "engine/text.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "gfx/frame_report.h"
#include "net/netmode.h"
#include "world/dcb.h"
#include "world/local_person.h"

WingState wing_State;

namespace {

// Indexed by WingText, so both lists must keep the same order: entry 21, wm_f2fire_at_will,
// belongs to WT_F2FIRE_AT_WILL.
constexpr const char* kWingTextKeys[kWingTexts] = {
    "wm_title",        "wm_flashbang",     "wm_frag",        "wm_guard",         "wm_regroup",  "wm_f2guard",
    "wm_f2regroup",    "wm_takedown",      "wm_formation",   "wm_wedge",         "wm_abreast",  "wm_line",
    "wm_echelon_left", "wm_echelon_right", "wm_spacing",     "wm_2_meters",      "wm_5_meters", "wm_10_meters",
    "wm_hold_fire",    "wm_fire_at_will",  "wm_f2hold_fire", "wm_f2fire_at_will"};

enum WingText {
    WT_TITLE,
    WT_FLASHBANG,
    WT_FRAG,
    WT_GUARD,
    WT_REGROUP,
    WT_F2GUARD,
    WT_F2REGROUP,
    WT_TAKEDOWN,
    WT_FORMATION,
    WT_WEDGE,
    WT_ABREAST,
    WT_LINE,
    WT_ECHELON_LEFT,
    WT_ECHELON_RIGHT,
    WT_SPACING,
    WT_2M,
    WT_5M,
    WT_10M,
    WT_HOLD_FIRE,
    WT_FIRE_AT_WILL,
    WT_F2HOLD_FIRE,
    WT_F2FIRE_AT_WILL
};
constexpr int32_t kWingFirstLine = 28;
constexpr int32_t kWingLabelX = 20;
constexpr int32_t kWingPanelExtra = 40;
constexpr int32_t kWingDefaultKeyZero = 0x30, kWingDefaultKeyNine = 0x39;

// The index is not checked, so t must lie in 0 to 21. A text that was not loaded reads as an empty
// string, which keeps null out of the measuring and drawing calls.
const char* wingText(int32_t t) {
    const char* s = wing_State.texts[t];
    return s ? s : "";
}

bool wingIsLocal(const DCB* object) {
    if (!object) return false;
    if (object == localperson_State.object) return true;
    return gunship_IsLocal(object);
}

// The page stays as it was, since wing_OpenMenu goes back to the orders page on the next opening.
void wingClose() {
    wing_State.open = 0;
    cmd_SetCategoryFilter(0);
}

bool wingTeamOnTask() { return ai_IsTeamOnTask() != 0; }

// A consumed choice on the orders page; false when the line is unavailable (consumed all the same).
void wingOrder(int32_t line) {
    // A size of two is enough for the whole-team orders, but the second fireteam's lines need at
    // least three, the same limits by which wingLines greys them.
    const int32_t size = ai_GetPlayerTeamSize();
    switch (line) {
    case 1:
        if (ai_IsRoomAvailable()) ai_TeamAttackRoom();
        break;
    case 2:
        if (size > 1) ai_SetTeamFireAtWill(!ai_GetTeamFireAtWill());
        break;
    case 3:
        if (size > 2) ai_SetTeam2FireAtWill(!ai_GetTeam2FireAtWill());
        break;
    case 4:
        if (size <= 1) break;
        // While a task runs this line reads as regroup, so it cancels the task and leaves the
        // guard setting alone.
        if (wingTeamOnTask()) ai_CancelTeamTask();
        else ai_SetTeamGuard(!ai_GetTeamGuard());
        break;
    case 5:
        if (size > 2) ai_SetTeam2Guard(!ai_GetTeam2Guard());
        break;
    case 7: ai_TeamThrowFlashbang(); break;
    case 8: ai_TeamThrowFrag(); break;
    default: break;
    }
}

// The page's handling of a line; false when the page does not take it.
bool wingChoose(int32_t line) {
    // Expects a line of 1 or more, as wing_HandleCommand gives it: line - 1 indexes the tables
    // below with no lower check.
    switch (wing_State.page) {
    case WING_PAGE_ORDERS:
        if (line == 6) {
            wing_State.page = WING_PAGE_SPACING;
            return true;
        }
        if (line > 8) return false;
        wingOrder(line);
        return true;
    case WING_PAGE_FORMATION: {
        static const int32_t kFormations[5] = {3, 1, 4, 5, 6};
        if (line > 5) return false;
        ai_SetTeamFormation(kFormations[line - 1]);
        return true;
    }
    default: {
        static const int32_t kMetres[3] = {2, 5, 10};
        if (line > 3) return false;
        ai_SetTeamSpacing(kMetres[line - 1]);
        return true;
    }
    }
}

// The digit default key of a command's record in the key-command table, -1 when it has none.
int32_t wingDigitOf(int32_t command) {
    // The first record with this number decides: if its key is not a digit the result is -1,
    // whatever later records hold. Key 0x35 gives 5.
    for (const CommandDef& d : cmd_State.table)
        if (d.number == command)
            return d.key >= kWingDefaultKeyZero && d.key <= kWingDefaultKeyNine ? d.key - 0x30 : -1;
    return -1;
}

uint32_t wingTextColour() { return wing_State.hooks.textColour ? wing_State.hooks.textColour() : 0xFFFFFF; }

struct WingLine {
    int32_t text;
    bool available;
};

// Fills out, which needs room for eight lines, and returns how many the page has. A toggle's label
// names what choosing it will do, not the present state: with fire at will on, the line reads hold
// fire.
int32_t wingLines(WingLine* out) {
    const int32_t size = ai_GetPlayerTeamSize();
    switch (wing_State.page) {
    case WING_PAGE_ORDERS: {
        const bool one = size <= 1, few = size < 3;
        out[0] = {WT_TAKEDOWN, ai_IsRoomAvailable() != 0};
        out[1] = {ai_GetTeamFireAtWill() ? WT_HOLD_FIRE : WT_FIRE_AT_WILL, !one};
        out[2] = {ai_GetTeam2FireAtWill() ? WT_F2HOLD_FIRE : WT_F2FIRE_AT_WILL, !few};
        out[3] = {ai_GetTeamGuard() || wingTeamOnTask() ? WT_REGROUP : WT_GUARD, !one};
        out[4] = {ai_GetTeam2Guard() ? WT_F2REGROUP : WT_F2GUARD, !few};
        out[5] = {WT_SPACING, !one};
        out[6] = {WT_FLASHBANG, !one};
        out[7] = {WT_FRAG, !one};
        return 8;
    }
    case WING_PAGE_FORMATION:
        out[0] = {WT_ABREAST, true}, out[1] = {WT_LINE, true}, out[2] = {WT_WEDGE, true};
        out[3] = {WT_ECHELON_LEFT, true}, out[4] = {WT_ECHELON_RIGHT, true};
        return 5;
    default: out[0] = {WT_2M, true}, out[1] = {WT_5M, true}, out[2] = {WT_10M, true}; return 3;
    }
}

void wingSize(const char* text, int32_t* w, int32_t* h) {
    *w = *h = 0;
    // The font measures in screen pixels, while the panel is laid out in virtual units, so the
    // size is converted back.
    font_TextSize(text, &font_State.shared[FONT_BOLD], w, h);
    draw2d_ToVirtual(&draw2d_State.screen, w, h);
}

void wingDrawText(int32_t x, int32_t y, const char* text, uint32_t colour) {
    int32_t sx = x, sy = y;
    draw2d_ToScreen(&draw2d_State.screen, &sx, &sy);
    font_DrawLeft(&font_State.shared[FONT_BOLD], sx, sy, text, colour, 0);
}

}  // namespace

// Clears the hooks as well, so they have to be installed after this call.
void wing_Reset() { wing_State = WingState{}; }

const char* wing_TextKey(int32_t index) { return index >= 0 && index < kWingTexts ? kWingTextKeys[index] : ""; }

int32_t wing_ParseLine(const TokenLine* line, int32_t) {
    if (!line || line->count < 3 || strcasecmp(line->word[0], "WINGMANMENU") != 0) return 0;
    char* end = nullptr;
    const double x = std::strtod(line->word[1], &end);
    if (end == line->word[1]) return 0;
    const double y = std::strtod(line->word[2], &end);
    // A NaN would pass through clamp and make the integer cast undefined. Both values are checked
    // before either is stored, so a bad line keeps the former corner.
    if (end == line->word[2] || std::isnan(x) || std::isnan(y)) return 0;
    // Whole canvas units; anything off any screen is kept within the 32-bit range.
    wing_State.x = static_cast<int32_t>(std::clamp(x, -1.0e6, 1.0e6));
    wing_State.y = static_cast<int32_t>(std::clamp(y, -1.0e6, 1.0e6));
    return 0;
}

int32_t wing_LoadMenu() {
    wing_State.open = 0;
    wing_State.page = WING_PAGE_ORDERS;
    // Without a usable WINGMANMENU line the panel stays in the top left corner.
    wing_State.x = wing_State.y = 0;
    // Keeps the returned pointers, not copies, so the texts must outlive their use here.
    for (int32_t i = 0; i < kWingTexts; ++i) wing_State.texts[i] = text_Get("hud", kWingTextKeys[i]);
    return util_ReadTextFile("wingpos.def", wing_ParseLine, 0);
}

int32_t wing_OpenMenu(DCB* object) {
    if (!wingIsLocal(object) || server_IsNetworked()) return 0;
    if (wing_State.open) return 1;
    wing_State.open = 1;
    wing_State.page = WING_PAGE_ORDERS;
    cmd_SetCategoryFilter(0);
    SndTrigSet* set = sndtrig_FindSet("FARP_INCDEC", wsnd_BankA());
    // The second bank is tried only when the first lacks the set; with neither the menu opens
    // silently.
    if (!set) set = sndtrig_FindSet("FARP_INCDEC", wsnd_BankB());
    if (set) wsnd_PlayAtVolume(set, object->pos, 255);
    return 0;
}

void wing_CloseMenu(DCB* object) {
    if (wingIsLocal(object) && wing_State.open) wingClose();
}

int32_t wing_HasWingmen() {
    if (wing_State.hooks.ordersLocked && wing_State.hooks.ordersLocked()) return 0;
    return ai_GetPlayerTeamSize() >= 1 ? 1 : 0;
}

int32_t wing_HandleCommand(int32_t command, int32_t param1, int32_t param2, int32_t param3, int32_t) {
    if (!wing_State.open) return 0;
    if (command == WING_CMD_CLOSE || command == WING_CMD_MENU) {
        wingClose();
        return 1;
    }
    if (command >= WING_CMD_LINE1 && command <= WING_CMD_LINE0) {
        // Kept from before the choice, because wingChoose may switch to the spacing page and the
        // tests below need the page the line was chosen on.
        const int32_t page = wing_State.page;
        const int32_t line = command - WING_CMD_LINE1 + 1;
        if (!wingChoose(line)) return 0;
        if (page == WING_PAGE_ORDERS && line == 6) return 1;
        if (page == WING_PAGE_SPACING) {
            // A new spacing also ends guarding, for the team and for its second fireteam.
            if (ai_GetTeamGuard()) ai_SetTeamGuard(0);
            if (ai_GetTeam2Guard()) ai_SetTeam2Guard(0);
        }
        wingClose();
        return 1;
    }
    // Line commands have returned by now, so queueing one here cannot loop. A command whose
    // default key is 5 is queued as 301 + 5 - 1 = 305, and one on 0 as 310.
    const int32_t digit = wingDigitOf(command);
    if (digit < 0) return 0;
    cmd_Queue(uint32_t(digit == 0 ? WING_CMD_LINE0 : WING_CMD_LINE1 + digit - 1), 0, param1, param2, param3);
    return 1;
}

void wing_DrawMenu() {
    WingState& s = wing_State;
    if (!s.open) return;
    WingLine lines[8];
    const int32_t count = wingLines(lines);
    int32_t titleW, titleH, prefixW, prefixH;
    wingSize(wingText(WT_TITLE), &titleW, &titleH);
    // A wide letter takes the place of the digit, so the text column clears each label; its height
    // is the line pitch.
    wingSize("W) ", &prefixW, &prefixH);
    int32_t widest = titleW;
    for (int32_t i = 0; i < count; ++i) {
        int32_t w, h;
        wingSize(wingText(lines[i].text), &w, &h);
        widest = std::max(widest, w);
    }
    // With a title 20 high, a pitch of 16 and eight lines this is 20 + 10 * 16 = 180.
    const int32_t height = titleH + (count + 2) * prefixH;
    const int32_t width = widest + prefixW + kWingPanelExtra;
    s.panel[0] = s.x, s.panel[1] = s.y, s.panel[2] = s.x + width, s.panel[3] = s.y + height;
    if (s.hooks.drawBox) {
        s.hooks.drawBox(&draw2d_State.screen, s.x, s.y, s.x + width, s.y + height, wingText(WT_TITLE), 255);
    } else {
        int32_t l = s.x, t = s.y, r = s.x + width, b = s.y + height;
        draw2d_ToScreen(&draw2d_State.screen, &l, &t);
        draw2d_ToScreen(&draw2d_State.screen, &r, &b);
        draw2d_FillRect(&draw2d_State.screen, l, t, r, b, 0, 0xC0202020);
        wingDrawText(s.x + kWingLabelX, s.y + 4, wingText(WT_TITLE), wingTextColour());
    }
    s.drawnCount = 0;
    s.drawn[s.drawnCount++] = {s.x, s.y, wingTextColour(), wingText(WT_TITLE)};
    framerep_Note(FDRAW_OVERLAY, "squadmenu", wingText(WT_TITLE), s.page);
    const uint32_t normal = wingTextColour();
    for (int32_t i = 0; i < count; ++i) {
        static const char* const kLabels[8] = {"1)", "2)", "3)", "4)", "5)", "6)", "7)", "8)"};
        // With the corner at y 100 and a pitch of 16 the third line lies at 100 + 28 + 32 = 160.
        const int32_t y = s.y + kWingFirstLine + i * prefixH;
        const uint32_t colour = lines[i].available || s.page != WING_PAGE_ORDERS ? normal : kWingGrey;
        wingDrawText(s.x + kWingLabelX, y, kLabels[i], colour);
        wingDrawText(s.x + kWingLabelX + prefixW, y, wingText(lines[i].text), colour);
        s.drawn[s.drawnCount++] = {s.x + kWingLabelX + prefixW, y, colour, wingText(lines[i].text)};
    }
}
