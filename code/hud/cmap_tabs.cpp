// The command map's roster tabs ("VON", "!Players", "!Team"), the weapon request page and the
// mission page with the briefing and the session's settings.
#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "character/player.h"
#include "client/client.h"
#include "client/client_send.h"
#include "client/cmaplink.h"
#include "client/mp_controls.h"
#include "engine/input.h"
#include "engine/text.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "hud/cmap.h"
#include "hud/hud_draw.h"
#include "hud/hud_frame.h"
#include "hud/ovl.h"
#include "mission/mission.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world/dcb_handle.h"
#include "world/game_type.h"
#include "world/local_person.h"
#include "world/organic_event.h"
#include "world/person_loadout.h"

namespace {

// Draws the command map's pages other than the map itself and runs the screen's frame.
// cmap_DrawScreen samples the mouse button, hands the canvas to the current tab and then clears
// the click, so one click serves one frame. The roster pages start with cmapRoster, which fills
// and draws the rows and handles row clicks, and end with cmapRosterTail, which updates the hover
// and draws buttons and scroll lists. Layout positions pass through cmapToScreen, while rows and
// buttons hold canvas pixels. Selection, scroll positions and plan live in cmapscr_State between
// frames, and button handlers read its current button.
const char* const kCmapRoles[5] = {"-", "!Runner", "!Defender", "!Assault", "!Recon"};
// As with the roles above, the index is the stored plan value. Entry 0 means no choice and is left
// out of the text that cmap_SetPlan sends.
const char* const kCmapPositions[5] = {"-", "!Left", "!Right", "!Front", "!Back"};
const char* const kCmapReplay[3] = {"!None", "!Infinite", "!Cycle"};
// Index 0 is the yes text, so a true flag has to be turned into index 0 before the lookup, as
// CmapSettingsWriter::yes does.
const char* const kCmapSwitch[2] = {"!Yes", "!No"};

void cmapToScreen(const Canvas2D* c, int32_t* x, int32_t* y) { draw2d_ToScreen(c, x, y); }

void cmapTextAt(const Canvas2D* c, int32_t vx, int32_t vy, const char* text, uint32_t colour, int32_t align) {
    int32_t x = vx, y = vy;
    cmapToScreen(c, &x, &y);
    draw2d_Text(c, x, y, 0, text, cmap_Font(), colour, align);
}

// The black copy goes first so that the coloured text lies on top of it. Takes canvas pixels,
// unlike cmapTextAt, which maps layout units.
void cmapShadowed(const Canvas2D* c, int32_t x, int32_t y, const char* text, uint32_t colour, int32_t align) {
    draw2d_Text(c, x + 1, y + 1, 0, text, cmap_Font(), 0xFF000000u, align);
    draw2d_Text(c, x, y, 0, text, cmap_Font(), colour, align);
}

// Creates a centred text button at a layout position. A width of 0 keeps the width that
// cmap_CreateButton measured from the text; the height stays as created in either case. Answers
// null when the button pool is full, so callers test the result before setting a value.
CmapButton* cmapButtonAt(const Canvas2D* c, const char* text, int32_t vx, int32_t vy, int32_t width, int32_t group,
                         CmapClickFn click) {
    int32_t x = vx, y = vy, w = width, h = 0;
    cmapToScreen(c, &x, &y);
    // The width goes through the point mapping as (width, 0), so it is scaled like a distance from
    // the origin.
    cmapToScreen(c, &w, &h);
    CmapButton* b = cmap_CreateButton(c, text, x, y, click);
    if (!b) return nullptr;
    if (width) cmap_SetButtonSize(b, w, 0);
    b->flags |= CMAPB_CENTRE;
    b->group = group;
    return b;
}

// The scroll lists report a new position through these four. It is kept in the state because
// cmap_FreeScrollLists drops the lists, and the next cmapEnsureList call starts from the stored
// value.
void cmapRosterMoved(int32_t p) { cmapscr_State.scroll[CMAP_LIST_ROSTER] = p; }
void cmapTeamMoved(int32_t p) { cmapscr_State.scroll[CMAP_LIST_TEAM] = p; }
void cmapBriefingMoved(int32_t p) { cmapscr_State.scroll[CMAP_LIST_BRIEFING] = p; }
void cmapSettingsMoved(int32_t p) { cmapscr_State.scroll[CMAP_LIST_SETTINGS] = p; }

// Creates a list on every call, so callers first test that listCount is 0; otherwise each frame
// would add one until the list slots run out. Answers null when no slot is left.
CmapScrollList* cmapEnsureList(const Canvas2D* c, int32_t vx, int32_t vtop, int32_t vbottom, int32_t maximum,
                               int32_t page, int32_t position, void (*changed)(int32_t)) {
    int32_t x = vx, top = vtop, dummy = 0, bottom = vbottom;
    cmapToScreen(c, &x, &top);
    // The bottom is mapped with a dummy x, because x was already mapped together with the top and
    // must not be scaled twice.
    cmapToScreen(c, &dummy, &bottom);
    CmapScrollList* l = cmap_CreateScrollList(c, "", x, top, bottom, changed);
    if (!l) return nullptr;
    l->maximum = maximum;
    l->page = page;
    l->position = position;
    // cmap_CreateScrollList laid out the thumb for its placeholder range, so it is placed again
    // once the real range and position are in.
    cmap_LayoutScrollList(l);
    return l;
}

// Selects the person of the row under a fresh click.
void cmapRowClick(const Canvas2D* c, const CmapRosterRow* rows, int32_t n) {
    CmapState& s = cmapscr_State;
    // The flag is set by cmap_ScaleMouse on a left press and cleared at the end of
    // cmap_DrawScreen, so holding the button does not select again.
    if (!(s.clickFlag & 1)) return;
    for (int32_t i = 0; i < n; ++i) {
        const CmapRosterRow& r = rows[i];
        // A short name still gets a target 200 pixels wide: a row with x1 = 80 and x2 = 130
        // accepts x up to 280. The lower edge is excluded, since it equals the top edge of the
        // next row.
        if (!r.object || s.mouseX < r.x1 || s.mouseX > std::max(r.x2, r.x1 + 200) || s.mouseY < r.y1 ||
            s.mouseY >= r.y2)
            continue;
        // Buttons of both groups belong to the person selected before. Freeing the team group lets
        // cmap_TabTeamDraw find a count of 0 and build the set that fits the new person.
        if (r.object != s.selected) {
            s.selected = r.object;
            cmap_FreeButtons(CMAPG_SELECTION);
            cmap_FreeButtons(CMAPG_TEAM);
            cmap_ShowSelectionButtons(c, dcb_FromHandle(r.object));
        }
    }
}

// The rows, numbers and names shared by the three roster tabs; answers the rows built.
void cmapRoster(Canvas2D* c, CmapRosterRow* rows, int32_t n, int32_t team, int32_t list) {
    CmapState& s = cmapscr_State;
    // The tab's buttons are made anew in each draw. Without this release every frame would take
    // further slots until the pool is used up.
    cmap_FreeButtons(CMAPG_TAB);
    if (s.listCount == 0)
        cmapEnsureList(c, 608, 216, team ? 616 : 672, 64, n, s.scroll[list], team ? cmapTeamMoved : cmapRosterMoved);
    int32_t x = 80, y = 240, dummy = 0, rh = 28;
    cmapToScreen(c, &x, &y);
    cmapToScreen(c, &dummy, &rh);
    // The stored scroll position is the number of matching people to pass over. The team page
    // takes everyone on the local person's side, the other two pages take player slots of either
    // side, and the local person is included in both cases.
    cmap_BuildRoster(rows, n, c, x, y, rh, s.scroll[list], team ? 0 : 1, team, 1);
    cmapTextAt(c, 80, 204, cmap_Text("CMAP_HEADING_NAME"), kCmapTextGreen, DRAW2D_LEFT);
    for (int32_t i = 0; i < n; ++i) {
        const CmapRosterRow& r = rows[i];
        // The test of the handle itself matters: empty rows carry 0 and so does an empty
        // selection, so they would otherwise show as chosen.
        const bool chosen = r.object && r.object == s.selected;
        const uint32_t colour = chosen ? kCmapGreen : kCmapTextGreen;
        char number[16];
        // Numbers count from the top of the whole roster and are drawn for empty rows too. With a
        // scroll position of 16 the first row reads 17.
        std::snprintf(number, sizeof number, "%ld", long(s.scroll[list]) + i + 1);
        cmapShadowed(c, r.x1 - 5, r.y1, number, colour, DRAW2D_RIGHT);
        if (!r.object) continue;
        cmapShadowed(c, r.x1, r.y1, r.name, colour, DRAW2D_LEFT);
        if (chosen) {
            draw2d_Text(c, r.x1, r.y1, 0, "[", cmap_Font(), ovl_State.alertColour, DRAW2D_RIGHT);
            draw2d_Text(c, r.x2, r.y1, 0, "]", cmap_Font(), ovl_State.alertColour, DRAW2D_LEFT);
        }
    }
    // Clicks are taken after the rows are drawn, so a newly chosen name gets its brackets in the
    // next frame.
    cmapRowClick(c, rows, n);
}

// Must come last on a roster page. The hover pass needs this frame's buttons to exist, and the
// drawing after it needs the hover state which that pass sets.
void cmapRosterTail(Canvas2D* c) {
    CmapState& s = cmapscr_State;
    if (s.recipientsOpen) {
        cmap_DrawRecipients(c, 1);
    } else {
        int32_t x = 684, y = 200;
        cmapToScreen(c, &x, &y);
        cmap_DrawSelectionInfo(c, cmap_Selected(), x, y);
    }
    cmap_UpdateHover(s.mouseX, s.mouseY);
    cmap_DrawButtons(c);
    cmap_DrawScrollLists(c);
}

void cmapInertButtons(Canvas2D* c) {
    if (server_IsNetworked()) cmapButtonAt(c, "Talk", 528, 700, 0, CMAPG_TAB, nullptr);
    cmapButtonAt(c, "!Mute All", 56, 700, 0, CMAPG_TAB, nullptr);
    cmapButtonAt(c, "!Unmute All", 248, 700, 0, CMAPG_TAB, nullptr);
}

void cmapHeadPair(const Canvas2D* c, int32_t x, const char* top, const char* bottom) {
    cmapTextAt(c, x, 196, cmap_Text(top), kCmapTextGreen, DRAW2D_CENTER);
    cmapTextAt(c, x, 212, cmap_Text(bottom), kCmapTextGreen, DRAW2D_CENTER);
}

}  // namespace

// cmapRoster has to come first because it frees the tab's buttons, and cmapRosterTail last because
// it draws the ones made in between.
void cmap_TabVonDraw(Canvas2D* c) {
    CmapRosterRow rows[16];
    cmapRoster(c, rows, 16, 0, CMAP_LIST_ROSTER);
    cmapHeadPair(c, 322, "CMAP_COL_VIOCECHAT", "CMAP_COL_RECIPIENT");
    cmapHeadPair(c, 432, "CMAP_COL_PLAYER", "CMAP_COL_MUTED");
    cmapHeadPair(c, 542, "CMAP_COL_PLAYER", "CMAP_COL_LISTENING");
    cmapInertButtons(c);
    cmapRosterTail(c);
}

namespace {

// Kept outside the draw function because the switch handlers get no row of their own: they take
// the row number from the button's value and look the person up here.
CmapRosterRow g_cmapPlayerRows[16];

void cmapMuteSwitch(int32_t which) {
    CmapState& s = cmapscr_State;
    // cmap_UpdateHover sets the current button before it calls a handler. A nonzero repeat means
    // that the handler was already called for this button since the pointer came onto it, so a
    // held button does not toggle back and forth.
    if (!s.current || s.repeat) return;
    const int32_t row = s.current->value;
    if (row < 0 || row >= 16) return;
    // The handle is resolved at the time of the click, so a row that is empty or whose person no
    // longer resolves sends nothing.
    const DCB* p = dcb_FromHandle(g_cmapPlayerRows[row].object);
    if (!p || !(p->flags & DCB_PLAYER_SLOT)) return;
    client_SendMuteToggle(p->owner_slot, which == 2 ? 1 : 0);
}
void cmapWaypointSwitch(int32_t) { cmapMuteSwitch(2); }
void cmapChatSwitch(int32_t) { cmapMuteSwitch(1); }

}  // namespace

void cmap_TabPlayersDraw(Canvas2D* c) {
    CmapState& s = cmapscr_State;
    cmapRoster(c, g_cmapPlayerRows, 16, 0, CMAP_LIST_ROSTER);
    cmapHeadPair(c, 332, "CMAP_RECEIVE", "CMAP_WAYPOINTS");
    cmapHeadPair(c, 457, "CMAP_MUTE", "CMAP_TEXT_CHAT");
    const DCB* self = localperson_State.object;
    for (int32_t i = 0; i < 16; ++i) {
        const CmapRosterRow& r = g_cmapPlayerRows[i];
        const DCB* p = dcb_FromHandle(r.object);
        if (!p || p == self) continue;
        // Bit 1 holds the waypoint switch and bit 0 the text chat switch. An owner slot beyond the
        // table reads as 0, with both bits clear.
        const uint8_t mute = p->owner_slot < kClientMuteSlots ? client_State.mute[p->owner_slot] : 0;
        // Column positions in pixels, as 1024ths of the canvas width: 800 pixels give 246 and 344.
        // The product is taken in 64 bits before the division.
        const int32_t xs[2] = {int32_t(int64_t(c->width) * 316 / 1024), int32_t(int64_t(c->width) * 441 / 1024)};
        for (int32_t k = 0; k < 2; ++k) {
            const bool waypoints = k == 0;
            const bool bit = waypoints ? (mute & 2) : (mute & 1);
            CmapButton* b = cmap_CreateButton(c, bit ? "Recv" : "No Recv", xs[k], r.y1 - 2,
                                              waypoints ? cmapWaypointSwitch : cmapChatSwitch);
            if (!b) continue;
            // Without the text flag the label is not drawn next to the picture; it appears when
            // the picture has no material and cmapDrawWithoutPicture falls back to it.
            b->flags = CMAPB_PICTURE | CMAPB_NOFRAME;
            b->picture = waypoints ? &s.receive : &s.chat;
            // The state picks the frame of the strip, and the two strips run opposite ways. With
            // both mute bits set the waypoint button shows state 0 and the chat button state 1.
            b->state = waypoints ? !bit : bit;
            // The row number is what cmapMuteSwitch uses to find the person.
            b->value = i;
            cmap_SetButtonSize(b, 16, 16);
        }
    }
    cmapInertButtons(c);
    cmapRosterTail(c);
}

// ---- Team page ----

void cmap_SetPlan(int32_t value) {
    CmapState& s = cmapscr_State;
    // One value carries both choices: bit 0x10 marks a position, otherwise it is a role. 18 gives
    // position 2, "!Right", while 2 gives role 2, "!Defender". The clamp keeps both usable as
    // table indices, and the choice not touched here keeps its earlier value.
    if (value & 0x10) s.planPosition = std::clamp(value - 16, 0, 4);
    else s.planRole = std::clamp(value, 0, 4);
    char text[80];
    // Role 1 with position 2 sends "!Runner, !Right". With one of them at 0 the other stands
    // alone, and with both at 0 the text for no plan is sent.
    if (s.planRole && s.planPosition)
        std::snprintf(text, sizeof text, "%s, %s", kCmapRoles[s.planRole], kCmapPositions[s.planPosition]);
    else if (s.planRole || s.planPosition)
        std::snprintf(text, sizeof text, "%s", s.planRole ? kCmapRoles[s.planRole] : kCmapPositions[s.planPosition]);
    else str_Copy(text, sizeof text, cmap_Text("CMAP_PLANNONE"));
    uint8_t packet[1024];
    const int32_t n = client_PackString(packet, int32_t(sizeof packet), text);
    if (n > 0) client_Send(WIRE_C_TAG, packet, n, 1, 0);
}

void cmap_SetTeamOrder(int32_t value) {
    DCB* p = cmap_Selected();
    // The value is the order light itself, 0 to 3, in the same numbering as the order buttons and
    // the keys in cmapOrderText.
    if (!p || value < 0 || value > 3) return;
    class_SetTeamOrderLight(p, value);
}

namespace {

// Acts on the first call and ignores the rest, as cmap_UpdateHover calls a held button's handler
// again in later frames with a growing count.
void cmapPlanClick(int32_t r) {
    if (!r && cmapscr_State.current) cmap_SetPlan(cmapscr_State.current->value);
}
void cmapOrderClick(int32_t r) {
    if (!r && cmapscr_State.current) cmap_SetTeamOrder(cmapscr_State.current->value);
}

const char* cmapOrderText(const DCB* p) {
    static const char* const kKeys[4] = {"S_NONE", "S_HPHF", "S_HPCM", "S_HP"};
    // A person without an extension, or with a light outside 1 to 3, reads as no order.
    const int32_t light = p->person_ext ? p->person_ext->order_light : 0;
    return text_GetOr("TeamOrders", kKeys[light >= 1 && light <= 3 ? light : 0], "");
}

}  // namespace

void cmap_TabTeamDraw(Canvas2D* c) {
    CmapRosterRow rows[14];
    cmapRoster(c, rows, 14, 1, CMAP_LIST_TEAM);
    cmapTextAt(c, 258, 204, cmap_Text("CMAP_HEADING_WEAPON"), kCmapTextGreen, DRAW2D_LEFT);
    cmapTextAt(c, 464, 204, cmap_Text("CMAP_HEADING_PLAN"), kCmapTextGreen, DRAW2D_LEFT);
    const DCB* self = localperson_State.object;
    const DCB* chosen = cmap_Selected();
    bool listed = false;
    for (const CmapRosterRow& r : rows) {
        const DCB* p = dcb_FromHandle(r.object);
        if (!p) continue;
        // Orders are offered for a person among the rows now shown, so the selection is compared
        // while the rows are walked.
        listed |= p == chosen;
        char plan[33];
        // Players carry their plan as free text, others an order light that is turned into text.
        // Either may come out empty, and the text for no plan then takes its place.
        if (p->flags & DCB_PLAYER_SLOT)
            str_Copy(plan, sizeof plan, p->person_ext ? p->person_ext->team_order_text : "");
        else str_Copy(plan, sizeof plan, cmapOrderText(p));
        if (!plan[0]) str_Copy(plan, sizeof plan, cmap_Text("CMAP_PLANNONE"));
        // The names start at 80 layout units, so an offset of 384 puts the plans under their
        // heading at 464.
        cmapShadowed(c, r.x1 + int32_t(int64_t(c->width) * 384 / 1024), r.y1, plan, kCmapTextGreen, DRAW2D_LEFT);
    }
    if (chosen && chosen == self) {
        cmapTextAt(c, 80, 640, cmap_Text("CMAP_SETPLAN"), kCmapTextGreen, DRAW2D_LEFT);
        // These buttons outlive the frame and are built when none of the group exist. cmapRowClick
        // frees them when the selection changes, which is how the plan set and the order set
        // replace each other.
        if (cmap_CountButtons(CMAPG_TEAM) == 0) {
            const int32_t xs[5] = {56, 100, 236, 372, 508};
            for (int32_t row = 0; row < 2; ++row)
                for (int32_t k = 0; k < 5; ++k) {
                    const char* label = row ? kCmapPositions[k] : kCmapRoles[k];
                    CmapButton* b =
                        cmapButtonAt(c, label, xs[k], row ? 696 : 664, k ? 124 : 32, CMAPG_TEAM, cmapPlanClick);
                    // Packs the row into bit 0x10 as cmap_SetPlan expects: the fourth button of
                    // the second row gets 3 + 16 = 19, position "!Front".
                    if (b) b->value = k + 16 * row;
                }
        }
    } else if (chosen && listed) {
        cmapTextAt(c, 80, 640, cmap_Text("CMAP_SETTEAMMATE"), kCmapTextGreen, DRAW2D_LEFT);
        if (cmap_CountButtons(CMAPG_TEAM) == 0) {
            const struct {
                const char* key;
                int32_t x, y;
            } orders[4] = {{"CMAP_BTN_NOORDER", 56, 664},
                           {"CMAP_BTN_HPHF", 344, 664},
                           {"CMAP_BTN_HPCM", 56, 696},
                           {"CMAP_BTN_HP", 344, 696}};
            for (int32_t k = 0; k < 4; ++k) {
                CmapButton* b = cmapButtonAt(c, cmap_Text(orders[k].key), orders[k].x, orders[k].y, 280, CMAPG_TEAM,
                                             cmapOrderClick);
                if (b) b->value = k;
            }
        }
    }
    cmapRosterTail(c);
}

// ---- Weapon page ----

void cmap_TabWeaponsInit() {
    CmapState& s = cmapscr_State;
    // Both arrays start from the same selection, or from zeros when there is none, so the request
    // initially equals what the person has.
    const uint8_t* chosen = dcb_WeaponSelection(localperson_State.object);
    if (chosen) std::copy(chosen, chosen + kPersonWeaponSelection, s.weaponSelection);
    else std::fill(std::begin(s.weaponSelection), std::end(s.weaponSelection), uint8_t(0));
    std::copy(std::begin(s.weaponSelection), std::end(s.weaponSelection), s.weaponRequested);
}

namespace {
void cmapRequestWeapons(int32_t r) {
    if (!r) client_SendWeaponRequest();
}
}  // namespace

void cmap_TabWeaponsDraw(Canvas2D* c) {
    CmapState& s = cmapscr_State;
    const DCB* self = localperson_State.object;
    // The page works while the local person has this flag or a start delay is running. Otherwise
    // its buttons are freed, and the count of 0 makes them come back when the condition holds
    // again.
    const bool armory = (self && (self->flags & 0x1000000u)) || client_GetStartDelay();
    if (!armory) {
        cmap_FreeButtons(CMAPG_WEAPON);
        return;
    }
    if (cmap_CountButtons(CMAPG_WEAPON) == 0) {
        for (int32_t j = 0; j < 6; ++j)
            for (int32_t k = 0; k < 2; ++k) {
                // Six arrow pairs stand 80 units apart, the up arrow at 212 and the down arrow 28
                // below it. The third pair (j = 2) is at 372 and 400.
                int32_t x = 380, y = (k ? 240 : 212) + 80 * j;
                cmapToScreen(c, &x, &y);
                CmapButton* b = cmap_CreateButton(c, "", x, y, nullptr);
                if (!b) continue;
                b->flags = CMAPB_PICTURE | CMAPB_NOFRAME;
                b->picture = k ? &s.downArrow : &s.upArrow;
                b->group = CMAPG_WEAPON;
                b->value = j;
                cmap_SetButtonSize(b, 16, 16);
            }
        cmapButtonAt(c, cmap_Text("CMAP_BTN_REQUESTWEAP"), 336, 696, 300, CMAPG_WEAPON, cmapRequestWeapons);
    }
    cmap_UpdateHover(s.mouseX, s.mouseY);
    cmap_DrawButtons(c);
}

// ---- Mission page ----

const char* cmap_ExpandBriefing(const char* text) {
    // Copies the text without its brace tokens into the state's briefing buffer and returns that
    // buffer, so the result lasts until the next call. "Go {PLAYER} now" becomes "Go  now", with
    // both spaces kept. Null gives null.
    if (!text) return nullptr;
    char* out = cmapscr_State.briefing;
    // One byte is held back for the terminator. A text that is too long is cut at this size.
    const size_t cap = sizeof cmapscr_State.briefing - 1;
    size_t n = 0;
    const char* p = text;
    auto put = [&](const char* from, size_t len) {
        len = std::min(len, cap - n);
        std::memcpy(out + n, from, len);
        n += len;
    };
    while (*p && n < cap) {
        const char* open = std::strchr(p, '{');
        if (!open) {
            put(p, std::strlen(p));
            break;
        }
        put(p, size_t(open - p));
        const char* close = std::strchr(open + 1, '}');
        if (!close) {
            p = open + 1;  // an unclosed brace is dropped, the rest copied
            continue;
        }
        char token[32];
        // The cut to 31 characters affects the comparison below and not the skipping, which goes
        // by the closing brace.
        const size_t len = std::min<size_t>(size_t(close - open - 1), sizeof token - 1);
        std::memcpy(token, open + 1, len);
        token[len] = 0;
        // {PLAYER} and {TEAMMATE} are recognised and, like any other token, leave nothing.
        (void)(strcasecmp(token, "PLAYER") == 0 || strcasecmp(token, "TEAMMATE") == 0);
        p = close + 1;
    }
    out[n] = 0;
    return out;
}

namespace {

// Appends formatted lines to a fixed buffer. n is the length so far and stays below cap, so the
// text remains terminated when it no longer fits.
struct CmapSettingsWriter {
    char* out;
    size_t cap;
    size_t n = 0;
    // The format must take exactly two strings; callers with one pass an empty second.
    void line(const char* fmt, const char* a, const char* b) {
        if (n >= cap) return;
        const int w = std::snprintf(out + n, cap - n, fmt, a, b);
        // snprintf answers the length it wanted to write, so n is limited to cap - 1. Once there,
        // later lines have room for the terminator alone and change nothing.
        if (w > 0) n = std::min(cap - 1, n + size_t(w));
    }
    void text(const char* key, const char* value) { line(" %s %s\r", cmap_Text(key), value); }
    void number(const char* key, int32_t value) {
        char v[16];
        std::snprintf(v, sizeof v, "%ld", long(value));
        line(" %s %s\r", cmap_Text(key), v);
    }
    void yes(const char* key, bool on) { text(key, kCmapSwitch[on ? 0 : 1]); }
};

// One bit for each optional settings line. A game type's mask in kCmapPages decides which lines
// cmap_BuildSettingsText writes.
enum : uint32_t {
    CMAPS_TIMELIMIT = 1u << 0,
    CMAPS_KOTHTIME = 1u << 1,
    CMAPS_MAXPLRS = 1u << 2,
    CMAPS_REPLAY = 1u << 3,
    CMAPS_MAXLIVES = 1u << 4,
    CMAPS_MAXKILLS = 1u << 5,
    CMAPS_TIMEOUT = 1u << 6,
    CMAPS_STARTDELAY = 1u << 7,
    CMAPS_DSTRYBLD = 1u << 8,
    CMAPS_DEATHMSG = 1u << 9,
    CMAPS_TRACERS = 1u << 10,
    CMAPS_IFF = 1u << 11,
    CMAPS_CHOOSETEAMS = 1u << 12,
    CMAPS_BREAKX = 1u << 13,
    CMAPS_EXTERNALVIEW = 1u << 14,
    CMAPS_FFIRE = 1u << 15,
    CMAPS_FTAGS = 1u << 16,
    CMAPS_BLTSPRD = 1u << 17,
};

// Every line except CMAPS_KOTHTIME, which the "CMAP_SS_TKOTH" page adds itself.
constexpr uint32_t kCmapTeamLines = CMAPS_TIMELIMIT | CMAPS_MAXPLRS | CMAPS_REPLAY | CMAPS_MAXLIVES | CMAPS_MAXKILLS |
                                    CMAPS_TIMEOUT | CMAPS_STARTDELAY | CMAPS_DSTRYBLD | CMAPS_DEATHMSG | CMAPS_TRACERS |
                                    CMAPS_IFF | CMAPS_CHOOSETEAMS | CMAPS_BREAKX | CMAPS_EXTERNALVIEW | CMAPS_FFIRE |
                                    CMAPS_FTAGS | CMAPS_BLTSPRD;

struct CmapGamePage {
    const char* title;
    uint32_t lines;
};
// Indexed by the game type number, so the order of the entries must follow that numbering, and the
// bound of 9 in cmap_BuildSettingsText must follow the table's size.
const CmapGamePage kCmapPages[9] = {
    {"CMAP_SS_DM", CMAPS_TIMELIMIT | CMAPS_MAXPLRS | CMAPS_REPLAY | CMAPS_MAXKILLS | CMAPS_TIMEOUT | CMAPS_STARTDELAY |
                       CMAPS_DSTRYBLD | CMAPS_DEATHMSG | CMAPS_TRACERS | CMAPS_EXTERNALVIEW | CMAPS_BLTSPRD},
    {"CMAP_SS_TDM", kCmapTeamLines},
    {"CMAP_SS_COOP", CMAPS_REPLAY | CMAPS_TIMEOUT | CMAPS_STARTDELAY | CMAPS_TRACERS | CMAPS_IFF | CMAPS_BREAKX |
                         CMAPS_EXTERNALVIEW | CMAPS_FFIRE | CMAPS_FTAGS | CMAPS_BLTSPRD},
    {"CMAP_SS_TKOTH", kCmapTeamLines | CMAPS_KOTHTIME},
    {"CMAP_SS_KOTH", CMAPS_TIMELIMIT | CMAPS_KOTHTIME | CMAPS_MAXPLRS | CMAPS_REPLAY | CMAPS_MAXLIVES | CMAPS_TIMEOUT |
                         CMAPS_STARTDELAY | CMAPS_DSTRYBLD | CMAPS_DEATHMSG | CMAPS_TRACERS | CMAPS_EXTERNALVIEW |
                         CMAPS_BLTSPRD},
    {"CMAP_SS_SANDD", kCmapTeamLines},
    {"CMAP_SS_AANDD", kCmapTeamLines},
    {"CMAP_SS_CTF", kCmapTeamLines},
    {"CMAP_SS_FBALL", kCmapTeamLines},
};

}  // namespace

int32_t cmap_BuildSettingsText() {
    CmapState& s = cmapscr_State;
    CmapSettingsWriter w{s.settings, sizeof s.settings};
    w.line("%s\r%s", cmap_Text("CMAP_SETTINGS"), "");
    const int32_t type = mission_State.gameType;
    // This case has to be tested before the table lookup, which would otherwise list host settings
    // without a network session. A type outside the table leaves just the heading.
    if (type == GAMETYPE_COOP && !server_IsNetworked()) {
        w.line("%s%s", "\rn/a\r", "");
    } else if (type >= 0 && type < 9) {
        const ClientHostSettings& h = client_HostSettings();
        const uint32_t L = kCmapPages[type].lines, o = h.options;
        // The copies have one byte more than the fields, which leaves room for a terminator after
        // a name that fills its field.
        char game[sizeof h.gameName + 1], host[sizeof h.hostName + 1];
        str_Copy(game, sizeof game, h.gameName);
        str_Copy(host, sizeof host, h.hostName);
        w.line(" %s\r%s", cmap_Text(kCmapPages[type].title), "");
        w.text("CMAP_SS_GAME", game);
        w.text("CMAP_SS_HOST", host);
        if (L & CMAPS_TIMELIMIT) w.number("CMAP_SS_TIMELIMIT", h.timeLimit);
        if (L & CMAPS_KOTHTIME) w.number("CMAP_SS_KOTHTIME", h.kothTime);
        if (L & CMAPS_MAXPLRS) w.number("CMAP_SS_MAXPLRS", h.maxPlayers);
        if (L & CMAPS_REPLAY) w.text("CMAP_SS_REPLAY", kCmapReplay[std::clamp(h.replay, 0, 2)]);
        if (L & CMAPS_MAXLIVES) w.number("CMAP_SS_MAXLIVES", h.maxLives);
        if (L & CMAPS_MAXKILLS) w.number("CMAP_SS_MAXKILLS", h.maxKills);
        if (L & CMAPS_TIMEOUT) w.number("CMAP_SS_TIMEOUT", h.timeout);
        if (L & CMAPS_STARTDELAY) w.number("CMAP_SS_STARTDELAY", h.startDelay);
        // This field and the next index the switch texts directly, so a nonzero value shows "!No".
        if (L & CMAPS_DSTRYBLD) w.text("CMAP_SS_DSTRYBLD", kCmapSwitch[h.destroyBuildings ? 1 : 0]);
        if (L & CMAPS_DEATHMSG) w.text("CMAP_SS_DEATHMSG", kCmapSwitch[h.deathMessages ? 1 : 0]);
        if (L & CMAPS_TRACERS) w.yes("CMAP_SS_TRACERS", o & 0x1);
        // Some option bits switch a thing off and are negated here. With options 0x3 the tracers
        // line reads "!Yes" from bit 0x1 and the IFF line "!No" from bit 0x2.
        if (L & CMAPS_IFF) w.yes("CMAP_SS_IFF", !(o & 0x2));
        if (L & CMAPS_CHOOSETEAMS) w.yes("CMAP_SS_CHOOSETEAMS", !(o & 0x4));
        if (L & CMAPS_BREAKX) w.yes("CMAP_SS_BREAKX", o & 0x8);
        if (L & CMAPS_EXTERNALVIEW) w.yes("CMAP_SS_EXTERNALVIEW", o & 0x40);
        if (L & CMAPS_FFIRE) w.yes("CMAP_SS_FFIRE", !(o & 0x200));
        if (L & CMAPS_FTAGS) w.yes("CMAP_SS_FTAGS", o & 0x400);
        if (L & CMAPS_BLTSPRD) w.yes("CMAP_SS_BLTSPRD", !(o & 0x2000));
    }
    // Dropping the lists makes the next cmap_TabMissionDraw build both again.
    cmap_FreeScrollLists();
    return int32_t(w.n);
}

void cmap_TabMissionInit() { cmap_BuildSettingsText(); }

void cmap_TabMissionDraw(Canvas2D* c) {
    CmapState& s = cmapscr_State;
    const char* source = nullptr;
    if (s.briefingText) {
        char key[8];
        str_Copy(key, 7, mission_State.missionFile);
        source = s.briefingText(key);
    }
    const char* briefing = cmap_ExpandBriefing(source ? source : "");
    cmap_FreeButtons(CMAPG_TAB);
    if (s.listCount == 0) {
        cmap_FreeButtons(CMAPG_SELECTION);
        // The order of these two calls fixes their places: list 0 is the briefing and list 1 the
        // settings, as the counts below assume. Range and page are placeholders that the same draw
        // replaces.
        cmapEnsureList(c, 608, 216, 704, 20, 16, s.scroll[CMAP_LIST_BRIEFING], cmapBriefingMoved);
        cmapEnsureList(c, 944, 216, 704, 20, 16, s.scroll[CMAP_LIST_SETTINGS], cmapSettingsMoved);
    }
    int32_t bx1 = 64, by1 = 216, bx2 = 608, by2 = 704, sx1 = 704, sy1 = 216, sx2 = 960, sy2 = 704;
    cmapToScreen(c, &bx1, &by1);
    cmapToScreen(c, &bx2, &by2);
    cmapToScreen(c, &sx1, &sy1);
    cmapToScreen(c, &sx2, &sy2);
    // The box answers the number of lines in the whole text, including those scrolled off or below
    // the box, and this sizes the list.
    const int32_t briefLines =
        cmap_DrawTextBox(c, briefing, cmap_Font(), bx1, by1, bx2, by2, kCmapTextGreen, s.scroll[CMAP_LIST_BRIEFING], 0);
    const int32_t setLines = cmap_DrawTextBox(c, s.settings, cmap_Font(), sx1, sy1, sx2, sy2, kCmapTextGreen,
                                              s.scroll[CMAP_LIST_SETTINGS], 1);
    const int32_t counts[2] = {briefLines, setLines};
    for (int32_t i = 0; i < 2 && i < s.listCount; ++i) {
        // 40 lines give a maximum of 41, and with a page of 18 the last position is 23. A text
        // shorter than the page stays at 0.
        s.lists[i].maximum = counts[i] + 1;
        s.lists[i].page = 18;
        cmap_LayoutScrollList(&s.lists[i]);
    }
    cmap_UpdateHover(s.mouseX, s.mouseY);
    cmap_DrawButtons(c);
    cmap_DrawScrollLists(c);
}

// ---- The screen ----

void cmap_DrawScreen(Canvas2D* canvas) {
    CmapState& s = cmapscr_State;
    if (!canvas) return;
    // Taken before the tab draws because cmap_UpdateHover reads it to decide whether the button
    // under the pointer is being held.
    s.clickMode = (input_State.mouse.buttons & 1) ? 1 : 0;
    switch (s.tab) {
    case 0:
        // The map page leaves hover and input to this function; the other pages update the hover
        // in their own draw functions.
        cmap_TabMapDraw(canvas);
        cmap_UpdateHover(s.mouseX, s.mouseY);
        cmap_TabMapInput(canvas);
        break;
    case 1: cmap_TabVonDraw(canvas); break;
    case 2: cmap_TabPlayersDraw(canvas); break;
    case 3: cmap_TabTeamDraw(canvas); break;
    case 4: cmap_TabWeaponsDraw(canvas); break;
    case 5: cmap_TabMissionDraw(canvas); break;
    default: break;
    }
    // The click is used up here whichever tab was drawn, so a press cannot act again in the next
    // frame.
    s.clickFlag = 0;
}

void cmap_Draw() {
    // The HUD's page is drawn first so that an open command map covers it.
    hud_DrawMapPage();
    if (cmap_IsOpen()) cmap_DrawScreen(&draw2d_State.screen);
}
